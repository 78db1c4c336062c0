// The built Crestline module driven through its C tables exactly as a host
// drives it: both classes, programs from the controller and from automation,
// the instance state with the program bank, and the sample-rate check.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "crestline/classes.h"
#include "crestline/tables.h"
#include "handler.h"
#include "module.h"
#include "process.h"
#include "queues.h"
#include "stream.h"
#include "vst3/abi.h"

namespace kestrel::crestline {
namespace {

using testhost::HostStream;
using testhost::Instance;
using testhost::Module;
using testhost::ParameterChanges;
using testhost::ProcessBuffers;
using namespace vst3;

constexpr uint32_t kProgram = 9;
constexpr int32_t kBlock = 512;

// Normalised value of program p on the "Program" parameter.
double programValue(int p) {
  return p / 8.0;
}

float clamp1(float x) {
  return std::max(-1.0f, std::min(1.0f, x));
}
float gainOf(double dB) {
  return static_cast<float>(std::exp(dB * 0.11512925464970228));
}

class Clipper {
 public:
  Clipper(const Module& module, int32_t classIndex) : inst(module, classIndex) {}

  Instance inst;

  bool Start(double rate = 48000) { return inst.Start(rate, kBlock); }
  tresult SetParam(uint32_t id, double v) {
    return inst.e().setParamNormalized(inst.controller(), id, v);
  }
  double Param(uint32_t id) { return inst.e().getParamNormalized(inst.controller(), id); }
  double Normalized(uint32_t id, double plain) {
    return inst.e().plainParamToNormalized(inst.controller(), id, plain);
  }
  double Plain(uint32_t id) {
    return inst.e().normalizedParamToPlain(inst.controller(), id, Param(id));
  }
  std::vector<double> AllParams() {
    std::vector<double> v;
    for (uint32_t id = 0; id <= kProgram; id++) v.push_back(Param(id));
    return v;
  }
  tresult Process(ProcessBuffers& buf, ParameterChanges* changes = nullptr) {
    buf.inputChanges = changes ? changes->changes() : nullptr;
    return inst.a().process(inst.audio(), buf.data());
  }
  std::vector<uint8_t> State() {
    HostStream s;
    EXPECT_EQ(inst.c().getState(inst.component(), s.stream()), kResultOk);
    return s.data;
  }
  tresult SetState(std::vector<uint8_t> bytes) {
    HostStream s(std::move(bytes));
    return inst.c().setState(inst.component(), s.stream());
  }
  // Selects a program from the controller; with processing on it is applied
  // by the next process call, which this runs (silently) too.
  void SelectFromController(int p) {
    ASSERT_EQ(SetParam(kProgram, programValue(p)), kResultOk);
    ProcessBuffers quiet(2, 2, 16);
    ASSERT_EQ(Process(quiet), kResultOk);
  }
};

class CrestlineModule : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module = new Module(testhost::CrestlineModulePath());
    ASSERT_TRUE(module->ok()) << module->error();
  }
  static void TearDownTestSuite() {
    delete module;
    module = nullptr;
  }
  static Module* module;
};
Module* CrestlineModule::module = nullptr;

TEST_F(CrestlineModule, RegistersBothClassesWithTheirIds) {
  PFactoryInfo info{};
  ASSERT_EQ(module->f().getFactoryInfo(module->factory(), &info), kResultOk);
  EXPECT_STREQ(info.vendor, "Tessel Audio Project");
  EXPECT_STREQ(info.url, "");
  EXPECT_STREQ(info.email, "");
  ASSERT_EQ(module->f().countClasses(module->factory()), 2);
  const char* names[] = {"Crestline", "Crestline (2008)"};
  const char* ids[] = {kClipperID, kLegacyClipperID};
  for (int i = 0; i < 2; i++) {
    PClassInfo ci{};
    ASSERT_EQ(module->f().getClassInfo(module->factory(), i, &ci), kResultOk);
    EXPECT_STREQ(ci.name, names[i]);
    EXPECT_STREQ(ci.category, "Audio Module Class");
    framework::Info id;
    id.ID = ids[i];
    const auto want = id.generateDeterministicUID();
    EXPECT_EQ(std::memcmp(ci.cid, want.data(), 16), 0) << names[i];
  }
  EXPECT_EQ(legacyClipper()->GetInfo().ID, std::string(kClipperID) + "-2008");
  auto info0 = currentClipper()->GetInfo();
  EXPECT_EQ(info0.Version, "1.0.0");
  EXPECT_EQ(info0.Category, "Fx|Distortion");
  EXPECT_EQ(info0.Vendor, "Tessel Audio Project");
  EXPECT_EQ(legacyClipper()->GetInfo().Vendor, "Tessel Audio Packages");
}

