// Lifecycle, buses, tracing and controller services of the component.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/bus/configuration.h"
#include "framework/param/parameter.h"
#include "rig.h"
#include "vst3/errors.h"

using namespace kestrel;
using fwhost::rig;
using fwtest::kGain;
using fwtest::kMode;
using fwtest::kProgram;
using fwtest::kSteps;

namespace {

// Takes the rate first, while the struct wants the block size before the rate.
framework::ProcessSetup setupFor(double rate, int32_t maxBlock) {
  return framework::ProcessSetup{vst3::kRealtime, vst3::kSample32, maxBlock, rate};
}

// The context is reached through a callback, so the size is copied out into n while the callback
// runs.
size_t changeSlots(framework::componentImpl& c) {
  size_t n = 0;
  c.withContext([&](const process::Context& ctx) { n = ctx.paramChanges.size(); });
  return n;
}

}  // namespace

// An Error converts to true when it holds a failure, so EXPECT_FALSE and ASSERT_FALSE around a
// call in these tests mean that it succeeded.
TEST(ComponentLifecycle, InitializeAndSetupPassRateAndBlockSize) {
  rig r;
  EXPECT_EQ(changeSlots(*r.impl), 8192u);  // the initial context
  ASSERT_FALSE(r.comp->Initialize(nullptr));
  auto s = setupFor(44100, 512);
  ASSERT_FALSE(r.comp->SetupProcessing(&s));
  s = setupFor(44100, 0);
  ASSERT_FALSE(r.comp->SetupProcessing(&s));
  using call = std::pair<double, int32_t>;
  // The setup with block size 0 reaches the processor as 512, the size set just before, which is
  // why the last two entries are equal.
  EXPECT_EQ(r.proc->initializeCalls,
            (std::vector<call>{{48000, 8192}, {44100, 512}, {44100, 512}}));
  EXPECT_EQ(r.impl->sampleRate(), 44100);
}

// The slot count equals the block size between a floor and a ceiling: 64 is raised to 128, 512
// stays, 100000 is cut to 16384.
TEST(ComponentLifecycle, ChangeSlotsFollowTheBlockSizeWithinLimits) {
  rig r;
  for (auto [block, slots] : {std::pair{64, 128u}, {512, 512u}, {100000, 16384u}}) {
    auto s = setupFor(48000, block);
    ASSERT_FALSE(r.comp->SetupProcessing(&s));
    EXPECT_EQ(changeSlots(*r.impl), slots) << block;
  }
}

// A setup the processor refuses must leave the working context in place. The test compares the
// context's address before and after, then its slots: still 256, not the 1024 of the refused
// setup.
TEST(ComponentLifecycle, SetupFailuresKeepThePreviousContext) {
  rig r;
  EXPECT_EQ(r.comp->SetupProcessing(nullptr).Message(), "setup processing: nil process setup");
  auto s = setupFor(48000, 256);
  ASSERT_FALSE(r.comp->SetupProcessing(&s));
  // The pointers outlive the callback but are only compared, never dereferenced.
  const process::Context* before = nullptr;
  r.impl->withContext([&](const process::Context& c) { before = &c; });
  r.proc->failInitialize = true;
  s = setupFor(96000, 1024);
  Error err = r.comp->SetupProcessing(&s);
  // Each layer puts its own step in front of the cause, and Is() still finds the original error
  // beneath the added text.
  EXPECT_EQ(err.Message(), "setup processing: initialize processor: initialize refused");
  EXPECT_TRUE(err.Is(fwtest::ErrInitializeFailed));
  const process::Context* after = nullptr;
  r.impl->withContext([&](const process::Context& c) { after = &c; });
  EXPECT_EQ(before, after);
  EXPECT_EQ(changeSlots(*r.impl), 256u);
}

TEST(ComponentLifecycle, SampleSizeTerminateAndIoMode) {
  rig r;
  EXPECT_FALSE(r.comp->CanProcessSampleSize(vst3::kSample32));
  EXPECT_EQ(vst3::KindOf(r.comp->CanProcessSampleSize(vst3::kSample64)), -1);
  EXPECT_FALSE(r.comp->SetIOMode(7));
  EXPECT_EQ(r.comp->GetControllerClassID(), (std::array<uint8_t, 16>{}));
  EXPECT_EQ(r.comp->GetLatencySamples(), 0u);
  EXPECT_EQ(r.comp->GetTailSamples(), 0u);

  // A failed terminate does not count as done, so the next call reaches the processor again. Once
  // one has succeeded, a further call succeeds without reaching it: three calls here, two in the
  // processor.
  r.proc->failTerminate = true;
  EXPECT_TRUE(r.comp->Terminate().Is(fwtest::ErrTerminateFailed));
  r.proc->failTerminate = false;
  EXPECT_FALSE(r.comp->Terminate());
  EXPECT_FALSE(r.comp->Terminate());
  EXPECT_EQ(r.proc->terminateCalls, 2);  // the failed call, then the one that succeeded
}

