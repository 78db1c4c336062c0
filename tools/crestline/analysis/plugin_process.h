// A plug-in instance as a measured process (see measurements.h).
#pragma once

#include <cstdint>
#include <vector>

#include "../../common/instance.h"

namespace kestrel::tools::analysis {

// Each call starts processing afresh (an activation begins from silent
// filters), runs the signal on both channels in offline mode, in blocks of
// `block` samples, and stops; the left channel is the result.
class PluginProcess {
 public:
  PluginProcess(Instance& instance, double rate, int32_t block = 4096)
      : instance_(instance), rate_(rate), block_(block) {}
  std::vector<float> operator()(const std::vector<float>& in);
  // The latency the plug-in reported in the last call.
  uint32_t reportedLatency() const { return reportedLatency_; }

 private:
  Instance& instance_;
  double rate_;
  int32_t block_;
  uint32_t reportedLatency_ = 0;
};

}  // namespace kestrel::tools::analysis
