// Loading a factory program tells the host to re-read the parameter values
// (restartComponent with kParamValuesChanged), always from the host's own
// thread and only once the program's values are in place: at once when the
// controller selects with processing off; when processing is on, or the
// program came with automation, at the first controller call after the block
// that applied it. The selecting call never waits for the audio thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "block.h"
#include "fw_module.h"
#include "handler.h"
#include "queues.h"
#include "stream.h"
#include "test_processor.h"

using namespace fwhost;
using fwtest::kGain;
using fwtest::kProgram;
using kestrel::testhost::HostStream;
using kestrel::testhost::ParameterChanges;
using kestrel::testhost::RecordingHandler;

namespace {

// Normalised value of program p of the fixture's four; program p sets the
// gain to p / 10.
double programValue(int p) {
  return p / 3.0;
}

// A recording handler that, like a host, reads values back inside
// restartComponent: what it saw is kept with the thread it was called on.
struct readingHandler : RecordingHandler {
  explicit readingHandler(fwInstance& inst) : inst(inst) {
    table = *lpVtbl;
    original = lpVtbl->restartComponent;
    table.restartComponent = [](void* s, int32_t flags) {
      auto* me = static_cast<readingHandler*>(
          static_cast<RecordingHandler*>(static_cast<IComponentHandler*>(s)));
      me->gainSeen.push_back(me->inst.param(kGain));
      me->threads.push_back(std::this_thread::get_id());
      return me->original(s, flags);
    };
    lpVtbl = &table;
    inst.e().setComponentHandler(inst.controller(), handler());
  }
  ~readingHandler() { inst.e().setComponentHandler(inst.controller(), nullptr); }

  // The restartComponent flags recorded so far.
  std::vector<uint32_t> restarts() const {
    std::vector<uint32_t> flags;
    for (const Call& c : notifications()) {
      if (c.method == "restartComponent") flags.push_back(c.id);
    }
    return flags;
  }

  fwInstance& inst;
  IComponentHandlerVtbl table;
  tresult (*original)(void*, int32_t);
  std::vector<double> gainSeen;
  std::vector<std::thread::id> threads;
};

using flags = std::vector<uint32_t>;

// One program instance with the reading handler set.
class ProgramNotification : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(inst.complete()); }
  fwInstance inst{"FwPlugin Programs"};
  readingHandler h{inst};
};

}  // namespace

TEST_F(ProgramNotification, ControllerSelectionWithProcessingOff) {
  ASSERT_EQ(inst.setParam(kProgram, programValue(2)), kResultOk);
  EXPECT_EQ(h.restarts(), flags{kParamValuesChanged});
  ASSERT_EQ(h.gainSeen.size(), 1u);
  EXPECT_DOUBLE_EQ(h.gainSeen[0], 0.2);  // the program's values were in place
  EXPECT_EQ(h.refs(), 2u);               // the notification's reference was dropped
  EXPECT_DOUBLE_EQ(inst.param(kGain), 0.2);

  // The program already selected, a value that selects nothing, a plain
  // parameter edit and state loads from either face: no notification.
  EXPECT_EQ(inst.setParam(kProgram, programValue(2)), kResultOk);
  EXPECT_NE(inst.setParam(kProgram, std::nan("")), kResultOk);
  EXPECT_EQ(inst.setParam(kGain, 0.9), kResultOk);
  HostStream saved;
  ASSERT_EQ(inst.c().getState(inst.component(), saved.stream()), kResultOk);
  ASSERT_EQ(inst.setParam(kProgram, programValue(3)), kResultOk);
  EXPECT_EQ(h.restarts().size(), 2u);
  saved.pos = 0;
  ASSERT_EQ(inst.c().setState(inst.component(), saved.stream()), kResultOk);
  saved.pos = 0;
  ASSERT_EQ(inst.e().setComponentState(inst.controller(), saved.stream()), kResultOk);
  EXPECT_DOUBLE_EQ(inst.param(kGain), 0.9);
  EXPECT_EQ(inst.param(kProgram), programValue(2));
  EXPECT_EQ(h.restarts().size(), 2u);
}

TEST_F(ProgramNotification, SelectionWhileProcessingReturnsAtOnceAndIsToldAfterItsBlock) {
  ASSERT_TRUE(inst.Start(48000, 128));

  // The host's audio thread, running one block whenever the test asks.
  struct audioThread {
    explicit audioThread(fwInstance& inst)
        : t([this, &inst] {
            stereoBlock b(64);
            for (int done = 0;;) {
              while (asked.load() == done && run.load()) std::this_thread::yield();
              if (!run.load()) return;
              if (inst.process(b.data()) != kResultOk) failed = true;
              blocks.store(++done);
            }
          }) {}
    ~audioThread() {
      run.store(false);
      t.join();
    }
    // Runs one block on the audio thread; false when it is not done in time.
    bool step() {
      const int target = asked.fetch_add(1) + 1;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (blocks.load() < target) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
      }
      return true;
    }
    std::atomic<bool> run{true}, failed{false};
    std::atomic<int> asked{0}, blocks{0};
    std::thread t;
  } audio(inst);
  ASSERT_TRUE(audio.step());

  std::chrono::steady_clock::duration inCalls{};
  for (int p : {1, 3, 2}) {
    h.clear();
    h.gainSeen.clear();
    h.threads.clear();
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(inst.setParam(kProgram, programValue(p)), kResultOk);
    inCalls += std::chrono::steady_clock::now() - t0;
    EXPECT_TRUE(h.restarts().empty()) << p;  // no block has taken it yet

    ASSERT_TRUE(audio.step());
    EXPECT_TRUE(h.restarts().empty()) << p;  // never told from the audio thread
    // The next controller call tells, from this thread, with the values in.
    EXPECT_DOUBLE_EQ(inst.param(kGain), p / 10.0);
    EXPECT_EQ(h.restarts(), flags{kParamValuesChanged}) << p;
    ASSERT_EQ(h.threads.size(), 1u);
    EXPECT_EQ(h.threads[0], std::this_thread::get_id());
    EXPECT_DOUBLE_EQ(h.gainSeen[0], p / 10.0);

    // Applied once: later blocks and calls change and tell nothing more.
    ASSERT_TRUE(audio.step());
    EXPECT_EQ(inst.param(kProgram), programValue(p));
    EXPECT_DOUBLE_EQ(inst.param(kGain), p / 10.0);
    EXPECT_EQ(h.restarts().size(), 1u) << p;
  }
  // No block ran while a selection call was inside the component: a call that
  // waited for the audio thread would have spent its whole bound in each.
  EXPECT_LT(inCalls, std::chrono::milliseconds(100));
  EXPECT_FALSE(audio.failed.load());
}

