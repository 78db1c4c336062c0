// The component with an audio thread that processes without a break while
// other threads make every other call a host may make meanwhile: parameter
// edits, program selections, state saved and loaded on the component and the
// controller, setupProcessing again, activation and deactivation. Meant for
// the ThreadSanitizer build (no race may be reported); in every build each
// program selection is applied exactly once, by the audio thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "block.h"
#include "rig.h"

namespace {

using namespace fwhost;
using fwtest::kGain;
using fwtest::kProgram;
namespace framework = kestrel::framework;
namespace vst3 = kestrel::vst3;

constexpr auto kBound = std::chrono::seconds(20);

// Runs process calls on a thread of its own until stopped.
class AudioThread {
 public:
  explicit AudioThread(rig<>& r) : r_(r), thread_([this] { run(); }) {
    // The others are to overlap processing: wait (bounded) for the first block.
    waitFor([&] { return blocks.load() > 0; });
  }
  ~AudioThread() { Stop(); }
  void Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  // Bounded wait for `done`, processing going on meanwhile.
  static bool waitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::yield();
    }
    return true;
  }
  std::atomic<int64_t> blocks{0};
  std::atomic<int64_t> failures{0};

 private:
  void run() {
    stereoBlock b(128);
    kestrel::testhost::ParameterChanges pc;
    pc.Add(kGain, 5, 0.2).Add(90, 0.6);
    b.inputChanges = &pc;
    b.FillInput(0.5f);
    vst3::ProcessData* d = b.data();
    while (!stop_.load()) {
      if (!r_.comp->Process(d).ok()) ++failures;
      ++blocks;
    }
  }
  rig<>& r_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Runs `fn(i)` on `count` threads until the flag is cleared.
struct Workers {
  std::atomic<bool> running{true};
  std::vector<std::thread> threads;
  void Start(int count, const std::function<void(int)>& fn) {
    for (int t = 0; t < count; ++t) {
      threads.emplace_back([this, fn, t] {
        for (int i = 0; running.load(); ++i) fn(t * 100000 + i);
      });
    }
  }
  void Stop() {
    running.store(false);
    for (std::thread& t : threads) t.join();
    threads.clear();
  }
};

TEST(ComponentConcurrency, EveryHostCallNextToTheAudioThread) {
  rig<> r(std::make_unique<fwtest::programProcessor>(false));
  r.start(48000, 128);
  const auto state = r.comp->GetState();
  ASSERT_FALSE(state.err);
  AudioThread audio(r);

  Workers others;
  others.Start(1, [&](int i) {  // parameter edits and reads
    (void)r.comp->SetParamNormalized(kGain, (i % 10) / 10.0);
    (void)r.comp->GetParamNormalized(kGain);
    (void)r.comp->GetParamStringByValue(kGain, 0.5);
  });
  others.Start(1, [&](int i) {  // state out and back in, component and controller
    auto saved = r.comp->GetState();
    if (saved.err) return;
    if (i % 2 == 0) {
      (void)r.comp->SetState(saved.value);
    } else {
      (void)r.comp->SetComponentState(saved.value);
    }
  });
  others.Start(1, [&](int i) {  // processing set up again, activation
    framework::ProcessSetup s{vst3::kRealtime, vst3::kSample32, 64 + (i % 3) * 64, 48000};
    (void)r.comp->SetupProcessing(&s);
    (void)r.comp->SetActive(i % 2 == 0);
  });
  ASSERT_TRUE(AudioThread::waitFor([&] { return audio.blocks.load() > 2000; }));
  others.Stop();
  audio.Stop();
  EXPECT_EQ(audio.failures.load(), 0);
}

// Selections from the controller while processing runs (and the other calls
// go on, apart from state loads, which drop a pending selection by design):
// each is applied once, on the audio thread, with its own index.
TEST(ComponentConcurrency, EachProgramSelectionIsAppliedExactlyOnce) {
  rig<> r(std::make_unique<fwtest::programProcessor>(false));
  r.start(48000, 128);
  AudioThread audio(r);
  Workers others;
  others.Start(1, [&](int i) { (void)r.comp->SetParamNormalized(kGain, (i % 10) / 10.0); });
  others.Start(1, [&](int i) {
    framework::ProcessSetup s{vst3::kRealtime, vst3::kSample32, 64 + (i % 3) * 64, 48000};
    (void)r.comp->SetupProcessing(&s);
    (void)r.comp->GetState();
  });
  const int selections = 200;
  std::vector<int32_t> wanted;
  for (int k = 1; k <= selections; ++k) {
    const int32_t index = k % 4;
    ASSERT_FALSE(r.comp->SetParamNormalized(kProgram, index / 3.0));
    wanted.push_back(index);
    // The next block takes it: the pending part of the selection word clears.
    ASSERT_TRUE(AudioThread::waitFor([&] {
      return (r.impl->programs()->selection() & framework::factoryPrograms::kPendingMask) == 0;
    })) << "selection "
        << k;
  }
  others.Stop();
  audio.Stop();
  ASSERT_EQ(r.proc->applies.size(), wanted.size());
  for (size_t k = 0; k < wanted.size(); ++k) {
    EXPECT_EQ(r.proc->applies[k].index, wanted[k]) << "selection " << k;
  }
}

}  // namespace