// The selection word carries the processing bit next to any pending program. With no selection
// pending the whole word equals the bit while processing is on, and 0 once it is off.
TEST(ComponentLifecycle, ProcessingBitBracketsTheProcessingFlag) {
  rig r;
  auto* programs = r.impl->programs();
  ASSERT_NE(programs, nullptr);
  EXPECT_FALSE(r.comp->SetProcessing(true));
  EXPECT_TRUE(r.impl->processing());
  EXPECT_EQ(programs->selection(), framework::factoryPrograms::kProcessingBit);
  EXPECT_FALSE(r.comp->SetProcessing(false));
  EXPECT_FALSE(r.impl->processing());
  EXPECT_EQ(programs->selection(), 0u);
  EXPECT_EQ(r.proc->processingCalls, (std::vector<bool>{true, false}));
}

TEST(ComponentBuses, CountsAndInfoOfTheStereoEffect) {
  rig r;
  EXPECT_EQ(r.comp->GetBusCount(bus::kAudio, bus::kInput), 1);
  EXPECT_EQ(r.comp->GetBusCount(bus::kAudio, bus::kOutput), 1);
  EXPECT_EQ(r.comp->GetBusCount(bus::kEvent, bus::kInput), 0);
  EXPECT_EQ(r.comp->GetBusCount(bus::kEvent, bus::kOutput), 0);
  EXPECT_EQ(r.comp->GetBusCount(2, bus::kInput), 0);
  // Index 1 is past the single output bus.
  EXPECT_EQ(vst3::KindOf(r.comp->GetBusInfo(bus::kAudio, bus::kOutput, 1).err), -1);
  auto info = r.comp->GetBusInfo(bus::kAudio, bus::kOutput, 0);
  ASSERT_FALSE(info.err);
  EXPECT_EQ(info.value.Name, "Stereo Out");
  EXPECT_EQ(info.value.ChannelCount, 2);
  EXPECT_EQ(info.value.Flags, 1u);
  EXPECT_EQ(info.value.Direction, bus::kOutput);
}

