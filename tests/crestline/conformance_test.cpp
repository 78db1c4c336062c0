// A host conformance battery for both classes of the built module, driven
// through its C tables as hosts drive it: the call sequences DAWs use and
// odd ones (steps repeated, skipped, reordered), state handed from the
// component to the controller, setupProcessing while active, empty blocks
// that carry parameter changes, null channel pointers, block sizes from 1 to
// 8192 that change every call and exceed the announced maximum, changes
// beyond the block, non-stereo arrangements, in-place buffers, many
// instances on several threads, and a whole session under LeakSanitizer.
// Each case checks the results the calls must give and that the output is
// finite and bit for bit what the same audio gives in 512-frame blocks
// wherever the arithmetic says it must be.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "module.h"
#include "process.h"
#include "queues.h"
#include "stream.h"
#include "vst3/abi.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define KESTREL_LSAN 1
#endif

namespace kestrel::crestline {
namespace {

using testhost::HostStream;
using testhost::Instance;
using testhost::Module;
using testhost::ParameterChanges;
using namespace vst3;

constexpr uint32_t kProgram = 9;
constexpr uint32_t kHardClip = 8;
constexpr int32_t kFrames = 512;
const char* const kClassNames[] = {"current", "legacy"};

Module& module() {
  // Never unloaded: threads of one test may still be releasing instances.
  static auto* m = new Module(testhost::CrestlineModulePath());
  return *m;
}

// A stereo test signal: noise with bursts beyond full scale, so that both
// stages clip.
std::vector<float> signal(size_t frames, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<float> v(2 * frames);
  for (size_t i = 0; i < v.size(); ++i) {
    const double u = static_cast<double>(rng()) / 4294967296.0 * 2 - 1;
    v[i] = static_cast<float>(u * ((i / 1500) % 3 == 1 ? 2.5 : 0.6));
  }
  return v;
}

// Host-owned buffers for one call (the test host's ProcessBuffers, built
// once): interleaved test audio is copied into planar channels; a case may
// bend the channel pointer tables and bus records through `process`.
struct Call : testhost::ProcessBuffers {
  explicit Call(int32_t frames, int32_t inChannels = 2, int32_t outChannels = 2)
      : ProcessBuffers(inChannels, outChannels, frames) {
    for (auto& c : out) std::fill(c.begin(), c.end(), 0.25f);
    withContext = false;
    data();
  }
  AudioBusBuffers& inBus() { return process.inputs[0]; }
  AudioBusBuffers& outBus() { return process.outputs[0]; }
  void Load(const std::vector<float>& audio, size_t frame) {
    for (size_t i = 0; i < in[0].size(); ++i) {
      for (size_t c = 0; c < in.size(); ++c) in[c][i] = audio[2 * (frame + i) + (c % 2)];
    }
  }
  bool AllFinite() const {
    for (const auto& c : out) {
      for (float v : c) {
        if (!std::isfinite(v)) return false;
      }
    }
    return true;
  }
  bool Silent() const {
    for (const auto& c : out) {
      for (float v : c) {
        if (v != 0) return false;
      }
    }
    return true;
  }
};

// The host's view of one instance.
struct Host {
  explicit Host(int32_t cls) : inst(module(), cls) {}
  Instance inst;

  tresult Initialize() { return inst.c().initialize(inst.component(), nullptr); }
  tresult Setup(int32_t maxBlock = kFrames, double rate = 44100, int32_t size = kSample32) {
    ProcessSetup s{kRealtime, size, maxBlock, rate};
    return inst.a().setupProcessing(inst.audio(), &s);
  }
  tresult Active(bool on) { return inst.c().setActive(inst.component(), on ? 1 : 0); }
  tresult Processing(bool on) { return inst.a().setProcessing(inst.audio(), on ? 1 : 0); }
  tresult Terminate() { return inst.c().terminate(inst.component()); }
  bool Start(int32_t maxBlock = kFrames, double rate = 44100) {
    return Initialize() == kResultOk && Setup(maxBlock, rate) == kResultOk &&
           Active(true) == kResultOk && Processing(true) == kResultOk;
  }
  tresult Process(Call& call) { return inst.a().process(inst.audio(), &call.process); }
  tresult SetParam(uint32_t id, double v) {
    return inst.e().setParamNormalized(inst.controller(), id, v);
  }
  double Param(uint32_t id) { return inst.e().getParamNormalized(inst.controller(), id); }
  std::vector<uint8_t> State() {
    HostStream s;
    EXPECT_EQ(inst.c().getState(inst.component(), s.stream()), kResultOk);
    return s.data;
  }