TEST_F(ProgramNotification, StalledAudioThreadDefersTheNotification) {
  ASSERT_TRUE(inst.Start(48000, 128));

  // No process call comes: the call returns without waiting for one.
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(inst.setParam(kProgram, programValue(2)), kResultOk);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  EXPECT_TRUE(h.restarts().empty());

  // The late block applies it but does not call the host itself.
  stereoBlock b(32);
  ASSERT_EQ(inst.process(b.data()), kResultOk);
  EXPECT_TRUE(h.restarts().empty());
  EXPECT_DOUBLE_EQ(inst.param(kGain), 0.2);  // the next controller call tells
  EXPECT_EQ(h.restarts(), flags{kParamValuesChanged});
  ASSERT_EQ(h.gainSeen.size(), 1u);
  EXPECT_DOUBLE_EQ(h.gainSeen[0], 0.2);
  inst.param(kGain);
  ASSERT_EQ(inst.process(b.data()), kResultOk);
  inst.param(kGain);
  EXPECT_EQ(h.restarts().size(), 1u);  // once
}

TEST_F(ProgramNotification, SelectionOnTheAudioThreadDoesNotWait) {
  ASSERT_TRUE(inst.Start(48000, 128));
  stereoBlock b(32);
  ASSERT_EQ(inst.process(b.data()), kResultOk);

  // A host calling the controller between blocks on its audio thread: the
  // block that takes the selection cannot come while the call waits.
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(inst.setParam(kProgram, programValue(2)), kResultOk);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
  ASSERT_EQ(inst.process(b.data()), kResultOk);
  EXPECT_TRUE(h.restarts().empty());
  EXPECT_DOUBLE_EQ(inst.param(kGain), 0.2);
  EXPECT_EQ(h.restarts(), flags{kParamValuesChanged});
}

TEST_F(ProgramNotification, AutomatedProgramIsToldAtTheNextControllerCall) {
  ASSERT_TRUE(inst.Start(48000, 128));

  struct step {
    std::vector<double> points;  // program values in the block's queue
    bool viaSet;                 // the next controller call is a set, not a get
    size_t told;                 // notifications after that call
  };
  const step steps[] = {
      {{programValue(3)}, false, 1},
      {{programValue(1), programValue(2)}, true, 1},  // two in one block: one
      {{programValue(2)}, false, 0},                  // already selected
  };
  for (const step& s : steps) {
    h.clear();
    ParameterChanges pc;
    for (size_t k = 0; k < s.points.size(); ++k) {
      pc.Add(kProgram, static_cast<int32_t>(10 + 20 * k), s.points[k]);
    }
    stereoBlock b(64);
    b.inputChanges = &pc;
    ASSERT_EQ(inst.process(b.data()), kResultOk);
    EXPECT_TRUE(h.restarts().empty());  // never from inside process
    if (s.viaSet) {
      ASSERT_EQ(inst.setParam(fwtest::kSteps, 0.5), kResultOk);
    } else {
      inst.param(kGain);
    }
    EXPECT_EQ(h.restarts().size(), s.told);
    inst.param(kGain);
    EXPECT_EQ(h.restarts().size(), s.told);
    if (s.told == 1 && h.restarts().size() == 1) {
      EXPECT_EQ(h.restarts()[0], static_cast<uint32_t>(kParamValuesChanged));
      EXPECT_DOUBLE_EQ(h.gainSeen.back(), inst.param(kGain));
    }
  }
  EXPECT_DOUBLE_EQ(inst.param(kGain), 0.2);

  // An automated program not yet told and a controller selection in the
  // next call make one notification together.
  h.clear();
  ParameterChanges pc;
  pc.Add(kProgram, 0, programValue(3));
  stereoBlock b(64);
  b.inputChanges = &pc;
  ASSERT_EQ(inst.process(b.data()), kResultOk);
  inst.Stop();
  ASSERT_EQ(inst.setParam(kProgram, programValue(1)), kResultOk);
  EXPECT_EQ(h.restarts(), flags{kParamValuesChanged});
  EXPECT_DOUBLE_EQ(h.gainSeen.back(), 0.1);
}