// Both the number of buses and each speaker mask have to equal the configuration. The cases cover
// a wrong mask, one input too many and a missing output.
TEST(ComponentBuses, ArrangementsMustMatchExactly) {
  rig r;
  const uint64_t stereo = vst3::kSpeakerArrStereo, mono = vst3::kSpeakerArrMono;
  struct tc {
    std::vector<uint64_t> in, out;
    bool ok;
  } cases[] = {
      {{stereo}, {stereo}, true},
      {{mono}, {stereo}, false},
      {{stereo, stereo}, {stereo}, false},
      {{stereo}, {}, false},
  };
  for (const tc& c : cases) {
    Error err = r.comp->SetBusArrangements(c.in, c.out);
    EXPECT_EQ(err.ok(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(vst3::KindOf(err), -2);
    }
  }
  // Read after the refused requests: asking for mono has not replaced the stereo arrangement.
  EXPECT_EQ(r.comp->GetBusArrangement(bus::kInput, 0).value, stereo);
  auto missing = r.comp->GetBusArrangement(bus::kInput, 1);
  // A missing bus reports 0 as its arrangement along with the error, so a caller has to look at
  // the error too.
  EXPECT_EQ(missing.value, 0u);
  EXPECT_TRUE(missing.err.Is(bus::ErrBusNotFound));
}

// Before Initialize even an existing bus is reported as not found. The same call succeeds
// afterwards, while an index past the end still fails, with the address spelled out in the
// message.
TEST(ComponentBuses, ActivateBusNeedsInitialize) {
  rig r;
  EXPECT_TRUE(r.comp->ActivateBus(bus::kAudio, bus::kInput, 0, false).Is(bus::ErrBusNotFound));
  ASSERT_FALSE(r.comp->Initialize(nullptr));
  EXPECT_FALSE(r.comp->ActivateBus(bus::kAudio, bus::kInput, 0, false));
  Error err = r.comp->ActivateBus(bus::kAudio, bus::kInput, 3, true);
  EXPECT_TRUE(err.Is(bus::ErrBusNotFound));
  EXPECT_EQ(err.Message(), "bus not found: mediaType=0, direction=0, index=3");
}

// Compares the recorded calls with the table in order, so a trace point that is added, dropped or
// moved shows up here.
TEST(ComponentTrace, CallsAreTracedWithTheirNumbers) {
  rig r;
  (void)r.comp->Initialize(nullptr);
  (void)r.comp->GetBusInfo(bus::kAudio, bus::kOutput, 0);
  (void)r.comp->ActivateBus(bus::kAudio, bus::kInput, 0, true);
  (void)r.comp->SetupProcessing(nullptr);  // not traced: fails before the trace point
  auto s = setupFor(44100, 256);
  (void)r.comp->SetupProcessing(&s);
  (void)r.comp->SetParamNormalized(kGain, 0.25);
  (void)r.comp->GetParamNormalized(kGain);
  (void)r.comp->SetBusArrangements(std::vector<uint64_t>{3}, std::vector<uint64_t>{3, 3});
  (void)r.comp->SetProcessing(true);
  fwhost::stereoBlock b(64);
  testhost::ParameterChanges pc;
  pc.Add(kSteps, 5, 0.5);
  b.inputChanges = &pc;
  (void)r.comp->Process(b.data());

  // One row per traced call: its name, three integers and a float, with unused places 0. For
  // activateBus the integers are media type, direction and index, and the float is the requested
  // state. setBusArrangements is recorded with its counts, 1 and 2, although two outputs do not
  // match the stereo effect. The parameter change has a row of its own after its process call,
  // with ID, sample offset and value.
  struct want {
    std::string method;
    std::array<int64_t, 3> ints;
    double f;
  } expected[] = {
      {"IComponent.initialize", {0, 0, 0}, 0},
      {"IComponent.getBusInfo", {0, 1, 0}, 0},
      {"IComponent.activateBus", {0, 0, 0}, 1},
      {"IAudioProcessor.setupProcessing", {256, 0, 0}, 44100},
      {"IEditController.setParamNormalized", {0, 0, 0}, 0.25},
      {"IEditController.getParamNormalized", {0, 0, 0}, 0.25},
      {"IAudioProcessor.setBusArrangements", {1, 2, 0}, 0},
      {"IAudioProcessor.setProcessing", {1, 0, 0}, 0},
      {"IAudioProcessor.process", {64, 1, 1}, 0},
      {"IAudioProcessor.process.parameter", {kSteps, 5, 0}, 0.5},
  };
  const auto& calls = r.proc->calls;
  // Has to stop the test on a mismatch, since the loop below indexes the table by the number of
  // recorded calls.
  ASSERT_EQ(calls.size(), std::size(expected));
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].Method, expected[i].method);
    EXPECT_EQ(calls[i].Int, expected[i].ints) << expected[i].method;
    EXPECT_EQ(calls[i].Float, expected[i].f) << expected[i].method;
  }
}

// The program parameter is appended after the processor's own three, which puts it at index 3.
// Four programs make three steps between them.
TEST(ComponentController, ParameterInfoIncludesTheProgramParameter) {
  rig r;
  EXPECT_EQ(r.comp->GetParameterCount(), 4);
  auto info = r.comp->GetParameterInfo(3);
  ASSERT_FALSE(info.err);
  EXPECT_EQ(info.value.ID, kProgram);
  EXPECT_EQ(info.value.Title, "Program");
  EXPECT_EQ(info.value.StepCount, 3);
  EXPECT_EQ(info.value.Flags, 0x8009);
  EXPECT_EQ(info.value.DefaultValue, 0);
  // Index 4 is one past the last parameter.
  for (int32_t bad : {4, -1}) EXPECT_EQ(vst3::KindOf(r.comp->GetParameterInfo(bad).err), -2);
  // Program k of the four sits at k / 3, so 2/3 is index 2, the third name in the list.
  EXPECT_EQ(r.comp->GetParamStringByValue(kProgram, 2.0 / 3).value, "Heavy");
  EXPECT_EQ(r.comp->GetParamStringByValue(kSteps, 0.2).value, "4");
  EXPECT_EQ(r.comp->GetParamStringByValue(kMode, 1).value, "On");
  // Text input is accepted in lower case although the display text is "On".
  EXPECT_EQ(r.comp->GetParamValueByString(kMode, "on").value, 1);
  EXPECT_TRUE(r.comp->GetParamValueByString(kGain, "abc").err.Is(param::ErrSyntax));
  EXPECT_EQ(vst3::KindOf(r.comp->GetParamStringByValue(77, 0.5).err), -2);
  EXPECT_EQ(vst3::KindOf(r.comp->GetParamValueByString(77, "1").err), -2);
  // An unknown ID is not an error for the plain conversions: the value passes through unchanged in
  // both directions. Reading such a parameter gives 0, while the text conversions above do report
  // an error.
  EXPECT_EQ(r.comp->NormalizedParamToPlain(77, 0.3), 0.3);
  EXPECT_EQ(r.comp->PlainParamToNormalized(77, 0.3), 0.3);
  EXPECT_EQ(r.comp->NormalizedParamToPlain(kSteps, 0.5), 9);
  EXPECT_EQ(r.comp->GetParamNormalized(77), 0);
}

