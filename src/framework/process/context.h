// The process context every ProcessAudio receives.
//
// The members declared here are what effects rely on; the framework's
// process call owns and fills the rest (change slots, transport, event
// queues, bus views) and may add members below the marked line.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kestrel::param {
class Registry;
}

namespace kestrel::process {

// One channel of 32-bit samples (borrowed from the host's buffers).
using Channel = std::span<float>;

class Context {
 public:
  // All channels of all mapped input and output buses, bus by bus.
  std::vector<Channel> Input;
  std::vector<Channel> Output;
  double SampleRate = 0;
  param::Registry* params = nullptr;

  // numSamples when set; else the first input channel's length when there is
  // one and it is not empty; else the first output channel's; else 0.
  int64_t NumSamples() const;

  int64_t numSamples = 0;
  bool hasNumSamples = false;

  // ---- framework-owned state below ----
};

}  // namespace kestrel::process
