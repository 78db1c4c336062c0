// The clipper's processor as the framework sees it: parameters, sample-rate
// checks, the display word, programs and the engine's lifetime.
#include "crestline/processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string_view>
#include <thread>

#include "crestline/engine/engine.h"
#include "framework/param/parameter.h"
#include "framework/process/context.h"

namespace kestrel::crestline {
namespace {

// A control's ID doubles as its index: the registry, the controls table and the processor's
// Controls() array must list the nine in one order, and Controls() holds the registry's own
// Parameter pointers, so a write through either is seen by both.
TEST(CrestlineProcessor, RegistersTheNineControlsWithTheirDefaults) {
  auto proc = newProcessor(false);
  param::Registry* reg = proc->GetParameters();
  ASSERT_EQ(reg->Count(), 9);
  // These are normalized values. Input gain spans 12 dB from -6, so 0.49166… is -0.1 dB; 0.2 is
  // step 3 of 15; 0.09375 is 6 of 64.
  const double normalizedDefaults[9] = {
      0.4916666666666667, 0.2, 0.09375, 0.995, 0, 0, 0.998, 0.5, 0};
  for (uint32_t id = 0; id < 9; id++) {
    param::Parameter* p = reg->GetByIndex(int32_t(id));
    ASSERT_NE(p, nullptr);
    SCOPED_TRACE(p->Name);
    EXPECT_EQ(p->ID, id);
    EXPECT_EQ(p->Name, controls[id].name);
    EXPECT_EQ(p->ShortName, p->Name);
    EXPECT_EQ(p->Unit, controls[id].unit);
    EXPECT_EQ(p->Min, controls[id].min);
    EXPECT_EQ(p->Max, controls[id].max);
    EXPECT_EQ(p->StepCount, controls[id].steps);
    EXPECT_EQ(p->UnitID, 0);
    EXPECT_EQ(p->Flags,
              id == kHardClip ? param::kCanAutomate | param::kIsList : param::kCanAutomate);
    EXPECT_NEAR(p->DefaultValue, normalizedDefaults[id], 1e-15);
    EXPECT_EQ(p->GetNormalized(), p->DefaultValue);
    EXPECT_EQ(proc->Controls()[id], p);
  }
  param::Parameter* hard = reg->Get(kHardClip);
  EXPECT_EQ(hard->FormatValue(0), "Off");
  EXPECT_EQ(hard->FormatValue(1), "On");
  // The switch reads digits as well as its own labels, and the lower-case "off" shows that case
  // does not matter there.
  for (auto [text, want] : {std::pair{"0", 0.0}, {"1", 1.0}, {"On", 1.0}, {"off", 0.0}}) {
    auto r = hard->ParseValue(text);
    ASSERT_TRUE(r.ok()) << text;
    EXPECT_EQ(r.value, want) << text;
  }
  // FormatValue takes a normalized value: 0.5 * 12 - 6 gives 0.00, and 0.09375 * 64 gives 6. The
  // unit is not part of this text.
  EXPECT_EQ(reg->Get(kInputGain)->FormatValue(0.5), "0.00");
  EXPECT_EQ(reg->Get(kStage1Order)->FormatValue(0.09375), "6");
}

// The rate is narrowed to float before it is judged, so acceptance, the number in the message and
// the stored rate all follow the rounded value, not the double passed in.
TEST(CrestlineProcessor, InitializeChecksTheRateAsA32BitFloat) {
  struct Case {
    double rate;
    const char* message;  // null: accepted
  } cases[] = {
      {44100, nullptr},
      {FLT_MAX, nullptr},
      {3.4028235e38, nullptr},  // just above FLT_MAX, rounds down to it
      {1e-45, nullptr},         // the smallest float
      {0, "invalid Crestline sample rate 0"},
      {-1, "invalid Crestline sample rate -1"},
      {1e-46, "invalid Crestline sample rate 0"},  // rounds to zero
      {std::nan(""), "invalid Crestline sample rate NaN"},
      {1e39, "invalid Crestline sample rate +Inf"},
      {DBL_MAX, "invalid Crestline sample rate +Inf"},
      {-INFINITY, "invalid Crestline sample rate -Inf"},
  };
  for (const Case& c : cases) {
    // A new processor for each case, so that an engine found after a refused rate could not be
    // left over from an accepted one.
    auto proc = newProcessor(false);
    Error err = proc->Initialize(c.rate, 512);
    if (c.message == nullptr) {
      EXPECT_TRUE(err.ok()) << c.rate << ": " << err.Message();
      EXPECT_TRUE(proc->ReadEngine()) << c.rate;
      EXPECT_EQ(proc->sampleRate(), double(float(c.rate)));
    } else {
      EXPECT_TRUE(err.Is(ErrInvalidSampleRate)) << c.rate;
      EXPECT_EQ(err.Message(), c.message);
      EXPECT_FALSE(proc->ReadEngine()) << c.rate;
    }
  }
  auto proc = newProcessor(false);
  // Floats near 44100 are 1/256 apart, so an extra 0.001 is less than half a step and rounds away.
  ASSERT_TRUE(proc->Initialize(44100.001, 512).ok());
  EXPECT_EQ(proc->sampleRate(), 44100.0);
}

// The display word keeps a control ID in its low four bits and a change count above them. 0x12 is
// change 1 naming control 2; 0x27 is change 2 naming control 7, Output Gain, which a program
// always names.
TEST(CrestlineProcessor, DisplayWordCountsChangesAndNamesTheReadout) {
  auto proc = newProcessor(false);
  proc->ControllerParameterChanged(3, 0.5);
  EXPECT_EQ(proc->Display(), 0u);
  proc->ControllerParameterChanged(2, 0.1);
  EXPECT_EQ(proc->Display(), 0x12u);
  proc->ApplyFactoryProgram(4);
  EXPECT_EQ(proc->Display(), 0x27u);

  // Only the parameters with a knob move the readout.
  for (uint32_t id = 0; id < 12; id++) {
    const uint64_t before = proc->Display();
    proc->ControllerParameterChanged(id, 1.0);
    const bool knob = id == 0 || id == 1 || id == 2 || id == 4 || id == 5 || id == 7;
    // Adding 16 raises the count, the mask drops the old ID and the new one goes in: from 0x27,
    // control 0 gives 0x30, then control 1 gives 0x41. IDs without a knob, including 9 to 11 past
    // the last control, must leave the word untouched.
    EXPECT_EQ(proc->Display(), knob ? ((before + 16) & ~uint64_t{15}) | id : before) << id;
  }
}

TEST(CrestlineProcessor, DisplayChangesFromTwoThreadsAreAllCounted) {
  auto proc = newProcessor(false);
  constexpr int kEach = 20000;
  std::thread other([&] {
    for (int i = 0; i < kEach; i++) proc->ControllerParameterChanged(1, 0);
  });
  // The value never changes, yet each call must count. An update made of a separate load and store
  // could lose one when the threads meet.
  for (int i = 0; i < kEach; i++) proc->ControllerParameterChanged(5, 0);
  other.join();
  // The shift discards the ID, which depends on the thread that wrote last; only the total of
  // 40000 is predictable.
  EXPECT_EQ(proc->Display() >> 4, uint64_t(2 * kEach));
}

TEST(CrestlineProcessor, FactoryProgramListAndSelectionBeforeInitialize) {
  auto proc = newProcessor(true);
  auto list = proc->FactoryPrograms();
  EXPECT_EQ(list.ID, 0);
  EXPECT_EQ(list.Name, "Factory Programs");
  EXPECT_EQ(list.ParameterID, 9u);
  EXPECT_EQ(list.DefaultIndex, 0);
  ASSERT_EQ(list.Names.size(), 9u);
  for (size_t i = 0; i < 9; i++) EXPECT_EQ(list.Names[i], programs[i].name);

  // Programs work without an engine: the selection writes the controls directly, and they are
  // compared here in plain units.
  proc->ApplyFactoryProgram(3);
  const double normal[9] = {0, 4, 8, 99.5, 1, 0, 99.5, 0, 0};
  for (int id = 0; id < 9; id++) {
    param::Parameter* p = proc->Controls()[id];
    EXPECT_NEAR(p->Denormalize(p->GetNormalized()), normal[id], 1e-12) << id;
  }
  // Program 3 set input gain to 0 dB, 0.5 normalized, but slot 0 still holds the default.
  // Selecting a program must not write its values into another slot.
  EXPECT_EQ(proc->Bank().Value(0, kInputGain), proc->Controls()[0]->DefaultValue);
}

void setStereo(process::Context& ctx, std::vector<float>& inL, std::vector<float>& inR,
               std::vector<float>& outL, std::vector<float>& outR) {
  ctx.Input = {inL, inR};
  ctx.Output = {outL, outR};
  ctx.SampleRate = 48000;
}

// The audio thread's cache gives what the controls ask for after every move:
// each control alone (so a value left out of the comparison shows), moves
// within one step, back to an earlier value, and a program changing all nine.
// The processor's own cache, keyed by the registry's change count, is held
// to the same: a write that did not count would leave it stale.
TEST(CrestlineProcessor, SettingsCacheFollowsEveryControl) {
  auto proc = newProcessor(false);
  const ParameterArray& c = proc->Controls();
  SettingsCache cache, counted;
  // Settings computed afresh are the reference for both caches, and each cache is asked after
  // every move so that it always has an earlier result to go stale.
  auto same = [&](std::string_view what) {
    const Settings want = SettingsFrom(c);
    const Settings& got = cache.From(c);
    EXPECT_TRUE(got == want) << what;
    // Floating-point equality takes 0.0 and -0.0 as the same; comparing the bits tells them apart.
    EXPECT_EQ(std::bit_cast<uint64_t>(got.inputGain), std::bit_cast<uint64_t>(want.inputGain));
    const Settings& byCount = counted.From(c, proc->GetParameters()->Changes());
    EXPECT_TRUE(byCount == want) << what << " (by change count)";
    EXPECT_EQ(std::bit_cast<uint64_t>(byCount.outputGain),
              std::bit_cast<uint64_t>(want.outputGain));
  };
  same("defaults");
  same("unchanged");
  // For a 64-step order, 0.5 and 0.5000001 both land on step 32, while a gain moves slightly. 7.5
  // / 64 lies halfway between two steps, and the last 0.0 returns to the first value.
  const double moves[] = {0.0, 1.0, 0.5, 0.5000001, 7.5 / 64, 0.3, 0.0};
  for (uint32_t id = 0; id < kParameterCount; ++id) {
    for (double v : moves) {
      c[id]->SetNormalized(v);
      same(controls[id].name);
    }
    // SetPlain is a second way to write a control and has to raise the change count as
    // SetNormalized does.
    c[id]->SetPlain(c[id]->Denormalize(0.75));
    same("plain");
  }
  for (int32_t p : {5, 0, 8}) {
    proc->Bank().Select(p);
    same(programs[p].name);
  }
  io::BufferWriter w;
  ASSERT_TRUE(proc->SaveCustomState(w).ok());
  // Moving away from the saved program makes the load change the controls. Otherwise it would
  // restore the values already cached, and a stale cache would pass.
  proc->Bank().Select(3);
  same("before the load");
  io::SpanReader r(w.Bytes());
  ASSERT_TRUE(proc->LoadCustomState(r).ok());
  same("bank loaded");
}

TEST(CrestlineProcessor, ProcessBeforeInitializeIsSilent) {
  auto proc = newProcessor(false);
  // The outputs start at 7 and the inputs are non-zero, so both an untouched buffer and a
  // pass-through would fail the check for silence.
  std::vector<float> inL(64, 0.5f), inR(64, -0.5f), outL(64, 7.f), outR(64, 7.f);
  process::Context ctx(64, 128, proc->GetParameters());
  setStereo(ctx, inL, inR, outL, outR);
  proc->ProcessAudio(ctx);
  for (int i = 0; i < 64; i++) {
    ASSERT_EQ(outL[i], 0.f);
    ASSERT_EQ(outR[i], 0.f);
  }
}

TEST(CrestlineProcessor, ActivationMakesAFreshEngineDeactivationKeepsIt) {
  auto proc = newProcessor(false);
  EXPECT_TRUE(proc->SetActive(true).ok());
  EXPECT_FALSE(proc->ReadEngine());  // nothing to replace before Initialize

  ASSERT_TRUE(proc->Initialize(48000, 512).ok());
  Engine* first = proc->ReadEngine().get();
  EXPECT_TRUE(proc->SetActive(false).ok());
  // Deactivation must leave the very same engine in place, hence the pointer comparison.
  EXPECT_EQ(proc->ReadEngine().get(), first);
  EXPECT_TRUE(proc->SetActive(true).ok());
  EXPECT_NE(proc->ReadEngine().get(), nullptr);
  EXPECT_EQ(proc->sampleRate(), 48000.0);
}

// The UI thread replaces the engine while the audio thread is processing with
// it; run under the sanitizers this shows any use of a freed engine.
TEST(CrestlineProcessor, EngineReplacedDuringProcessing) {
  auto proc = newProcessor(false);
  ASSERT_TRUE(proc->Initialize(48000, 256).ok());
  std::atomic<bool> stop{false};
  // Counting blocks lets the test wait until at least 50 have been processed, even if all the
  // replacements finish first.
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    std::vector<float> inL(256, 0.25f), inR(256, 0.25f), outL(256), outR(256);
    process::Context ctx(256, 128, proc->GetParameters());
    setStereo(ctx, inL, inR, outL, outR);
    while (!stop.load()) {
      proc->ProcessAudio(ctx);
      blocks++;
    }
  });
  for (int i = 0; i < 200; i++) {
    ASSERT_TRUE(proc->SetActive(true).ok());
    // At i = 0, 50, 100 and 150 the engine is also rebuilt at another rate, so Initialize is
    // exercised against running audio as well as SetActive.
    if (i % 50 == 0) {
      ASSERT_TRUE(proc->Initialize(44100, 256).ok());
    }
  }
  while (blocks.load() < 50) std::this_thread::yield();
  // The flag has to be set before the join, because the audio loop ends only when it sees it.
  stop = true;
  audio.join();
}

}  // namespace
}  // namespace kestrel::crestline
