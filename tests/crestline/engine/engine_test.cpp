#include "crestline/engine/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "crestline/engine/engine_fixture.h"
#include "crestline/engine/reference_engine.h"

namespace kestrel::crestline {
namespace {

using enginetest::Controls;
using enginetest::RunBlock;

constexpr int kBypass = 1;
constexpr int kDefault = 0;

// The double clamp of the two bypassed stages, written out independently.
double clamp2(double v) {
  return 0.5 * (std::fabs(1 + v) - std::fabs(v - 1));
}

bool sameBits(float a, float b) {
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

std::vector<float> noise(size_t n, float amplitude, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-amplitude, amplitude);
  std::vector<float> v(n);
  for (float& x : v) x = dist(rng);
  return v;
}

TEST(Engine, BypassIsTheDoubleClampRoundedTo32Bits) {
  Controls c(programs[kBypass].values);
  Engine engine(48000, false);
  const std::vector<float> in = {0.5f,   -0.75f, 0.1f,    -0.123456f, 1e-3f,  3e-9f,      1e-10f,
                                 6e-17f, 5e-17f, -5e-17f, 1e-20f,     0.0f,   -0.0f,      1.0f,
                                 -1.0f,  1.5f,   -3.0f,   9999.0f,    1e-40f, 0.99999994f};
  const auto out = RunBlock(engine, c, in);
  for (size_t i = 0; i < in.size(); ++i) {
    const float want = static_cast<float>(clamp2(clamp2(in[i])));
    EXPECT_TRUE(sameBits(out[0][i], want)) << in[i] << " -> " << out[0][i] << ", want " << want;
    const float right = -0.5f * in[i];
    const float wantRight = static_cast<float>(clamp2(clamp2(right)));
    EXPECT_TRUE(sameBits(out[1][i], wantRight)) << right << " -> " << out[1][i];
  }
  // What that means for typical samples.
  EXPECT_EQ(out[0][0], 0.5f);
  EXPECT_EQ(out[0][1], -0.75f);
  EXPECT_EQ(out[0][2], 0.1f);
  EXPECT_EQ(out[0][8], 0.0f);   // below ~5.6e-17
  EXPECT_EQ(out[0][15], 1.0f);  // beyond full scale
  EXPECT_EQ(out[0][16], -1.0f);
  EXPECT_EQ(out[0][17], 1.0f);
}

TEST(Engine, HardClipWithOutputGain) {
  // Both stages at factor 1 and order 0, Hard Clip on, output +6 dB.
  Controls c({0, 1, 0, 99.5, 1, 0, 99.5, 6, 1});
  Engine engine(44100, false);
  const auto out = RunBlock(engine, c, {3.0f, -3.0f});
  // Output gain per the written steps: e^(6 × ln(10)/20) with the given
  // constant, rounded to 32 bits.
  const double neper = std::bit_cast<double>(uint64_t{0x3FBD791C5F888822});
  const float gain = static_cast<float>(std::exp(6 * neper));
  EXPECT_TRUE(sameBits(out[0][0], static_cast<float>(1.0 * static_cast<double>(gain))));
  EXPECT_TRUE(sameBits(out[0][1], -gain));
  // ... which is 10^(6/20) to 32-bit precision.
  EXPECT_NEAR(out[0][0], std::pow(10.0L, 6.0L / 20.0L), 2e-7);
}

TEST(Engine, HardClipLimitsFilterOvershoot) {
  // A high-order stage rings above full scale on a clipped square wave.
  std::vector<float> square(512);
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 32) % 2 ? -3.0f : 3.0f;
  auto peak = [&](double hard) {
    Controls c({0, 1, 0, 99.5, 1, 16, 50, 0, hard});
    Engine engine(48000, false);
    float p = 0;
    const auto out = RunBlock(engine, c, square);
    for (float y : out[0]) p = std::max(p, std::fabs(y));
    return p;
  };
  EXPECT_GT(peak(0), 1.0f);
  EXPECT_EQ(peak(1), 1.0f);
}

TEST(Engine, NonFiniteInputActsAsZero) {
  for (bool legacy : {false, true}) {
    Controls c(programs[kDefault].values);
    Engine withNaN(48000, legacy), withZero(48000, legacy);
    std::vector<float> a = noise(300, 0.9f, 3), b = a;
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (size_t i = 10, k = 0; i < a.size(); i += 37, ++k) {
      a[i] = bad[k % 3];
      b[i] = 0;
    }
    const auto x = RunBlock(&withNaN, c, a, a), y = RunBlock(&withZero, c, b, b);
    for (int ch = 0; ch < 2; ++ch) {
      ASSERT_EQ(std::memcmp(x[ch].data(), y[ch].data(), x[ch].size() * sizeof(float)), 0)
          << (legacy ? "legacy" : "current") << " channel " << ch;
    }
  }
}

TEST(Engine, RunsFromTypedSettingsAndChannelPointersAlone) {
  // "Rippler": every field of the record differs from a new engine's.
  Controls c(programs[8].values);
  const Settings s = SettingsFrom(c.ptrs);
  EXPECT_EQ(s.stages[0], (StageSettings{8, 0, static_cast<double>(99.9f)}));
  EXPECT_EQ(s.stages[1], (StageSettings{8, 16, static_cast<double>(99.7f)}));
  EXPECT_EQ(s.inputGain, 6);
  EXPECT_EQ(s.outputGain, -2);
  EXPECT_FALSE(s.hardClip);

  // No parameters and no process context: the same samples as the
  // processor's routine, block after block.
  Engine viaContext(48000, false), bare(48000, false);
  for (unsigned block = 0; block < 3; ++block) {
    const std::vector<float> left = noise(256, 2.0f, 10 + block),
                             right = noise(256, 0.5f, 20 + block);
    const auto want = RunBlock(&viaContext, c, left, right);
    std::vector<float> out0(left.size()), out1(left.size());
    bare.Process(s, left.data(), right.data(), out0.data(), out1.data(), left.size());
    EXPECT_EQ(out0, want[0]) << block;
    EXPECT_EQ(out1, want[1]) << block;
  }
  for (int k = 0; k < Engine::kMeters; ++k) EXPECT_EQ(bare.Meter(k), viaContext.Meter(k)) << k;
}

TEST(Engine, WrongChannelCountsOrNoEngineGiveSilence) {
  Controls c(programs[kDefault].values);
  Engine engine(48000, false);
  const struct {
    int inputs, outputs;
    bool withEngine;
  } cases[] = {{1, 2, true}, {2, 1, true}, {3, 2, true}, {2, 3, true}, {0, 2, true}, {2, 2, false}};
  for (const auto& k : cases) {
    std::vector<std::vector<float>> in(k.inputs, std::vector<float>(64, 0.5f));
    std::vector<std::vector<float>> out(k.outputs, std::vector<float>(64, 0.7f));
    process::Context ctx(512, 128, nullptr);
    for (auto& v : in) ctx.Input.emplace_back(v);
    for (auto& v : out) ctx.Output.emplace_back(v);
    ctx.numSamples = 64;
    ctx.hasNumSamples = true;
    ProcessAudio(k.withEngine ? &engine : nullptr, c.ptrs, c.cache, ctx);
    for (const auto& v : out) {
      for (float s : v) ASSERT_EQ(s, 0.0f) << k.inputs << " in, " << k.outputs << " out";
    }
  }
  // Nothing was processed, so nothing was metered.
  EXPECT_EQ(engine.Meter(0), 0.0f);
}

// Channels shorter than the call: the engine runs the frames all four can
// supply, bit for bit as a call of that length does, and the rest of each
// output is silence, also where an output is an input's own buffer (a host
// processing in place). A context made by hand promises no lengths.
TEST(Engine, ShortChannelsRunTheFramesAllFourSupply) {
  const struct {
    size_t inL, inR, outL, outR;
    bool inPlace;  // the left output is the left input's buffer
  } cases[] = {{40, 64, 64, 64, false},
               {64, 64, 64, 50, false},
               {64, 20, 64, 64, true},
               {64, 64, 64, 64, true}};
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> noise(-1.f, 1.f);
  std::vector<float> left(64), right(64);
  for (size_t i = 0; i < 64; ++i) {
    left[i] = noise(rng);
    right[i] = noise(rng);
  }
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.inL << "/" << k.inR << " in, " << k.outL << "/" << k.outR
                                      << " out" << (k.inPlace ? ", in place" : ""));
    const size_t outL = k.inPlace ? k.inL : k.outL;
    const size_t n = std::min({k.inL, k.inR, outL, k.outR});
    Controls refControls(programs[kDefault].values);
    Engine reference(48000, false);
    const auto want =
        RunBlock(&reference, refControls, std::vector<float>(left.begin(), left.begin() + n),
                 std::vector<float>(right.begin(), right.begin() + n));