  // Renders `audio` in blocks whose sizes come from `sizes` (cycled),
  // appending the interleaved output; `each` may bend every call.
  std::vector<float> Render(const std::vector<float>& audio, const std::vector<int32_t>& sizes,
                            const std::function<void(Call&, size_t)>& each = {}) {
    std::vector<float> result;
    const size_t frames = audio.size() / 2;
    size_t done = 0;
    for (size_t k = 0; done < frames; ++k) {
      const auto n = static_cast<int32_t>(
          std::min<size_t>(static_cast<size_t>(sizes[k % sizes.size()]), frames - done));
      Call call(n);
      call.Load(audio, done);
      if (each) each(call, done);
      EXPECT_EQ(Process(call), kResultOk);
      EXPECT_TRUE(call.AllFinite());
      // Through the host's table: a case may point it at other buffers.
      float* const* out = call.outBus().channelBuffers32;
      for (int32_t i = 0; i < n; ++i) {
        result.push_back(out[0][i]);
        result.push_back(out[1][i]);
      }
      done += static_cast<size_t>(n);
    }
    return result;
  }
};

// Bit-for-bit equality with the index of the first difference.
::testing::AssertionResult sameBits(const std::vector<float>& got, const std::vector<float>& want) {
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << "lengths " << got.size() << " and " << want.size();
  }
  for (size_t i = 0; i < got.size(); ++i) {
    if (std::memcmp(&got[i], &want[i], sizeof(float)) != 0) {
      return ::testing::AssertionFailure()
             << "frame " << i / 2 << " channel " << i % 2 << ": " << got[i] << " vs " << want[i];
    }
  }
  return ::testing::AssertionSuccess();
}

// What a fresh instance started the usual way gives in 512-frame blocks.
std::vector<float> reference(int32_t cls, const std::vector<float>& audio,
                             const std::function<void(Host&)>& prepare = {}) {
  Host h(cls);
  EXPECT_TRUE(h.Start());
  if (prepare) prepare(h);
  return h.Render(audio, {kFrames});
}

class Battery : public ::testing::TestWithParam<int32_t> {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(module().ok()) << module().error(); }
  int32_t cls() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Classes, Battery, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Current" : "Legacy"; });

// A host late with setProcessing(true) plays what it gets back: before
// processing starts (and before setup or activation) every call writes
// silence and sets the silence flags.
TEST_P(Battery, OutputIsSilenceUntilProcessingStarts) {
  const struct {
    const char* what;
    std::function<void(Host&)> steps;
  } states[] = {
      {"fresh instance", [](Host&) {}},
      {"initialized", [](Host& h) { h.Initialize(); }},
      {"set up", [](Host& h) { h.Initialize(), h.Setup(); }},
      {"active", [](Host& h) { h.Initialize(), h.Setup(), h.Active(true); }},
      {"processing on without setup", [](Host& h) { h.Initialize(), h.Processing(true); }},
      {"processing stopped", [](Host& h) { h.Start(), h.Processing(false); }},
  };
  const std::vector<float> audio = signal(256, 3);
  for (const auto& s : states) {
    Host h(cls());
    s.steps(h);
    Call call(256);
    call.Load(audio, 0);
    call.outBus().silenceFlags = 0;
    ASSERT_EQ(h.Process(call), kResultOk) << s.what;
    EXPECT_TRUE(call.Silent()) << s.what;
    EXPECT_EQ(call.outBus().silenceFlags, 3u) << s.what;
  }
}

// Only 32-bit processing exists: the 64-bit setup is refused up front and
// leaves the previous setup working.
TEST_P(Battery, SixtyFourBitSetupIsRefused) {
  const std::vector<float> audio = signal(3000, 4);
  Host h(cls());
  ASSERT_EQ(h.Initialize(), kResultOk);
  EXPECT_EQ(h.inst.a().canProcessSampleSize(h.inst.audio(), kSample64), kResultFalse);
  EXPECT_EQ(h.inst.a().canProcessSampleSize(h.inst.audio(), kSample32), kResultOk);
  ASSERT_EQ(h.Setup(kFrames, 44100), kResultOk);
  EXPECT_EQ(h.Setup(kFrames, 96000, kSample64), kResultFalse);
  ASSERT_EQ(h.Active(true), kResultOk);
  ASSERT_EQ(h.Processing(true), kResultOk);
  EXPECT_TRUE(sameBits(h.Render(audio, {kFrames}), reference(cls(), audio)));
}

// Lifecycle orders: each call gives its result and the audio that follows is
// what the usual order gives (or silence where nothing is set up).
TEST_P(Battery, CallSequences) {
  enum Step { Init, Setup, Act, Deact, ProcOn, ProcOff, Term };
  const struct {
    const char* what;
    std::vector<Step> steps;
    bool audible;
  } sequences[] = {
      {"usual", {Init, Setup, Act, ProcOn}, true},
      {"every step twice", {Init, Init, Setup, Setup, Act, Act, ProcOn, ProcOn}, true},
      {"stopped and started again",
       {Init, Setup, Act, ProcOn, ProcOff, Deact, Setup, Act, ProcOn},
       true},
      {"no setActive", {Init, Setup, ProcOn}, true},
      {"no initialize", {Setup, Act, ProcOn}, true},
      {"setup after activation", {Init, Act, Setup, ProcOn}, true},
      {"processing before activation", {Init, Setup, ProcOn, Act}, true},
      {"deactivated while processing", {Init, Setup, Act, ProcOn, Deact}, true},
      {"terminated, then used", {Init, Setup, Act, ProcOn, Term}, true},
      {"no setupProcessing", {Init, Act, ProcOn}, false},
      {"processing never on", {Init, Setup, Act}, false},
  };
  const std::vector<float> audio = signal(4000, 5);
  const std::vector<float> want = reference(cls(), audio);
  const std::vector<float> silence(audio.size(), 0.0f);
  for (const auto& s : sequences) {
    Host h(cls());
    for (Step step : s.steps) {
      tresult r = kResultOk;
      switch (step) {
        case Init:
          r = h.Initialize();
          break;
        case Setup:
          r = h.Setup();
          break;
        case Act:
          r = h.Active(true);
          break;
        case Deact:
          r = h.Active(false);
          break;
        case ProcOn:
          r = h.Processing(true);
          break;
        case ProcOff:
          r = h.Processing(false);
          break;
        case Term:
          r = h.Terminate();
          break;
      }
      EXPECT_EQ(r, kResultOk) << s.what << ", step " << int(step);
    }
    EXPECT_TRUE(sameBits(h.Render(audio, {kFrames}), s.audible ? want : silence)) << s.what;
  }
}

// setupProcessing again while active and processing starts the effect
// afresh at the new settings: the rest of the audio is what a fresh instance
// gives for it.
TEST_P(Battery, SetupWhileActiveStartsAfresh) {
  const std::vector<float> audio = signal(6 * kFrames, 6);
  const std::vector<float> rest(audio.begin() + 2 * 3 * kFrames, audio.end());
  Host h(cls());
  ASSERT_TRUE(h.Start());
  const std::vector<float> first(audio.begin(), audio.begin() + 2 * 3 * kFrames);
  h.Render(first, {kFrames});
  ASSERT_EQ(h.Setup(kFrames, 44100), kResultOk);
  EXPECT_TRUE(sameBits(h.Render(rest, {kFrames}), reference(cls(), rest)));
}

// Block sizes from 1 to 8192, sizes that change every call, and blocks
// longer than the announced maximum give the 512-frame output exactly.
TEST_P(Battery, EveryBlockSizeGivesTheSameAudio) {
  const std::vector<float> audio = signal(40000, 7);
  for (uint32_t program : {0u, 5u}) {
    auto select = [&](Host& h) { h.SetParam(kProgram, program / 8.0); };
    const std::vector<float> want = reference(cls(), audio, select);
    std::mt19937 rng(program);
    std::vector<int32_t> changing(200);
    for (int32_t& n : changing) n = 1 + static_cast<int32_t>(rng() % 700);
    const struct {
      const char* what;
      int32_t announced;
      std::vector<int32_t> sizes;
    } cases[] = {
        {"single frames", kFrames, {1}},
        {"1..8 frames", kFrames, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"sizes around 512", kFrames, {511, 513, 512, 1, 1023}},
        {"changing every call", kFrames, changing},
        {"8192 frames", 8192, {8192}},
        {"longer than announced", 256, {300, 2048, 8192, 1}},
    };
    for (const auto& k : cases) {
      Host h(cls());
      ASSERT_TRUE(h.Start(k.announced));
      select(h);
      EXPECT_TRUE(sameBits(h.Render(audio, k.sizes), want)) << k.what << ", program " << program;
    }
  }
}

// In-place buffers (output pointers equal to the input pointers) give the
// same output; the input is read before it is overwritten.
TEST_P(Battery, InPlaceBuffers) {
  const std::vector<float> audio = signal(5000, 8);
  Host h(cls());
  ASSERT_TRUE(h.Start());
  const std::vector<float> got = h.Render(audio, {kFrames, 100}, [](Call& c, size_t) {
    c.outBus().channelBuffers32 = c.inBus().channelBuffers32;
  });
  Host plain(cls());
  ASSERT_TRUE(plain.Start());
  EXPECT_TRUE(sameBits(got, plain.Render(audio, {kFrames, 100})));
}

// A change at or beyond the block's end applies after the block: the same as
// the change at offset 0 of the next block.
TEST_P(Battery, ChangesBeyondTheBlockApplyToTheNextOne) {
  const std::vector<float> audio = signal(4 * kFrames, 9);
  ParameterChanges late, early;
  late.Add(2, kFrames, 0.3).Add(kFrames + 1000, 0.5);  // stage 1 order
  late.Add(0, 2 * kFrames, 0.9);                       // input gain
  early.Add(2, 0, 0.5);
  early.Add(0, 0, 0.9);
  auto run = [&](ParameterChanges& atBlock1, ParameterChanges* atBlock2) {
    Host h(cls());
    EXPECT_TRUE(h.Start());
    return h.Render(audio, {kFrames}, [&](Call& c, size_t frame) {
      if (frame == kFrames) c.process.inputParameterChanges = atBlock1.changes();
      if (frame == 2 * kFrames && atBlock2) c.process.inputParameterChanges = atBlock2->changes();
    });
  };
  ParameterChanges none;
  EXPECT_TRUE(sameBits(run(late, nullptr), run(none, &early)));
}

// Parameter changes in a block of 0 samples with no buffers at all apply.
TEST_P(Battery, EmptyBlockWithNullBuffersAppliesItsChanges) {
  Host h(cls());
  ASSERT_TRUE(h.Start());
  ParameterChanges pc;
  pc.Add(0, 0, 0.8);
  pc.Add(kHardClip, 0, 1.0);
  pc.Add(3, 5, 0.25);  // an offset beyond the empty block
  ProcessData data{};
  data.processMode = kRealtime;
  data.symbolicSampleSize = kSample32;
  data.numSamples = 0;
  data.inputParameterChanges = pc.changes();
  ASSERT_EQ(h.inst.a().process(h.inst.audio(), &data), kResultOk);
  EXPECT_EQ(h.Param(0), 0.8);
  EXPECT_EQ(h.Param(kHardClip), 1.0);
  EXPECT_EQ(h.Param(3), 0.25);
  // A program change in an empty block applies too.
  ParameterChanges program;
  program.Add(kProgram, 0, 1 / 8.0);  // "Bypass"
  data.inputParameterChanges = program.changes();
  ASSERT_EQ(h.inst.a().process(h.inst.audio(), &data), kResultOk);
  EXPECT_EQ(h.Param(kProgram), 1 / 8.0);
  EXPECT_EQ(h.Param(2), 0.0);  // Bypass: stage 1 order 0
}

// Null channel pointers and channel counts the buses do not have: the call
// succeeds, nothing is read or written through a null pointer, and the
// host hears silence on every channel it gave.
TEST_P(Battery, NullChannelPointersAndOtherArrangements) {
  Host h(cls());
  ASSERT_TRUE(h.Start());
  const std::vector<float> audio = signal(kFrames, 10);
  const struct {
    const char* what;
    int32_t inChannels, outChannels;
    std::function<void(Call&)> bend;
  } cases[] = {
      {"null output channel", 2, 2, [](Call& c) { c.outBus().channelBuffers32[1] = nullptr; }},
      {"null input channel", 2, 2, [](Call& c) { c.inBus().channelBuffers32[0] = nullptr; }},
      {"null input table", 2, 2, [](Call& c) { c.inBus().channelBuffers32 = nullptr; }},
      {"no input bus", 2, 2, [](Call& c) { c.process.numInputs = 0, c.process.inputs = nullptr; }},
      {"mono in, mono out", 1, 1, {}},
      {"mono in, stereo out", 1, 2, {}},
      {"three channels each", 3, 3, {}},
  };
  for (const auto& k : cases) {
    Call call(kFrames, k.inChannels, k.outChannels);
    call.Load(audio, 0);
    if (k.bend) k.bend(call);
    ASSERT_EQ(h.Process(call), kResultOk) << k.what;
    for (size_t c = 0; c < call.out.size(); ++c) {
      if (call.outBus().channelBuffers32[c] == nullptr) continue;
      for (float v : call.out[c]) ASSERT_EQ(v, 0.0f) << k.what << ", channel " << c;
    }
  }
  // Non-stereo arrangements are refused; the stereo one is accepted.
  SpeakerArrangement mono = 1, stereo = 3;
  EXPECT_EQ(h.inst.a().setBusArrangements(h.inst.audio(), &mono, 1, &mono, 1), kResultFalse);
  EXPECT_EQ(h.inst.a().setBusArrangements(h.inst.audio(), &stereo, 1, &mono, 1), kResultFalse);
  EXPECT_EQ(h.inst.a().setBusArrangements(h.inst.audio(), &stereo, 1, &stereo, 1), kResultOk);
}

// getBusArrangement of the real component: stereo for its buses, and
// kResultFalse (not an argument error) for a bus it does not have.
TEST_P(Battery, BusArrangementResults) {
  Host h(cls());
  ASSERT_EQ(h.Initialize(), kResultOk);
  for (int32_t dir : {kInput, kOutput}) {
    SpeakerArrangement a = 0;
    EXPECT_EQ(h.inst.a().getBusArrangement(h.inst.audio(), dir, 0, &a), kResultOk);
    EXPECT_EQ(a, 3u);
    for (int32_t index : {1, -1, 1000}) {
      a = 77;
      EXPECT_EQ(h.inst.a().getBusArrangement(h.inst.audio(), dir, index, &a), kResultFalse)
          << "direction " << dir << ", bus " << index;
    }
  }
}

// The component's state given to the controller as well (as hosts do on
// load) leaves both sides with the state's values and sound.
TEST_P(Battery, ComponentStateThenControllerState) {
  Host source(cls());
  ASSERT_TRUE(source.Start());
  source.SetParam(kProgram, 7 / 8.0);  // processing on: taken by the next block
  const std::vector<float> audio = signal(3000, 11);
  source.Render(std::vector<float>(2 * 16, 0.0f), {16});
  for (uint32_t id = 0; id < 9; ++id) source.SetParam(id, (id + 1) / 11.0);
  const std::vector<uint8_t> bytes = source.State();

  Host h(cls());
  ASSERT_TRUE(h.Start());
  HostStream forComponent(bytes), forController(bytes);
  ASSERT_EQ(h.inst.c().setState(h.inst.component(), forComponent.stream()), kResultOk);
  ASSERT_EQ(h.inst.e().setComponentState(h.inst.controller(), forController.stream()), kResultOk);
  for (uint32_t id = 0; id <= kProgram; ++id) EXPECT_EQ(h.Param(id), source.Param(id)) << id;
  EXPECT_EQ(h.State(), bytes);
  Host once(cls());
  ASSERT_TRUE(once.Start());
  HostStream only(bytes);
  ASSERT_EQ(once.inst.c().setState(once.inst.component(), only.stream()), kResultOk);
  EXPECT_TRUE(sameBits(h.Render(audio, {kFrames}), once.Render(audio, {kFrames})));
}

// A state stream that cannot tell or seek and returns 100 bytes per read
// is read whole; a stream that takes 100 bytes per write gets all of it.
TEST_P(Battery, ShortReadsAndShortWrites) {
  Host source(cls());
  ASSERT_TRUE(source.Start());
  for (uint32_t id = 0; id < 9; ++id) source.SetParam(id, (id + 2) / 13.0);
  const std::vector<uint8_t> bytes = source.State();
  ASSERT_EQ(bytes.size(), 798u);

  HostStream trickle;
  trickle.maxWrite = 100;
  ASSERT_EQ(source.inst.c().getState(source.inst.component(), trickle.stream()), kResultOk);
  EXPECT_EQ(trickle.data, bytes);

  for (bool controller : {false, true}) {
    Host h(cls());
    ASSERT_TRUE(h.Start());
    HostStream in(bytes);
    in.tellResult = kNotImplemented;
    in.seekResult = kNotImplemented;
    in.maxRead = 100;
    const tresult r = controller ? h.inst.e().setComponentState(h.inst.controller(), in.stream())
                                 : h.inst.c().setState(h.inst.component(), in.stream());
    ASSERT_EQ(r, kResultOk) << (controller ? "controller" : "component");
    for (uint32_t id = 0; id < 9; ++id) EXPECT_EQ(h.Param(id), source.Param(id)) << id;
  }
}

// Filter automation from the host's queues cannot blast: Stage 2 Filter
// Order to normalised 0.13 in block 1 and its Transition Bandwidth to 0.01
// in block 10 (the legacy class peaked at 7.1), then random filter moves.
TEST_P(Battery, FilterAutomationStaysBounded) {
  Host h(cls());
  ASSERT_TRUE(h.Start(kFrames, 44100));
  std::mt19937 rng(21);
  float peak = 0;
  for (int b = 0; b < 200; ++b) {
    Call call(kFrames);
    for (auto& c : call.in) {
      for (float& x : c) x = static_cast<float>(2.4 * (double(rng()) / 4294967296.0) - 1.2);
    }
    ParameterChanges pc;
    if (b == 1) pc.Add(5, 0, 0.13);
    if (b == 10) pc.Add(6, 0, 0.01);
    if (b > 20 && b % 3 == 0) pc.Add(1 + rng() % 6, int32_t(rng() % kFrames), rng() / 4294967296.0);
    call.process.inputParameterChanges = pc.changes();
    ASSERT_EQ(h.Process(call), kResultOk);
    for (const auto& c : call.out) {
      for (float v : c) peak = std::max(peak, std::fabs(v));
    }
  }
  EXPECT_LT(peak, 3.3f);
}

// Right after activation, at random settings, no subnormal sample reaches
// the host (the legacy class wrote them in about a third of such settings).
TEST_P(Battery, NoSubnormalOutputAfterActivation) {
  std::mt19937 rng(22);
  int subnormal = 0;
  for (int s = 0; s < 40; ++s) {
    Host h(cls());
    ASSERT_TRUE(h.Start(kFrames, 44100));
    ParameterChanges pc;
    for (uint32_t id = 0; id < 9; ++id) pc.Add(id, 0, rng() / 4294967296.0);
    for (int b = 0; b < 10; ++b) {
      Call call(64);
      for (auto& c : call.in) {
        for (float& x : c) x = static_cast<float>(2 * (double(rng()) / 4294967296.0) - 1);
      }
      if (b == 0) call.process.inputParameterChanges = pc.changes();
      ASSERT_EQ(h.Process(call), kResultOk);
      for (const auto& c : call.out) {
        for (float v : c) subnormal += std::fpclassify(v) == FP_SUBNORMAL;
      }
    }
  }
  EXPECT_EQ(subnormal, 0);
}

// Every control's edit is kept by its program: leaving a program and coming
// back brings all nine values back, Hard Clip (the last one) included.
TEST_P(Battery, ProgramMemoryKeepsEveryControl) {
  Host h(cls());
  ASSERT_EQ(h.Initialize(), kResultOk);  // processing off: selections apply at once
  ASSERT_EQ(h.SetParam(kProgram, 3 / 8.0), kResultOk);
  std::vector<double> edited;
  for (uint32_t id = 0; id < 9; ++id) {
    ASSERT_EQ(h.SetParam(id, id == kHardClip ? 1.0 : (id + 3) / 17.0), kResultOk);
    edited.push_back(h.Param(id));
  }
  ASSERT_EQ(h.SetParam(kProgram, 6 / 8.0), kResultOk);
  EXPECT_EQ(h.Param(kHardClip), 0.0);  // every factory program stores Hard Clip off
  ASSERT_EQ(h.SetParam(kProgram, 3 / 8.0), kResultOk);
  for (uint32_t id = 0; id < 9; ++id) EXPECT_EQ(h.Param(id), edited[id]) << "control " << id;
}

// 64 instances of both classes made, run and released on 8 threads at once,
// each giving the output a lone instance gives.
TEST(BatteryThreads, ManyInstancesOnSeveralThreads) {
  ASSERT_TRUE(module().ok());
  const std::vector<float> audio = signal(3 * kFrames, 12);
  const std::vector<float> want[2] = {reference(0, audio), reference(1, audio)};
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < 8; ++k) {
        const int32_t cls = (t + k) % 2;
        auto h = std::make_unique<Host>(cls);
        if (!h->Start()) continue;
        if (sameBits(h->Render(audio, {kFrames}), want[cls])) ++good;
        h->Processing(false);
        h->Active(false);
        h->Terminate();
        h.reset();  // the final release
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(good.load(), 64);
}

// One instance of each class with an audio thread that processes without a
// break while other threads edit parameters, select programs, save and load
// state on the component and the controller, set processing up again and
// activate and deactivate: every call gives its result and the output stays
// finite. The ThreadSanitizer build runs this to find races.
TEST(BatteryThreads, EveryHostCallNextToTheAudioThread) {
  ASSERT_TRUE(module().ok());
  for (int32_t cls : {0, 1}) {
    Host h(cls);
    ASSERT_TRUE(h.Start());
    const std::vector<uint8_t> bytes = h.State();
    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocks{0}, bad{0};
    std::thread audio([&] {
      const std::vector<float> audio = signal(kFrames, 14);
      ParameterChanges pc;
      pc.Add(0, 3, 0.4).Add(300, 0.6);
      pc.Add(kProgram, 200, 7 / 8.0);
      for (int64_t k = 0; !stop.load(); ++k) {
        Call call(kFrames);
        call.Load(audio, 0);
        if (k % 4 == 0) call.process.inputParameterChanges = pc.changes();
        if (h.Process(call) != kResultOk || !call.AllFinite()) ++bad;
        ++blocks;
      }
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto running = [&](int64_t n) {
      while (blocks.load() < n && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
      }
    };
    running(1);  // the other calls are to overlap processing
    std::vector<std::thread> others;
    std::atomic<bool> go{true};
    others.emplace_back([&] {
      for (int i = 0; go.load(); ++i) {
        if (h.SetParam(static_cast<uint32_t>(i % 9), (i % 7) / 6.0) != kResultOk) ++bad;
        if (i % 50 == 0 && h.SetParam(kProgram, (i / 50 % 9) / 8.0) != kResultOk) ++bad;
      }
    });
    others.emplace_back([&] {
      for (int i = 0; go.load(); ++i) {
        HostStream in(bytes), out;
        const tresult r = i % 2 ? h.inst.c().setState(h.inst.component(), in.stream())
                                : h.inst.e().setComponentState(h.inst.controller(), in.stream());
        if (r != kResultOk) ++bad;
        if (h.inst.c().getState(h.inst.component(), out.stream()) != kResultOk) ++bad;
      }
    });
    others.emplace_back([&] {
      for (int i = 0; go.load(); ++i) {
        if (h.Setup(i % 2 ? 256 : kFrames, i % 3 ? 44100 : 48000) != kResultOk) ++bad;
        if (h.Active(i % 2 == 0) != kResultOk) ++bad;
      }
    });
    running(blocks.load() + 300);
    go.store(false);
    for (std::thread& t : others) t.join();
    stop.store(true);
    audio.join();
    EXPECT_EQ(bad.load(), 0) << kClassNames[cls];
    EXPECT_GE(blocks.load(), 300) << kClassNames[cls];
  }
}

// A whole host session (create, process with automation, state out and in,
// final release, for both classes) leaves nothing allocated.
TEST(BatterySession, LeavesNoLeaks) {
  ASSERT_TRUE(module().ok());
  for (int32_t cls : {0, 1}) {
    Host h(cls);
    ASSERT_TRUE(h.Start());
    const std::vector<float> audio = signal(4 * kFrames, 13);
    ParameterChanges pc;
    pc.Add(1, 10, 0.5).Add(100, 0.7);
    pc.Add(kProgram, 30, 4 / 8.0);
    h.Render(audio, {kFrames, 77}, [&](Call& c, size_t frame) {
      if (frame == 0) c.process.inputParameterChanges = pc.changes();
    });
    const std::vector<uint8_t> bytes = h.State();
    HostStream back(bytes);
    EXPECT_EQ(h.inst.c().setState(h.inst.component(), back.stream()), kResultOk);
    h.Processing(false);
    h.Active(false);
    h.Terminate();
    EXPECT_TRUE(h.inst.ok()) << kClassNames[cls];
  }
#ifdef KESTREL_LSAN
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

}  // namespace
}  // namespace kestrel::crestline
