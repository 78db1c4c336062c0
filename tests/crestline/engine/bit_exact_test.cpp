// The stereo engine against the scalar reference chain, bit for bit: outputs
// and the three meter words after every block, for both classes, every
// factory program, the heaviest settings and random settings that move
// between blocks, over signals from silence and subnormal levels to NaN,
// infinities, full-scale square waves and values that trip the filters'
// output guard on one channel; for every instruction set the engine has
// kernels for (AVX-512, AVX2, SSE2), frame by frame and over many frames at
// once. A set the processor lacks is skipped, and the skip says so.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crestline/engine/engine_fixture.h"
#include "crestline/engine/reference_engine.h"

namespace kestrel::crestline {
namespace {

using enginetest::Controls;
using enginetest::ReferenceEngine;

enum class Signal {
  Noise,
  Soft,
  Quiet,
  Loud,
  Huge,
  NonFinite,
  Silence,
  Spikes,
  Sine,
  AnyScale,
  Square
};
constexpr int kSignals = 11;

std::vector<float> makeSignal(Signal kind, size_t n, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<float> v(n);
  const double phase = u(rng), step = 0.001 + 0.5 * std::fabs(u(rng));
  for (size_t i = 0; i < n; ++i) {
    const double r = u(rng);
    switch (kind) {
      case Signal::Noise:
        v[i] = float(r);
        break;
      case Signal::Soft:
        v[i] = float(1e-3 * r);
        break;
      case Signal::Quiet:  // around the 1e-30 guard floor, and subnormal floats
        v[i] = float((i % 2 ? 1e-20 : 1e-41) * r);
        break;
      case Signal::Loud:
        v[i] = float(100 * r);
        break;
      case Signal::Huge:
        v[i] = i % 3 ? float(1e30 * r) : std::copysign(std::numeric_limits<float>::max(), r);
        break;
      case Signal::NonFinite: {
        const float bad[] = {
            std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
            -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::quiet_NaN()};
        v[i] = i % 5 == 0 ? bad[(i / 5) % 4] : float(r);
        break;
      }
      case Signal::Silence:
        v[i] = 0;
        break;
      case Signal::Spikes:  // normal noise with rare spikes far above the guard
        v[i] = i % 97 == 13 ? float(2e6 * r) : float(0.8 * r);
        break;
      case Signal::Sine:
        v[i] = float(1.5 * std::sin(phase + step * double(i)));
        break;
      case Signal::AnyScale:
        v[i] = float(std::copysign(std::pow(10.0, 39 * std::fabs(u(rng)) - 40), r));
        break;
      case Signal::Square:  // full scale, period from 2 to about 500 frames
        v[i] = std::fmod(phase + 1 + step * double(i) * 0.1, 1.0) < 0.5 ? 1.0f : -1.0f;
        break;
    }
  }
  return v;
}

// A named setting: the nine parameters' plain values in id order.
struct SettingsCase {
  const char* what;
  std::array<double, 9> plain;
};

struct Tally {
  int blocks = 0;
  int tripsLeftOnly = 0;   // blocks where only channel 0's guard tripped
  int tripsRightOnly = 0;  // ... only channel 1's
};

// Runs one block through both and compares; returns false on a mismatch.
bool runAndCompare(Engine& engine, ReferenceEngine& ref, const Controls& c,
                   const std::vector<float>& left, const std::vector<float>& right,
                   const std::string& what, Tally& tally) {
  const auto got = enginetest::RunBlock(&engine, c, left, right);
  std::vector<float> want0(left.size()), want1(left.size());
  ref.Process(c.ptrs, left, right, want0, want1);
  ++tally.blocks;
  if (ref.trips[0] > 0 && ref.trips[1] == 0) ++tally.tripsLeftOnly;
  if (ref.trips[1] > 0 && ref.trips[0] == 0) ++tally.tripsRightOnly;
  const std::vector<float>* want[2] = {&want0, &want1};
  for (int ch = 0; ch < 2; ++ch) {
    for (size_t i = 0; i < left.size(); ++i) {
      const uint32_t g = std::bit_cast<uint32_t>(got[ch][i]);
      const uint32_t w = std::bit_cast<uint32_t>((*want[ch])[i]);
      if (g != w) {
        ADD_FAILURE() << what << ": channel " << ch << " frame " << i << " got " << got[ch][i]
                      << " (0x" << std::hex << g << "), want " << (*want[ch])[i] << " (0x" << w
                      << std::dec << ")";
        return false;
      }
    }
  }
  for (int k = 0; k < Engine::kMeters; ++k) {
    const float want = engine.legacy() ? 0.0f : ref.peaks[k];
    if (std::bit_cast<uint32_t>(engine.Meter(k)) != std::bit_cast<uint32_t>(want)) {
      ADD_FAILURE() << what << ": meter " << k << " got " << engine.Meter(k) << ", want " << want;
      return false;
    }
  }
  return true;
}

// A session: one engine and one reference from the given settings, several
// blocks of random length with an independent signal kind per channel, and
// (when moves is set) random parameter moves between blocks.
// A kernel set with a schedule: the stages run frame by frame, over many
// frames at once, or chosen by the call's length.
struct Path {
  dsp::KernelChoice kernels;
  Schedule schedule;
  const char* name;
};

// The choice that runs an instruction set's kernels.
dsp::KernelChoice choiceFor(dsp::InstructionSet set) {
  switch (set) {
    case dsp::InstructionSet::Avx512:
      return dsp::KernelChoice::Best;
    case dsp::InstructionSet::Avx2:
    case dsp::InstructionSet::Avx:
      return dsp::KernelChoice::Avx2;
    case dsp::InstructionSet::Sse2:
      break;
  }
  return dsp::KernelChoice::Baseline;
}

// Every schedule of an instruction set (SSE2 only with a fixed one: its Auto
// is the AVX sets' choice of the same kernels).
std::vector<Path> pathsOf(dsp::InstructionSet set) {
  const dsp::KernelChoice c = choiceFor(set);
  std::vector<Path> paths = {{c, Schedule::Blocks, "blocks"},
                             {c, Schedule::Frames, "frames"},
                             {c, Schedule::Overlapped, "overlapped"}};
  if (set != dsp::InstructionSet::Sse2) paths.insert(paths.begin(), {c, Schedule::Auto, "auto"});
  return paths;
}

// The tests below run once per instruction set, each skipped (with the
// reason in the output) where the processor does not have it.
class EngineBitExact : public ::testing::TestWithParam<dsp::InstructionSet> {
 protected:
  void SetUp() override {
    const dsp::InstructionSet want = GetParam();
    const dsp::InstructionSet have = dsp::InstructionSetFor(choiceFor(want));
    if (want == dsp::InstructionSet::Avx2 && have == dsp::InstructionSet::Avx) return;
    if (have != want) {
      GTEST_SKIP() << dsp::InstructionSetName(want) << " kernels not run: this processor (or "
                   << "KESTREL_MAX_ISA) gives " << dsp::InstructionSetName(have);
    }
  }
  std::vector<Path> paths() const { return pathsOf(GetParam()); }
  Path path(Schedule schedule, const char* name) const {
    return {choiceFor(GetParam()), schedule, name};
  }
};

bool session(const std::array<double, 9>& plain, double rate, bool legacy, bool moves, int blocks,
             size_t maxBlock, uint64_t seed, const std::string& what, Tally& tally,
             const Path& path, const std::vector<size_t>& lengths = {}) {
  std::mt19937_64 rng(seed);
  Controls c(plain);
  auto engine = std::make_unique<Engine>(rate, legacy, path.kernels, path.schedule);
  auto ref = std::make_unique<ReferenceEngine>(rate, legacy);
  for (int b = 0; b < blocks; ++b) {
    if (moves && b > 0) {
      const int count = int(rng() % 4);  // sometimes none
      for (int m = 0; m < count; ++m) {
        c.SetNormalized(int(rng() % 9), std::uniform_real_distribution<double>(0, 1)(rng));
      }
    }
    const size_t n = lengths.empty() ? rng() % (maxBlock + 1) : lengths[b % lengths.size()];
    const Signal l = Signal(rng() % kSignals), r = Signal(rng() % kSignals);
    const std::string where = what + (legacy ? " legacy" : " current") + " " +
                              engine->InstructionSetName() + " " + path.name + ", block " +
                              std::to_string(b) + ", signals " + std::to_string(int(l)) + "/" +
                              std::to_string(int(r));
    if (!runAndCompare(*engine, *ref, c, makeSignal(l, n, rng), makeSignal(r, n, rng), where,
                       tally)) {
      return false;
    }
  }
  return true;
}

TEST_P(EngineBitExact, EveryFactoryProgramBothClasses) {
  Tally tally;
  for (const Path& kernels : paths()) {
    for (bool legacy : {false, true}) {
      for (int p = 0; p < kProgramCount; ++p) {
        for (int moves = 0; moves <= 1; ++moves) {
          ASSERT_TRUE(session(programs[p].values, 48000, legacy, moves, 8, 700,
                              1000 + 17 * p + moves, std::string(programs[p].name), tally,
                              kernels));
        }
      }
    }
  }
  EXPECT_GT(tally.tripsLeftOnly, 0);
  EXPECT_GT(tally.tripsRightOnly, 0);
}

TEST_P(EngineBitExact, HeaviestAndEdgeSettings) {
  Tally tally;
  const SettingsCase cases[] = {
      {"F16/O64 x2", {0, 16, 64, 99.5, 16, 64, 99.8, 0, 0}},
      {"odd orders", {3, 3, 63, 90, 5, 1, 40, -3, 1}},
      {"pass-through at half the rate", {0, 1, 8, 100, 2, 7, 100, 0, 1}},
      {"narrowest band", {-6, 7, 12, 0, 16, 3, 0.01, 6, 0}},
      {"factor 1 filters", {6, 1, 64, 50, 1, 33, 99, 6, 1}},
      // Cascades of 9 (ending in the first-order section) and 12 sections
      // in two groups (five and four, six and six), of 24 and 23 in two
      // groups of twelve and of twelve and eleven.
      {"two groups of four to six", {0, 4, 17, 99, 3, 24, 95, 0, 1}},
      {"two groups of twelve", {0, 2, 47, 99, 5, 45, 90, 0, 0}},
  };
  for (const Path& kernels : paths()) {
    for (const auto& k : cases) {
      for (bool legacy : {false, true}) {
        for (double rate : {44100.0, 96000.0}) {
          ASSERT_TRUE(session(k.plain, rate, legacy, false, 4, 400, 77, k.what, tally, kernels));
        }
      }
    }
  }
}

// The overlapped stages: stage 1 runs up to a few frames ahead of stage 2,
// and every call must still finish exactly its own frames. Blocks of 0, 1
// and a few frames, lengths around the number of frames in flight, stages
// with unequal factors and orders (either one the faster), guard trips, and
// settings that move between the short blocks.
TEST_P(EngineBitExact, OverlappedStagesAcrossBlockBoundaries) {
  Tally tally;
  const std::vector<size_t> lengths = {1, 1, 2, 0, 3, 7, 8, 9, 1, 15, 16, 17, 5, 1, 64, 2};
  const SettingsCase cases[] = {
      {"factor 1 into factor 16", {0, 1, 5, 99.5, 16, 64, 99.8, 0, 0}},
      {"factor 16 into factor 1", {0, 16, 64, 99.5, 1, 3, 99.8, 0, 1}},
      {"factors 3 and 5, orders 1 and 2", {12, 3, 1, 80, 5, 2, 60, 0, 0}},
      {"factors 2 and 2, orders 64 and 63", {0, 2, 64, 99.9, 2, 63, 99.9, -6, 0}},
      {"factor 1 both", {24, 1, 17, 90, 1, 9, 70, 0, 1}},
  };
  for (const Path& kernels : paths()) {
    for (const auto& k : cases) {
      for (bool legacy : {false, true}) {
        for (int moves = 0; moves <= 1; ++moves) {
          ASSERT_TRUE(session(k.plain, 48000, legacy, moves, 48, 0, 900 + moves, k.what, tally,
                              kernels, lengths));
        }
      }
    }
  }
  EXPECT_GT(tally.tripsLeftOnly, 0);
  EXPECT_GT(tally.tripsRightOnly, 0);
}

// Long calls (several passes of the block schedule, whose frames are cut
// into chunks and tiles) and lengths that change every call, at the heaviest
// and the most used settings, and at orders whose cascades the long tiles
// take in groups of five ending in the first-order section (10 and 25
// sections), beside short tiles in groups of four.
TEST_P(EngineBitExact, LongAndChangingBlocks) {
  Tally tally;
  const std::vector<size_t> lengths = {4096, 1, 1500, 33, 4095, 2, 1024, 1025, 255, 257, 0, 777};
  const std::array<double, 9> settings[] = {programs[0].values,
                                            programs[5].values,
                                            {0, 16, 64, 99.5, 16, 64, 99.8, 0, 0},
                                            {2, 3, 7, 95, 16, 1, 99, 0, 1},
                                            {0, 16, 19, 99, 2, 49, 95, 0, 0}};
  for (const Path& kernels : paths()) {
    if (kernels.schedule == Schedule::Frames && kernels.kernels == dsp::KernelChoice::Baseline)
      continue;  // the slowest path; its long-call behaviour is the per-frame one
    for (const auto& plain : settings) {
      for (bool legacy : {false, true}) {
        ASSERT_TRUE(
            session(plain, 48000, legacy, true, 12, 0, 31, "long calls", tally, kernels, lengths));
      }
    }
  }
}

// Every frame kernel: stage 1 orders 0 to 8 (unrolled, histories in
// registers) and above (the loop over sections), stage 2 at order 0 or in
// the loop, odd and even orders, factors 1, 2 and 4 (stage 1 kernels of
// their own for one-frame calls), odd and 16; with one-frame calls
// (both stages frame by frame), two-frame calls (the lagged first stage with
// no step between its lead and drain) and longer ones, for both instruction
// sets and both classes.
TEST_P(EngineBitExact, EveryFrameKernel) {
  Tally tally;
  const std::vector<size_t> lengths = {1, 2, 1, 3, 17, 1, 0, 64, 2, 150, 1, 5};
  const Path frames[] = {path(Schedule::Frames, "frames")};
  const double factors[] = {1, 3, 16, 4, 2};
  for (const Path& path : frames) {
    for (int order1 = 0; order1 <= 11; ++order1) {
      for (const std::array<double, 2> stage2 : {std::array{1.0, 0.0}, std::array{3.0, 5.0}}) {
        const std::array<double, 9> plain = {
            1, factors[order1 % 5], double(order1), 97, stage2[0], stage2[1], 90, -1, 0};
        for (bool legacy : {false, true}) {
          ASSERT_TRUE(session(plain, 48000, legacy, false, 12, 0, 500 + order1,
                              "order " + std::to_string(order1), tally, path, lengths));
        }
      }
    }
  }
  EXPECT_GT(tally.tripsLeftOnly, 0);
  EXPECT_GT(tally.tripsRightOnly, 0);
}

// Cascades of up to six sections, and of seven or eight in calls of fewer
// than eight tiles of sub-samples, run the down filter a few sub-samples
// behind the up filter, in runs of at most a tile: calls shorter than the
// lag, runs that end on and around a tile, calls on both sides of the eight
// tiles (255 to 257 frames at factor 8, 130 at factor 16), factors from 1
// to 16 (the lag shorter and longer than a frame), odd and even orders,
// guard trips on one channel and settings that move between the calls.
TEST_P(EngineBitExact, ShortCascadesAtEveryCallLength) {
  Tally tally;
  const std::vector<size_t> lengths = {1,  2,  3,   0, 5,   8,   1,   17,   61,   62, 63,
                                       64, 65, 130, 1, 255, 256, 257, 2000, 4096, 7,  31};
  const SettingsCase cases[] = {
      {"Default", programs[0].values},
      {"factor 1, orders 1 and 2", {0, 1, 1, 99, 1, 2, 99, 0, 0}},
      {"factors 2 and 3, orders 8 and 5", {6, 2, 8, 99.5, 3, 5, 90, 0, 1}},
      {"factor 16, orders 7 and 8", {6, 16, 7, 99.9, 16, 8, 99.7, 0, 0}},
      {"factors 5 and 7, orders 6 and 3", {0, 5, 6, 50, 7, 3, 70, -2, 0}},
      {"Even More", programs[5].values},
      {"factors 16 and 1, orders 15 and 9", {6, 16, 15, 99.9, 1, 9, 99.7, 0, 1}},
      {"factors 3 and 5, orders 10 and 13", {0, 3, 10, 80, 5, 13, 95, -2, 0}},
      {"factors 2 and 7, orders 12 and 11", {6, 2, 12, 99, 7, 11, 60, 0, 0}},
  };
  for (const Path& kernels : paths()) {
    for (const auto& k : cases) {
      for (bool legacy : {false, true}) {
        for (int moves = 0; moves <= 1; ++moves) {
          ASSERT_TRUE(session(k.plain, 48000, legacy, moves, int(lengths.size()), 0, 500 + moves,
                              k.what, tally, kernels, lengths));
        }
      }
    }
  }
  EXPECT_GT(tally.tripsLeftOnly, 0);
  EXPECT_GT(tally.tripsRightOnly, 0);
}

// Cascades of more than one group run the down filter a whole run behind the
// up filter, the run's length chosen from the call's sub-samples (so runs
// need not hold whole frames, and their number changes with the call):
// factors 1 to 16, calls of one run up to many, lengths on both sides of a
// change in the number of runs (32 and 33 frames at factor 16, 128 and 129
// at factor 2), orders that end in the first-order section, guard trips on
// one channel (in the runs with one filter alone as well as in the others).
TEST_P(EngineBitExact, DeepCascadesInRunsOfEveryLength) {
  Tally tally;
  const std::vector<size_t> lengths = {6, 7,   9,   16,  17, 31,  32,  33,  47,  64,
                                       1, 100, 128, 129, 2,  200, 255, 257, 511, 40};
  const SettingsCase cases[] = {
      {"factors 16 and 13, orders 64 and 33", {0, 16, 64, 99.5, 13, 33, 99.8, 0, 0}},
      {"factors 2 and 7, orders 63 and 18", {3, 2, 63, 95, 7, 18, 90, -2, 1}},
      {"factors 1 and 5, orders 40 and 64", {6, 1, 40, 70, 5, 64, 99, 0, 0}},
      {"factors 8 and 3, orders 17 and 48", {0, 8, 17, 99.9, 3, 48, 60, 6, 1}},
  };
  for (const Path& kernels : paths()) {
    // The schedules that run the stages' blocks.
    if (kernels.schedule != Schedule::Blocks && kernels.schedule != Schedule::Auto) continue;
    for (const auto& k : cases) {
      for (bool legacy : {false, true}) {
        ASSERT_TRUE(session(k.plain, 48000, legacy, false, int(lengths.size()), 0, 700, k.what,
                            tally, kernels, lengths));
      }
    }
  }
  EXPECT_GT(tally.tripsLeftOnly, 0);
  EXPECT_GT(tally.tripsRightOnly, 0);
}

// Calls just below, at and above the lengths where the engine changes from
// the frame kernel to the blocks, with the settings moving between calls.
TEST_P(EngineBitExact, AutoAroundTheCrossovers) {
  Tally tally;
  const std::vector<size_t> lengths = {5, 6, 7, 127, 128, 129, 63, 64, 65, 511, 512, 513, 1, 24};
  const std::array<double, 9> settings[] = {
      programs[0].values, {0, 4, 8, 99.5, 1, 0, 99.5, 0, 1}, programs[5].values};
  const Path autoPath = path(Schedule::Auto, "auto");
  for (const auto& plain : settings) {
    for (bool legacy : {false, true}) {
      ASSERT_TRUE(
          session(plain, 48000, legacy, true, 11, 0, 64, "crossovers", tally, autoPath, lengths));
    }
  }
}

TEST(EngineKernels, KernelChoice) {
  EXPECT_STREQ(Engine(48000, false, dsp::KernelChoice::Baseline).KernelName(), "sse2");
  const char* best = __builtin_cpu_supports("avx") ? "avx" : "sse2";
  EXPECT_STREQ(Engine(48000, false).KernelName(), best);
}

TEST_P(EngineBitExact, RandomSettingsMovingBetweenBlocks) {
  Tally tally;
  std::mt19937_64 rng(4242);
  std::uniform_real_distribution<double> unit(0, 1);
  const double rates[] = {22050, 44100, 48000, 88200, 96000, 192000};
  for (int s = 0; s < 48; ++s) {
    std::array<double, 9> plain;
    for (int id = 0; id < 9; ++id) {
      plain[id] = controls[id].min + unit(rng) * (controls[id].max - controls[id].min);
    }
    const double rate = double(float(rates[rng() % 6]));
    const bool legacy = s % 2 != 0;
    const uint64_t seed = rng();
    for (const Path& kernels : paths()) {
      ASSERT_TRUE(session(plain, rate, legacy, true, 6, 300, seed,
                          "random settings " + std::to_string(s), tally, kernels));
    }
  }
  EXPECT_GT(tally.tripsLeftOnly + tally.tripsRightOnly, 0);
}

INSTANTIATE_TEST_SUITE_P(InstructionSets, EngineBitExact,
                         ::testing::Values(dsp::InstructionSet::Avx512, dsp::InstructionSet::Avx2,
                                           dsp::InstructionSet::Sse2),
                         [](const auto& info) { return dsp::InstructionSetName(info.param); });

}  // namespace
}  // namespace kestrel::crestline