class BothClasses : public CrestlineModule, public ::testing::WithParamInterface<int32_t> {};

INSTANTIATE_TEST_SUITE_P(Classes, BothClasses, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Current" : "Legacy"; });

TEST_P(BothClasses, DefaultProgramPassesQuietSignalsAndLimitsLoudOnes) {
  Clipper clip(*module, GetParam());
  ASSERT_TRUE(clip.inst.ok());
  ASSERT_TRUE(clip.Start());
  EXPECT_EQ(clip.inst.a().getLatencySamples(clip.inst.audio()), 0u);
  EXPECT_EQ(clip.inst.a().getTailSamples(clip.inst.audio()), 0u);

  for (float amplitude : {0.25f, 4.0f}) {
    SCOPED_TRACE(amplitude);
    double inEnergy = 0, outEnergy = 0, outPeak = 0;
    for (int block = 0; block < 8; block++) {
      ProcessBuffers buf(2, 2, kBlock);
      for (int ch = 0; ch < 2; ch++) {
        for (int i = 0; i < kBlock; i++) {
          const double t = (block * kBlock + i) / 48000.0;
          buf.in[ch][i] = amplitude * float(std::sin(2 * M_PI * 220 * t + ch));
        }
      }
      ASSERT_EQ(clip.Process(buf), kResultOk);
      if (block < 2) continue;  // filters settle
      for (int ch = 0; ch < 2; ch++) {
        for (int i = 0; i < kBlock; i++) {
          ASSERT_TRUE(std::isfinite(buf.out[ch][i]));
          inEnergy += double(buf.in[ch][i]) * buf.in[ch][i];
          outEnergy += double(buf.out[ch][i]) * buf.out[ch][i];
          outPeak = std::max(outPeak, std::fabs(double(buf.out[ch][i])));
        }
      }
    }
    const double ratio = std::sqrt(outEnergy / inEnergy);
    if (amplitude < 1) {
      EXPECT_NEAR(ratio, gainOf(-0.1), 0.02);  // the Default program's -0.1 dB
    } else {
      EXPECT_GT(outPeak, 0.9);
      EXPECT_LT(outPeak, 1.3);  // clamped, plus the ripple of the last filter
    }
  }
}

TEST_P(BothClasses, BypassClampsAndHardClipWithOutputGain) {
  Clipper clip(*module, GetParam());
  ASSERT_TRUE(clip.Start());
  clip.SelectFromController(1);  // "Bypass"
  EXPECT_EQ(clip.Plain(kStage1Factor), 1);
  EXPECT_EQ(clip.Plain(kStage1Order), 0);

  ProcessBuffers buf(2, 2, kBlock);
  for (int i = 0; i < kBlock; i++) {
    buf.in[0][i] = -3.0f + 6.0f * i / (kBlock - 1);
    buf.in[1][i] = (i % 2 ? 1 : -1) * (0.01f + 0.002f * i);
  }
  ASSERT_EQ(clip.Process(buf), kResultOk);
  for (int ch = 0; ch < 2; ch++) {
    for (int i = 0; i < kBlock; i++) {
      ASSERT_EQ(buf.out[ch][i], clamp1(buf.in[ch][i])) << ch << ":" << i;
    }
  }

  // Hard Clip on and +6 dB out, as automation at the start of the block.
  ParameterChanges changes;
  changes.Add(kHardClip, 0, 1.0);
  changes.Add(kOutputGain, 0, 1.0);
  buf.FillInput(3.0f);
  ASSERT_EQ(clip.Process(buf, &changes), kResultOk);
  const float want = static_cast<float>(1.0 * double(gainOf(6)));
  EXPECT_NEAR(want, 1.9953, 1e-4);
  for (int ch = 0; ch < 2; ch++) {
    for (int i = 0; i < kBlock; i++) ASSERT_EQ(buf.out[ch][i], want) << ch << ":" << i;
  }
  EXPECT_EQ(clip.Param(kHardClip), 1.0);
}

// A step in the output tells where a program took effect: "Bypass" with
// -6 dB out (an edit) before, "True Bypass" (0 dB) after.
void expectSwitchAt(const ProcessBuffers& buf, int at) {
  for (int ch = 0; ch < 2; ch++) {
    for (int i = 0; i < buf.numSamples; i++) {
      const float want = i < at ? float(0.5 * double(gainOf(-6))) : 0.5f;
      ASSERT_EQ(buf.out[ch][i], want) << "channel " << ch << " sample " << i;
    }
  }
}

TEST_F(CrestlineModule, ProgramFromControllerAndAutomationAppliesOnce) {
  Clipper clip(*module, 0);
  ASSERT_TRUE(clip.Start());
  clip.SelectFromController(1);
  ASSERT_EQ(clip.SetParam(kOutputGain, 0.0), kResultOk);  // -6 dB edit in "Bypass"

  // The controller's selection waits for the next block; the same selection
  // in that block's queue is applied once, at the host's position.
  ASSERT_EQ(clip.SetParam(kProgram, programValue(6)), kResultOk);
  EXPECT_EQ(clip.Param(kOutputGain), 0.0);
  ParameterChanges changes;
  changes.Add(kProgram, 200, programValue(6));
  ProcessBuffers buf(2, 2, kBlock);
  buf.FillInput(0.5f);
  ASSERT_EQ(clip.Process(buf, &changes), kResultOk);
  expectSwitchAt(buf, 200);
  EXPECT_EQ(clip.Param(kProgram), programValue(6));
  EXPECT_EQ(clip.Param(kOutputGain), 0.5);

  // Nothing is left pending: the next block runs on "True Bypass" throughout.
  ProcessBuffers next(2, 2, kBlock);
  next.FillInput(0.5f);
  ASSERT_EQ(clip.Process(next), kResultOk);
  expectSwitchAt(next, 0);

  // Back to "Bypass" by automation alone: its edited -6 dB comes back at the
  // change's position, and a repeated point for the same program is no
  // second selection.
  ParameterChanges back;
  back.Add(kProgram, 100, programValue(1));
  back.Add(kProgram, 300, programValue(1));
  ProcessBuffers third(2, 2, kBlock);
  third.FillInput(0.5f);
  ASSERT_EQ(clip.Process(third, &back), kResultOk);
  for (int i = 0; i < kBlock; i++) {
    ASSERT_EQ(third.out[0][i], i < 100 ? 0.5f : float(0.5 * double(gainOf(-6)))) << i;
  }
  EXPECT_EQ(clip.Param(kOutputGain), 0.0);

  // With processing off the controller applies at once.
  clip.inst.Stop();
  ASSERT_EQ(clip.SetParam(kProgram, programValue(2)), kResultOk);
  EXPECT_EQ(clip.Plain(kStage1Factor), 2);
  EXPECT_EQ(clip.Plain(kStage1Order), 4);
  EXPECT_EQ(clip.Param(kProgram), programValue(2));
}

TEST_F(CrestlineModule, LoadingAProgramTellsTheHostToReadTheValuesAgain) {
  testhost::RecordingHandler h;  // outlives the instance that holds it
  Clipper clip(*module, 0);
  clip.inst.e().setComponentHandler(clip.inst.controller(), h.handler());
  auto restarts = [&h] {
    std::vector<uint32_t> flags;
    for (const auto& c : h.notifications()) {
      if (c.method == "restartComponent") flags.push_back(c.id);
    }
    return flags;
  };
  const std::vector<uint32_t> once{static_cast<uint32_t>(kParamValuesChanged)};

  // "Light" from the controller, processing off: told at once.
  ASSERT_EQ(clip.SetParam(kProgram, programValue(2)), kResultOk);
  EXPECT_EQ(restarts(), once);
  EXPECT_EQ(clip.Plain(kStage1Factor), 2);
  EXPECT_EQ(clip.Plain(kStage1Order), 4);

  // A state load is the host's own doing: nothing to tell.
  h.clear();
  ASSERT_EQ(clip.SetState(clip.State()), kResultOk);
  EXPECT_TRUE(restarts().empty());

  // Automation selects "True Bypass": told at the next controller call only.
  ASSERT_TRUE(clip.Start());
  ParameterChanges changes;
  changes.Add(kProgram, 100, programValue(6));
  ProcessBuffers buf(2, 2, kBlock);
  ASSERT_EQ(clip.Process(buf, &changes), kResultOk);
  EXPECT_TRUE(restarts().empty());
  EXPECT_EQ(clip.Param(kOutputGain), 0.5);
  EXPECT_EQ(restarts(), once);
  EXPECT_EQ(clip.Param(kProgram), programValue(6));
  EXPECT_EQ(restarts(), once);
}

TEST_F(CrestlineModule, StateIs798BytesAndRoundTrips) {
  Clipper a(*module, 0);
  ASSERT_TRUE(a.Start());
  const auto fresh = a.State();
  ASSERT_EQ(fresh.size(), 798u);
  EXPECT_EQ(std::memcmp(fresh.data(), "KESTRL", 6), 0);
  EXPECT_EQ(std::memcmp(fresh.data() + 146, "PB01", 4), 0);

  // Program 3 gets a 2 dB input gain, then the user moves on to program 5
  // and edits that too.
  a.SelectFromController(3);
  ASSERT_EQ(a.SetParam(kInputGain, a.Normalized(kInputGain, 2)), kResultOk);
  a.SelectFromController(5);
  ASSERT_EQ(a.SetParam(kOutputGain, a.Normalized(kOutputGain, -3)), kResultOk);
  const auto saved = a.State();
  ASSERT_EQ(saved.size(), 798u);
  EXPECT_NE(saved, fresh);

  for (int32_t cls : {0, 1}) {
    Clipper b(*module, cls);
    ASSERT_TRUE(b.Start());
    ASSERT_EQ(b.SetState(saved), kResultOk);
    EXPECT_EQ(b.State(), saved) << cls;
    EXPECT_EQ(b.AllParams(), a.AllParams()) << cls;
    EXPECT_DOUBLE_EQ(b.Plain(kOutputGain), -3);

    // The bank came along: program 3 still remembers its 2 dB.
    b.SelectFromController(3);
    EXPECT_DOUBLE_EQ(b.Plain(kInputGain), 2) << cls;
    b.SelectFromController(5);
    EXPECT_DOUBLE_EQ(b.Plain(kOutputGain), -3) << cls;
  }
}

// A host that hands mono buses to the stereo effect (against the refused
// arrangement) gets silence on every output channel, not its old buffer.
TEST_F(CrestlineModule, MonoBusesGetSilence) {
  struct shape {
    int32_t in, out;
  };
  for (shape s : {shape{1, 1}, shape{2, 1}, shape{1, 2}}) {
    Clipper a(*module, 0);
    ASSERT_TRUE(a.Start());
    ProcessBuffers buf(s.in, s.out, 64);
    buf.FillInput(0.9f);
    for (auto& ch : buf.out) ch.assign(64, 0.5f);
    ASSERT_EQ(a.Process(buf), kResultOk);
    for (const auto& ch : buf.out) {
      for (float x : ch) ASSERT_EQ(x, 0.0f) << s.in << " in, " << s.out << " out";
    }
  }
}

// Damaged project data: a state that is refused changes nothing (neither a
// parameter nor a bank slot), one that is accepted leaves every value in
// 0..1, and audio stays finite either way.
TEST_F(CrestlineModule, DamagedStatesAreRefusedWholeOrLoadSafely) {
  Clipper a(*module, 0);
  ASSERT_TRUE(a.Start());
  a.SelectFromController(7);
  ASSERT_EQ(a.SetParam(kInputGain, a.Normalized(kInputGain, 4)), kResultOk);
  a.SelectFromController(2);
  const std::vector<uint8_t> good = a.State();

  std::mt19937 rng(20261230);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  ProcessBuffers buf(2, 2, 64);
  buf.FillInput(0.9f);
  int refused = 0;
  int accepted = 0;
  for (int round = 0; round < 4000; ++round) {
    std::vector<uint8_t> bad = good;
    switch (round % 4) {
      case 0:  // a few bytes anywhere
        for (size_t k = 0, n = 1 + pick(6); k < n; ++k) bad[pick(bad.size())] = uint8_t(rng());
        break;
      case 1:  // cut short
        bad.resize(pick(bad.size()));
        break;
      case 2:  // a count or length field rewritten
        for (size_t at : {size_t{10}, size_t{138}, size_t{142}}) {
          if (pick(2) == 0) bad[at + pick(4)] = uint8_t(rng());
        }
        break;
      default:  // random bytes appended, or a value replaced by a random double
        if (pick(2) == 0) {
          bad.resize(bad.size() + 1 + pick(64), uint8_t(rng()));
        } else {
          const size_t at = 14 + 12 * pick(10) + 4;
          for (int i = 0; i < 8; ++i) bad[at + i] = uint8_t(rng());
        }
        break;
    }
    const std::vector<uint8_t> before = a.State();
    const std::vector<double> params = a.AllParams();
    if (a.SetState(bad) == kResultOk) {
      ++accepted;
      for (double v : a.AllParams()) ASSERT_TRUE(v >= 0 && v <= 1) << "round " << round;
    } else {
      ++refused;
      ASSERT_EQ(a.AllParams(), params) << "round " << round;
      ASSERT_EQ(a.State(), before) << "round " << round;
    }
    ASSERT_EQ(a.Process(buf), kResultOk);
    for (const auto& ch : buf.out) {
      for (float x : ch) ASSERT_TRUE(std::isfinite(x)) << "round " << round;
    }
    if (round % 50 == 0) {
      ASSERT_EQ(a.SetState(good), kResultOk);
    }
  }
  EXPECT_GT(refused, 1000);
  EXPECT_GT(accepted, 100);
}

std::vector<uint8_t> withBankValue(std::vector<uint8_t> state, int index, double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  for (int i = 0; i < 8; i++) state[150 + 8 * index + i] = uint8_t(bits >> (8 * i));
  return state;
}

TEST_F(CrestlineModule, BadBankBlobIsRefusedWhole) {
  Clipper donor(*module, 0);
  ASSERT_TRUE(donor.Start());
  donor.SelectFromController(4);
  ASSERT_EQ(donor.SetParam(kInputGain, 1.0), kResultOk);
  auto good = donor.State();

  Clipper target(*module, 0);
  ASSERT_TRUE(target.Start());
  target.SelectFromController(2);
  const auto before = target.State();
  const auto params = target.AllParams();

  auto prefix = good;
  prefix[149] = '2';
  // One byte more in the custom section (length field and payload).
  auto longer = good;
  longer[142] = 0x8D;  // 653
  longer.push_back(0);
  struct Case {
    const char* name;
    std::vector<uint8_t> state;
  } cases[] = {
      {"value 1.5", withBankValue(good, 80, 1.5)},
      {"negative value", withBankValue(good, 0, -1e-9)},
      {"NaN value", withBankValue(good, 40, std::nan(""))},
      {"prefix PB02", prefix},
      {"653-byte blob", longer},
  };
  for (auto& c : cases) {
    EXPECT_EQ(target.SetState(c.state), kResultFalse) << c.name;
    EXPECT_EQ(target.AllParams(), params) << c.name;
    EXPECT_EQ(target.State(), before) << c.name;
  }
  // The good one loads.
  ASSERT_EQ(target.SetState(good), kResultOk);
  EXPECT_EQ(target.AllParams(), donor.AllParams());
}

TEST_F(CrestlineModule, SetupProcessingRefusesBadRates) {
  for (double rate : {0.0, -1.0, -44100.0, std::nan(""), 1e39, double(INFINITY)}) {
    Clipper clip(*module, 0);
    ASSERT_EQ(clip.inst.c().initialize(clip.inst.component(), nullptr), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, kBlock, rate};
    EXPECT_EQ(clip.inst.a().setupProcessing(clip.inst.audio(), &setup), kResultFalse) << rate;
  }
  for (double rate : {44100.0, 192000.0, double(FLT_MAX)}) {
    Clipper clip(*module, 1);
    ASSERT_EQ(clip.inst.c().initialize(clip.inst.component(), nullptr), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, kBlock, rate};
    EXPECT_EQ(clip.inst.a().setupProcessing(clip.inst.audio(), &setup), kResultOk) << rate;
  }
}

}  // namespace
}  // namespace kestrel::crestline
