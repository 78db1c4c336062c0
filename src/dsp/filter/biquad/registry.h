// The registry of block-processing variants of the section recursion. The
// library registers "avx2", "sse2" and "generic" when it is loaded (and at
// the latest on first use of Blocks()); more entries may be added at any time.
#pragma once

#include <atomic>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/filter/biquad/coefficients.h"

namespace kestrel::dsp {

// Runs the section recursion over buf in place, starting from (d0, d1), and
// returns the final history.
using ProcessBlockFunc = History (*)(const Coefficients& c, double d0, double d1,
                                     std::span<double> buf);

struct BlockEntry {
  std::string Name;
  int SIMDLevel = 0;  // 0 generic, 1 SSE2, 2 SSE4.1, 3 AVX2
  int Priority = 0;
  ProcessBlockFunc ProcessBlock = nullptr;
};

// Whether this processor offers the instruction set of a SIMD level.
bool CPUSupportsLevel(int simdLevel);

class BlockRegistry {
 public:
  void Register(BlockEntry entry);
  // In registration order.
  std::vector<BlockEntry> Entries() const;
  // Highest priority first; equal priorities keep registration order.
  std::vector<BlockEntry> Ranked() const;
  std::optional<BlockEntry> Find(std::string_view name) const;
  // The highest-priority entry whose level this processor supports.
  std::optional<BlockEntry> Best() const;

 private:
  mutable std::shared_mutex mu_;
  std::vector<BlockEntry> entries_;
  // Ranked copy of entries_, valid while sorted_ is set.
  mutable std::vector<BlockEntry> ranked_;
  mutable std::atomic<bool> sorted_{false};
};

// The process-wide registry with the built-in entries.
BlockRegistry& Blocks();

}  // namespace kestrel::dsp
