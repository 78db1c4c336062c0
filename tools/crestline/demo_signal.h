// The built-in demo signal: two bars of a drum-like pattern (pitched kick and
// tom thumps, snare and hi-hat noise bursts with fast decays) followed by an
// exponential sine sweep, at 48 kHz stereo. It peaks above full scale so the
// clipper has something to do. Fully deterministic.
#pragma once

#include <vector>

namespace kestrel::tools {

constexpr int kDemoSampleRate = 48000;

struct StereoSignal {
  std::vector<float> left;
  std::vector<float> right;
};

StereoSignal MakeDemoSignal();

}  // namespace kestrel::tools