    Controls c(programs[kDefault].values);
    Engine engine(48000, false);
    std::vector<float> inL(left.begin(), left.begin() + k.inL);
    std::vector<float> inR(right.begin(), right.begin() + k.inR);
    std::vector<float> ownL(k.outL, 0.7f), outR(k.outR, 0.7f);
    std::vector<float>& outLeft = k.inPlace ? inL : ownL;
    process::Context ctx(512, 128, nullptr);
    EXPECT_FALSE(ctx.channelsHoldNumSamples);
    ctx.Input = {process::Channel(inL), process::Channel(inR)};
    ctx.Output = {process::Channel(outLeft), process::Channel(outR)};
    ctx.numSamples = 64;
    ctx.hasNumSamples = true;
    ProcessAudio(&engine, c.ptrs, c.cache, ctx);
    for (size_t i = 0; i < n; ++i) {
      ASSERT_EQ(std::bit_cast<uint32_t>(outLeft[i]), std::bit_cast<uint32_t>(want[0][i])) << i;
      ASSERT_EQ(std::bit_cast<uint32_t>(outR[i]), std::bit_cast<uint32_t>(want[1][i])) << i;
    }
    for (size_t i = n; i < outLeft.size(); ++i) ASSERT_EQ(outLeft[i], 0.0f) << i;
    for (size_t i = n; i < outR.size(); ++i) ASSERT_EQ(outR[i], 0.0f) << i;
  }
}

