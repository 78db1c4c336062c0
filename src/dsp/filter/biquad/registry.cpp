/*
 * Keeps the list of block kernels and picks one for the running processor. Register appends an
 * entry and marks the cached ranking stale; Ranked rebuilds it on the next call, and Best takes
 * the first usable entry from it. One shared mutex guards both lists, and callers get copies, so
 * their results stay valid when entries are added later.
 */
#include "dsp/filter/biquad/registry.h"

#include <algorithm>
#include <mutex>

#include "dsp/filter/biquad/block.h"

namespace kestrel::dsp {

namespace {

History blockAVX2(const Coefficients& c, double d0, double d1, std::span<double> buf) {
  return processBlockAVX2(c, d0, d1, buf.data(), buf.size());
}
History blockSSE2(const Coefficients& c, double d0, double d1, std::span<double> buf) {
  return processBlockSSE2(c, d0, d1, buf.data(), buf.size());
}
History blockGeneric(const Coefficients& c, double d0, double d1, std::span<double> buf) {
  return processBlockGeneric(c, d0, d1, buf.data(), buf.size());
}

}  // namespace

bool CPUSupportsLevel(int simdLevel) {
  switch (simdLevel) {
    case 0:
      return true;
    case 1:
      return __builtin_cpu_supports("sse2");
    case 2:
      return __builtin_cpu_supports("sse4.1");
    case 3:
      return __builtin_cpu_supports("avx2");
    // An unknown level counts as unsupported, so Best passes over such an entry.
    default:
      return false;
  }
}

void BlockRegistry::Register(BlockEntry entry) {
  std::unique_lock lock(mu_);
  entries_.push_back(std::move(entry));
  // Cleared while the exclusive lock is held, so no reader can find the flag set with the new
  // entry missing from ranked_.
  sorted_.store(false);
}

std::vector<BlockEntry> BlockRegistry::Entries() const {
  std::shared_lock lock(mu_);
  return entries_;
}

std::vector<BlockEntry> BlockRegistry::Ranked() const {
  {
    std::shared_lock lock(mu_);
    if (sorted_.load()) return ranked_;
  }
  std::unique_lock lock(mu_);
  // Checked again because another thread may have ranked the entries between the two locks.
  if (!sorted_.load()) {
    ranked_ = entries_;
    std::stable_sort(ranked_.begin(), ranked_.end(), [](const BlockEntry& a, const BlockEntry& b) {
      return a.Priority > b.Priority;
    });
    sorted_.store(true);
  }
  return ranked_;
}

std::optional<BlockEntry> BlockRegistry::Find(std::string_view name) const {
  std::shared_lock lock(mu_);
  // Register accepts duplicate names; the earliest entry wins here.
  for (const BlockEntry& e : entries_) {
    if (e.Name == name) return e;
  }
  return std::nullopt;
}

std::optional<BlockEntry> BlockRegistry::Best() const {
  // With the built-in entries, a processor with SSE2 but no AVX2 fails level 3 of "avx2" and gets
  // "sse2". The loop owns its copy of the list, so moving an entry out leaves ranked_ intact.
  for (BlockEntry& e : Ranked()) {
    if (e.ProcessBlock != nullptr && CPUSupportsLevel(e.SIMDLevel)) return std::move(e);
  }
  return std::nullopt;
}

BlockRegistry& Blocks() {
  // Filled on first use, so the entries exist however the library is linked.
  struct Builtin {
    BlockRegistry registry;
    Builtin() {
      registry.Register({"avx2", 3, 20, blockAVX2});
      registry.Register({"sse2", 1, 10, blockSSE2});
      registry.Register({"generic", 0, 0, blockGeneric});
    }
  };
  static Builtin builtin;
  BlockRegistry& registry = builtin.registry;
  return registry;
}

namespace {
// Registers the built-in entries while the module loads.
[[maybe_unused]] const bool registeredAtLoad = (Blocks(), true);
}  // namespace

}  // namespace kestrel::dsp
