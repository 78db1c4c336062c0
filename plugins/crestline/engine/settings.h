// What the engine is asked to run for one block, in plain typed values; the
// processor makes it from the parameters, each value mapped by the shared
// quantiser (crestline/quantize.h) and put here by its row of the parameter
// table (crestline/tables.h). The engine compares whole records, so a member
// added here needs no other edit in the engine but its use.
#pragma once

#include <array>

namespace kestrel::crestline {

struct StageSettings {
  int factor = 0;        // oversampling factor, 1..16
  int order = 0;         // filter order, 0..64
  double bandwidth = 0;  // transition bandwidth in percent of the host's Nyquist frequency

  bool operator==(const StageSettings&) const = default;
};

struct Settings {
  double inputGain = 0;  // dB
  std::array<StageSettings, 2> stages{};
  double outputGain = 0;  // dB
  bool hardClip = false;

  bool operator==(const Settings&) const = default;
};

}  // namespace kestrel::crestline