TEST(Engine, MetersHoldAndDecayPeaks) {
  Controls c(programs[kBypass].values);
  Engine engine(48000, false);
  std::vector<float> two(64);
  for (size_t i = 0; i < two.size(); ++i) two[i] = i % 2 ? -2.0f : 2.0f;
  RunBlock(&engine, c, two, two);
  // The new magnitude always wins over the decayed peak.
  EXPECT_EQ(engine.Meter(0), 2.0f);
  EXPECT_EQ(engine.Meter(1), 1.0f);  // stage 1 clamps
  EXPECT_EQ(engine.Meter(2), 1.0f);
  EXPECT_EQ(engine.Meter(3), 0.0f);

  // A silent block: both channels decay the shared peaks, in 32-bit arithmetic.
  const int frames = 1000;
  RunBlock(&engine, c, std::vector<float>(frames), std::vector<float>(frames));
  float p0 = 2.0f, p1 = 1.0f;
  for (int i = 0; i < 2 * frames; ++i) {
    p0 = p0 * 0.999999f;
    p1 = p1 * 0.999999f;
  }
  EXPECT_EQ(engine.Meter(0), p0);
  EXPECT_EQ(engine.Meter(1), p1);
  EXPECT_EQ(engine.Meter(2), p1);

  // The legacy class publishes nothing.
  Engine legacy(48000, true);
  RunBlock(&legacy, c, two, two);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(legacy.Meter(k), 0.0f);
}

// Which parameter moves between two blocks, and whether the engine must then
// sound exactly like a new engine that only ever had the new settings.
struct MoveCase {
  const char* what;
  bool legacy;
  std::array<double, 9> before;
  int id;
  double to;
  bool restartsFromSilence;
};

TEST(Engine, OnlyAStageOwnMovesRestartItsFilters) {
  const std::array<double, 9> stage1 = {0, 4, 6, 99.5, 1, 0, 99.5, 0, 0};
  const std::array<double, 9> stage2 = {0, 1, 0, 99.5, 2, 5, 90, 0, 0};
  const std::array<double, 9> both = {0, 4, 6, 99.5, 2, 5, 90, 0, 0};
  const MoveCase cases[] = {
      {"input gain", false, stage1, 0, 3, false},
      {"output gain", false, stage1, 7, -2, false},
      {"hard clip", false, stage1, 8, 1, false},
      {"stage 1 factor", false, stage1, 1, 3, true},
      {"stage 1 order", false, stage1, 2, 7, true},
      {"stage 1 width", false, stage1, 3, 80, true},
      {"stage 2 factor", false, stage2, 4, 3, true},
      {"stage 2 order", false, stage2, 5, 8, true},
      {"stage 2 width", false, stage2, 6, 70, true},
      {"stage 2 width, stage 1 keeps its state", false, both, 6, 70, false},
      {"legacy stage 1 width", true, stage1, 3, 80, true},
      {"legacy stage 2 order", true, stage2, 5, 8, true},
      // Both widths put the cutoff at the legacy ceiling: the design stays.
      {"legacy width, same design", true, {0, 1, 8, 99.5, 1, 0, 99.5, 0, 0}, 3, 99.8, false},
  };
  const std::vector<float> first = noise(200, 0.8f, 11), second = noise(200, 0.8f, 12);
  for (const MoveCase& k : cases) {
    Controls c(k.before);
    Engine moved(48000, k.legacy);
    RunBlock(moved, c, first);
    c.SetPlain(k.id, k.to);
    const auto got = RunBlock(moved, c, second);

    Engine fresh(48000, k.legacy);
    const auto want = RunBlock(fresh, c, second);
    const bool equal =
        std::memcmp(got[0].data(), want[0].data(), got[0].size() * sizeof(float)) == 0 &&
        std::memcmp(got[1].data(), want[1].data(), got[1].size() * sizeof(float)) == 0;
    EXPECT_EQ(equal, k.restartsFromSilence) << k.what;
  }
}

