// Published: a reader never holds an object the writer has freed, for the
// owner's guard (no locked instruction) as for ordinary guards, with both
// kinds reading back to back while the writer replaces the object as fast as
// it can (and never waits for them); what the readers kept alive is freed
// once they have left.
#include "core/published.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace kestrel {
namespace {

constexpr int kObjects = 3000;
std::array<std::atomic<bool>, kObjects + 1> freed{};

struct object {
  explicit object(int i) : id(i) {}
  ~object() { freed[static_cast<size_t>(id)].store(true); }
  int id;
};

// Reads through `guard` until the writer is done; fails if the object held
// was freed before the guard ended. Returns the number of reads.
template <typename Read>
long readUntil(const std::atomic<bool>& done, std::atomic<int>& started, Read read) {
  long reads = 0;
  while (!done.load()) {
    auto guard = read();
    if (!guard) continue;
    const int id = guard->id;
    // Hold it for a moment, as a process call holds its state.
    for (int k = 0; k < 64; ++k) std::atomic_signal_fence(std::memory_order_seq_cst);
    EXPECT_FALSE(freed[static_cast<size_t>(id)].load()) << "object " << id << " freed while held";
    EXPECT_EQ(guard->id, id);
    if (reads++ == 0) started.fetch_add(1);
  }
  return reads;
}

TEST(Published, NoReaderHoldsAFreedObject) {
  Published<object> p(std::make_unique<object>(0));
  std::atomic<bool> done{false};
  std::atomic<int> started{0};
  long ownerReads = 0, otherReads = 0;
  std::thread owner(
      [&] { ownerReads = readUntil(done, started, [&] { return p.readAsOwner(); }); });
  std::thread other([&] { otherReads = readUntil(done, started, [&] { return p.read(); }); });
  // The writer never waits for the readers, so it starts once both read.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (started.load() < 2 && std::chrono::steady_clock::now() < until) {
    std::this_thread::yield();
  }
  for (int i = 1; i <= kObjects; ++i) p.publish(std::make_unique<object>(i));
  done.store(true);
  owner.join();
  other.join();
  p.collect();
  EXPECT_EQ(p.retiredCount(), 0u);
  EXPECT_GT(ownerReads, 0);
  EXPECT_GT(otherReads, 0);
  for (int i = 0; i < kObjects; ++i) EXPECT_TRUE(freed[static_cast<size_t>(i)].load()) << i;
  EXPECT_FALSE(freed[kObjects].load());
}

}  // namespace
}  // namespace kestrel
