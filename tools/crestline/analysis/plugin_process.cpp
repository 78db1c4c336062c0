/*
 * Drives one plug-in instance over a mono signal fed to both inputs, with the renderer's lifetime
 * nested between the start and stop of processing.
 */
#include "plugin_process.h"

#include <algorithm>

#include "../block_renderer.h"

namespace kestrel::tools::analysis {

std::vector<float> PluginProcess::operator()(const std::vector<float>& in) {
  instance_.StartProcessing(rate_, block_, vst3::kOffline);
  reportedLatency_ = instance_.LatencySamples();
  std::vector<float> out(in.size()), right(static_cast<size_t>(block_));
  {
    BlockRenderer renderer(instance_, rate_, block_, {}, vst3::kOffline);
    for (size_t at = 0; at < in.size(); at += static_cast<size_t>(block_)) {
      // The last block may be shorter: 10000 samples run as 4096, 4096 and 1808.
      const auto n =
          static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block_), in.size() - at));
      renderer.Run(in.data() + at, in.data() + at, out.data() + at, right.data(), n);
    }
  }
  instance_.StopProcessing();
  return out;
}

}  // namespace kestrel::tools::analysis
