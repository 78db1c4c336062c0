// ProcessData over float buffers: one input and one output bus with the
// given channel counts, owned buffers, optional parameter changes, events and
// process context. Neither data() nor the process call's use of these
// buffers allocates while the channel counts stay those of construction, so
// a test may count allocations across process calls.
#pragma once

#include <cstdint>
#include <vector>

#include "vst3/abi.h"

namespace kestrel::testhost {

class ProcessBuffers {
 public:
  ProcessBuffers(int32_t inChannels, int32_t outChannels, int32_t numSamples);
  ProcessBuffers(const ProcessBuffers&) = delete;
  ProcessBuffers& operator=(const ProcessBuffers&) = delete;

  // Points data at the current buffers (call again after changing them).
  vst3::ProcessData* data();

  std::vector<std::vector<float>> in;
  std::vector<std::vector<float>> out;
  int32_t numSamples;

  vst3::ProcessData process{};
  vst3::ProcessContext context{};
  // Set these before data(); null by default.
  vst3::IParameterChanges* inputChanges = nullptr;
  vst3::IParameterChanges* outputChanges = nullptr;
  vst3::IEventList* inputEvents = nullptr;
  vst3::IEventList* outputEvents = nullptr;
  bool withContext = true;

  // Fills every input channel with `value`.
  void FillInput(float value);

 private:
  std::vector<float*> inPtrs_, outPtrs_;
  vst3::AudioBusBuffers inBus_{}, outBus_{};
};

}  // namespace kestrel::testhost