// Stepped values map halves to the even neighbour.
TEST(Engine, SteppedHalvesRoundToEven) {
  const struct {
    const char* what;
    int id;
    double half, same, other;
  } cases[] = {
      {"factor 8.5 -> 8", 1, 0.5, 7.0 / 15, 8.0 / 15},
      {"order 6.5 -> 6", 2, 6.5 / 64, 6.0 / 64, 7.0 / 64},
      {"order 7.5 -> 8", 2, 7.5 / 64, 8.0 / 64, 7.0 / 64},
  };
  const std::vector<float> in = noise(256, 1.5f, 5);
  for (const auto& k : cases) {
    auto render = [&](double normalized) {
      Controls c(programs[kDefault].values);
      c.SetNormalized(k.id, normalized);
      Engine e(48000, false);
      return RunBlock(e, c, in)[0];
    };
    const auto half = render(k.half);
    EXPECT_EQ(half, render(k.same)) << k.what;
    EXPECT_NE(half, render(k.other)) << k.what;
  }
}

TEST(Engine, SettingsAreReadEveryBlock) {
  Controls c(programs[kBypass].values);
  Engine engine(48000, false);
  EXPECT_EQ(RunBlock(engine, c, {0.25f})[0][0], 0.25f);
  c.SetPlain(7, 6);  // +6 dB out
  const double neper = std::bit_cast<double>(uint64_t{0x3FBD791C5F888822});
  const double gain = static_cast<float>(std::exp(6 * neper));
  EXPECT_EQ(RunBlock(engine, c, {0.25f})[0][0], static_cast<float>(0.25 * gain));
}

// Right after activation the legacy class's filters decay through subnormal
// 32-bit levels in about a third of random settings. No such sample reaches
// the host, in either class, and every other sample keeps its bits (the
// reference writes the flushed zeros itself and counts them).
TEST(Engine, NoSubnormalOutputOverRandomSettings) {
  std::mt19937_64 rng(606);
  std::uniform_real_distribution<double> unit(0, 1);
  long flushed[2] = {0, 0};
  for (int s = 0; s < 60; ++s) {
    for (bool legacy : {false, true}) {
      Controls c(programs[0].values);
      for (int id = 0; id < 9; ++id) c.SetNormalized(id, unit(rng));
      Engine engine(44100, legacy);
      enginetest::ReferenceEngine ref(44100, legacy);
      for (int b = 0; b < 10; ++b) {
        std::vector<float> left(64), right(64);
        for (float& x : left) x = float(2 * unit(rng) - 1);
        for (float& x : right) x = float(2 * unit(rng) - 1);
        const auto got = RunBlock(&engine, c, left, right);
        std::vector<float> want0(64), want1(64);
        ref.Process(c.ptrs, left, right, want0, want1);
        for (int ch = 0; ch < 2; ++ch) {
          const std::vector<float>& want = ch == 0 ? want0 : want1;
          for (size_t i = 0; i < 64; ++i) {
            ASSERT_NE(std::fpclassify(got[ch][i]), FP_SUBNORMAL)
                << (legacy ? "legacy" : "current") << " setting " << s << " block " << b;
            ASSERT_TRUE(sameBits(got[ch][i], want[i]))
                << "setting " << s << " block " << b << " channel " << ch << " frame " << i;
          }
        }
      }
      flushed[legacy] += ref.flushed;
    }
  }
  EXPECT_GT(flushed[1], 0) << "no legacy setting reached subnormal levels";
}

}  // namespace
}  // namespace kestrel::crestline
