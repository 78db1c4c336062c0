// The audio thread allocates nothing: thousands of process calls with
// parameter changes, notes in and notes out, through the loaded module, make
// no heap allocation after the first call. malloc is interposed here, so the
// module's allocations (its own operator new ends in this malloc) are
// counted too.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "host_objects.h"
#include "module_host.h"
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

TEST(ModuleRealtime, ProcessCallsDoNotAllocate) {
  static loadedModule m(FWPLUGIN_PATH);
  instance inst(m, "FwPlugin Notes");
  ASSERT_TRUE(inst.ok());
  inst.start(48000, 256);

  block b(256);
  eventList in, out;
  for (int k = 0; k < 16; ++k) {
    in.noteOn(k * 15, static_cast<int16_t>(k % 16), static_cast<int16_t>(40 + k), 0.7f);
    in.noteOff(k * 15 + 7, static_cast<int16_t>(k % 16), static_cast<int16_t>(40 + k), 0.2f);
  }
  paramQueue gain(fwtest::kGain), steps(fwtest::kSteps), mode(fwtest::kMode);
  for (int k = 0; k < 40; ++k) gain.add(k * 6, (k % 10) / 10.0);
  steps.add(0, 0.5);
  steps.add(128, 0.25);
  mode.add(200, 1.0);
  mode.add(300, 0.0);  // beyond the block
  paramChanges pc;
  pc.add(&gain);
  pc.add(&steps);
  pc.add(&mode);
  b.data.inputEvents = &in.face;
  b.data.outputEvents = &out.face;
  b.data.inputParameterChanges = &pc.face;
  kestrel::vst3::ProcessContext host{};
  host.state =
      kestrel::vst3::kPlaying | kestrel::vst3::kTempoValid | kestrel::vst3::kProjectTimeMusicValid;
  host.tempo = 120;
  b.data.processContext = &host;

  ASSERT_EQ(inst.process(b.get(256)), kResultOk);  // the first call may grow lists
  ASSERT_GT(out.events.size(), 0u);
  const long before = allocations.load();
  for (int i = 0; i < 5000; ++i) {
    out.events.clear();
    counting.store(true);
    const tresult r = inst.process(b.get(256));
    counting.store(false);
    ASSERT_EQ(r, kResultOk);
  }
  EXPECT_EQ(allocations.load() - before, 0);
  EXPECT_EQ(out.events.size(), 32u);

  // The counter sees the module's allocations: setupProcessing builds a new
  // context inside the module.
  ProcessSetup setup{kRealtime, kSample32, 256, 48000};
  counting.store(true);
  inst.audio->lpVtbl->setupProcessing(inst.audio, &setup);
  counting.store(false);
  EXPECT_GT(allocations.load() - before, 0);
}
