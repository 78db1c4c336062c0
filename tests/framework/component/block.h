// Stereo in / stereo out process data as the component tests hand it over:
// the test host's buffers and no process context (a test that wants a
// transport sets withContext and fills `context`).
#pragma once

#include <cstdint>

#include "process.h"
#include "queues.h"

namespace fwhost {

struct stereoBlock : kestrel::testhost::ProcessBuffers {
  explicit stereoBlock(int32_t numSamples) : ProcessBuffers(2, 2, numSamples) {
    withContext = false;
  }
};

// A stereo block with note input, a recording note output and parameter
// changes attached.
struct noteBlock : stereoBlock {
  explicit noteBlock(int32_t numSamples) : stereoBlock(numSamples) {
    inputEvents = &in;
    outputEvents = &out;
    inputChanges = &changes;
  }
  kestrel::testhost::EventList in, out;
  kestrel::testhost::ParameterChanges changes;
};

}  // namespace fwhost
