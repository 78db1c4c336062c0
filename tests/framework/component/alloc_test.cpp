// The audio thread allocates nothing: thousands of process calls with
// parameter changes, notes in and notes out, through the loaded module, make
// no heap allocation after the first call. malloc is interposed here, so the
// module's allocations (its own operator new ends in this malloc) are
// counted too, and so are the test host's: its objects are set up (and the
// output list reserved) before counting starts.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "block.h"
#include "fw_module.h"
#include "queues.h"
#include "test_processor.h"

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

extern "C" void* malloc(size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
  return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t m) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
  return __libc_calloc(n, m);
}
extern "C" void* realloc(void* p, size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
  return __libc_realloc(p, n);
}

using namespace fwhost;
using kestrel::testhost::EventList;
using kestrel::testhost::ParameterChanges;

TEST(ModuleRealtime, ProcessCallsDoNotAllocate) {
  fwInstance inst("FwPlugin Notes");
  ASSERT_TRUE(inst.complete());
  ASSERT_TRUE(inst.Start(48000, 256));

  noteBlock b(256);
  EventList& in = b.in;
  EventList& out = b.out;
  out.Reserve(4096);
  for (int k = 0; k < 16; ++k) {
    in.AddNoteOn(k * 15, static_cast<int16_t>(k % 16), static_cast<int16_t>(40 + k), 0.7f);
    in.AddNoteOff(k * 15 + 7, static_cast<int16_t>(k % 16), static_cast<int16_t>(40 + k), 0.2f);
  }
  ParameterChanges& pc = b.changes;
  for (int k = 0; k < 40; ++k) pc.Add(fwtest::kGain, k * 6, (k % 10) / 10.0);
  pc.Add(fwtest::kSteps, 0, 0.5).Add(128, 0.25);
  pc.Add(fwtest::kMode, 200, 1.0).Add(300, 0.0);  // the second point is beyond the block
  b.context = ProcessContext{};
  b.context.state = kPlaying | kTempoValid | kProjectTimeMusicValid;
  b.context.tempo = 120;
  b.withContext = true;
  ProcessData* data = b.data();
  // The face is looked up once: the measured calls are the process calls only.
  IAudioProcessor* audio = inst.audio();

  ASSERT_EQ(audio->lpVtbl->process(audio, data), kResultOk);  // the first call may grow lists
  ASSERT_GT(out.events.size(), 0u);
  const long before = allocations.load();
  for (int i = 0; i < 5000; ++i) {
    out.events.clear();
    counting.store(true);
    const tresult r = audio->lpVtbl->process(audio, data);
    counting.store(false);
    ASSERT_EQ(r, kResultOk);
  }
  EXPECT_EQ(allocations.load() - before, 0);
  EXPECT_EQ(out.events.size(), 32u);

  // The counter sees the module's allocations: setupProcessing builds a new
  // context inside the module.
  ProcessSetup setup{kRealtime, kSample32, 256, 48000};
  counting.store(true);
  inst.a().setupProcessing(audio, &setup);
  counting.store(false);
  EXPECT_GT(allocations.load() - before, 0);
}