// A finite value out of range is clamped, here 1.7 to 1. NaN and the infinities are dropped with a
// success result, so -INFINITY does not become 0 and the parameter stays at 1.
TEST(ComponentController, SetParamNormalizedClampsIgnoresNonFiniteAndNotifies) {
  rig r;
  EXPECT_FALSE(r.comp->SetParamNormalized(kGain, 1.7));
  EXPECT_EQ(r.comp->GetParamNormalized(kGain), 1);
  EXPECT_FALSE(r.comp->SetParamNormalized(kGain, std::nan("")));
  EXPECT_FALSE(r.comp->SetParamNormalized(kGain, -INFINITY));
  EXPECT_EQ(r.comp->GetParamNormalized(kGain), 1);
  EXPECT_EQ(vst3::KindOf(r.comp->SetParamNormalized(77, 0.5)), -2);
  using call = std::pair<uint32_t, double>;
  // The processor hears of the one edit that took effect, with the clamped value. The dropped
  // values and the unknown ID do not reach it.
  EXPECT_EQ(r.proc->controllerCalls, (std::vector<call>{{kGain, 1.0}}));
}

// Each case starts from the valid list of a new processor and spoils one field. With four names
// the default index may be 0 to 3, so 4 is the first bad one.
TEST(ComponentPrograms, InvalidListsFailCreation) {
  struct tc {
    const char* what;
    void (*spoil)(framework::FactoryProgramList&);
    const char* message;
  } cases[] = {
      {"default index at the end", [](auto& l) { l.DefaultIndex = 4; },
       "invalid factory program list: invalid argument"},
      {"negative list id", [](auto& l) { l.ID = -1; },
       "invalid factory program list: invalid argument"},
      {"empty list name", [](auto& l) { l.Name.clear(); },
       "invalid factory program list: invalid argument"},
      {"empty second name", [](auto& l) { l.Names[1].clear(); },
       "empty name for factory program 1: invalid argument"},
      {"parameter id taken", [](auto& l) { l.ParameterID = kGain; },
       "register factory program parameter: parameter ID already registered: 0"},
  };
  for (const tc& c : cases) {
    auto p = std::make_unique<fwtest::programProcessor>(false);
    // The list has to be spoiled before the move below, which gives the processor away.
    c.spoil(p->list);
    auto made = framework::newComponent(std::move(p));
    EXPECT_EQ(made.err.Message(), c.message) << c.what;
    // A failed creation hands out no component next to the error.
    EXPECT_EQ(made.value, nullptr);
  }
  EXPECT_TRUE(framework::newComponent(nullptr).err);
}

TEST(ComponentPrograms, ProgramListView) {
  rig r;
  const framework::ProgramListView* view = r.comp->programList();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->ID, 1);
  EXPECT_EQ(view->Name, "Factory");
  EXPECT_EQ(view->Names, (std::vector<std::string>{"Init", "Light", "Heavy", "Max"}));
  // A processor without factory programs has no list, and the view is then null.
  rig<fwtest::testProcessor> plain;
  EXPECT_EQ(plain.comp->programList(), nullptr);
}

// With processing off no block will come to pick the selection up, so the calling thread applies
// it before SetParamNormalized returns. The processor is called first and the program parameter
// changes after that, which is why it still reads 0 inside the call.
TEST(ComponentPrograms, SelectionWhileStoppedAppliesAtOnce) {
  rig r;
  EXPECT_FALSE(r.comp->SetParamNormalized(kProgram, 2.0 / 3));
  ASSERT_EQ(r.proc->applies.size(), 1u);
  EXPECT_EQ(r.proc->applies[0].index, 2);
  EXPECT_EQ(r.proc->applies[0].programValueBefore, 0);  // the previous program still shows
  EXPECT_EQ(r.proc->applies[0].thread, std::this_thread::get_id());
  EXPECT_EQ(r.comp->GetParamNormalized(kProgram), 2.0 / 3);
  // Set by the program itself; nobody edited the gain here.
  EXPECT_DOUBLE_EQ(r.comp->GetParamNormalized(kGain), 0.2);
  EXPECT_FALSE(r.comp->SetParamNormalized(kProgram, 2.0 / 3));  // already selected
  EXPECT_EQ(r.proc->applies.size(), 1u);
  // Unlike an ordinary parameter, which drops NaN and reports success, the program parameter
  // refuses it with an error.
  EXPECT_EQ(vst3::KindOf(r.comp->SetParamNormalized(kProgram, std::nan(""))), -2);
  EXPECT_TRUE(r.proc->controllerCalls.empty());  // selections are not controller edits
}
