// The frame kernels' one-frame calls when a guard trips: the kernel gathers
// the guards' range checks of a filter and runs that filter's frame again
// when one fails. The down filter's inputs are clamped, so no signal makes
// its guard trip; here the histories are set by hand (far out of range, or
// NaN, in one channel) and the kernel must equal the stages run frame by
// frame (Stage::Run), in the outputs, the peaks and every history word.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "crestline/engine/engine_class.h"
#include "crestline/engine/frame.h"
#include "crestline/engine/frame_kernel.h"
#include "crestline/engine/stage.h"

namespace kestrel::crestline {
namespace {

struct Chain {
  bool legacy;
  std::array<Stage, 2> stages;
  alignas(16) std::array<float, 3> peaks{0.25f, 0.5f, 0.125f};
  std::array<std::atomic<uint32_t>, 3> meters{};

  Chain(int factor1, int order1, int order2, bool legacyClass = false, int factor2 = 1)
      : legacy(legacyClass), stages{Stage(legacyClass), Stage(legacyClass)} {
    stages[0].Configure(factor1, order1, 99.5, 48000);
    stages[1].Configure(factor2, order2, 99.8, 48000);
  }
  dsp::StereoSection* filter(int stage, bool down) {
    return VisitClass(legacy, [&](auto c) {
      using Class = decltype(c);
      Stage& st = stages[stage];
      return down ? Class::sections(st.downFilter<Class>()) : Class::sections(st.upFilter<Class>());
    });
  }
  // Frame x through both stages frame by frame (Stage::Run).
  __m128d run(__m128d x, __m128d& s1) {
    return VisitClass(legacy, [&](auto c) {
      using Class = decltype(c);
      s1 = stages[0].Run<Class>(x);
      return stages[1].Run<Class>(s1);
    });
  }
  // Runs the first frames with a signal so that every history word is in use.
  void warm() {
    for (int i = 0; i < 5; ++i) {
      __m128d s1;
      run(_mm_set_pd(0.3 * std::sin(i), 0.7 * std::cos(i)), s1);
    }
  }
  // The job the engine makes for these stages.
  FrameJob job() {
    FrameJob j{};
    j.inputGain = _mm_set1_pd(0.9);
    j.outputGain = _mm_set1_pd(1.1);
    j.peaks = &peaks;
    j.meters = &meters;
    for (int k = 0; k < 2; ++k) {
      Stage& st = stages[k];
      j.stages[k] = {filter(k, false), filter(k, true), st.factor(), st.order(), st.factorLanes()};
    }
    PrepareFrameLanes(j);
    return j;
  }
};

// The words of every history of both stages.
std::string histories(Chain& c) {
  std::string words;
  for (int stage = 0; stage < 2; ++stage) {
    for (bool down : {false, true}) {
      const dsp::StereoSection* s = c.filter(stage, down);
      for (int i = 0; i < (c.stages[stage].order() + 1) / 2; ++i) {
        for (const __m128d* v : {&s[i].d0, &s[i].d1}) {
          uint64_t w[2];
          std::memcpy(w, v, sizeof(w));
          words += std::to_string(w[0]) + " " + std::to_string(w[1]) + " ";
        }
      }
    }
  }
  return words;
}

// One frame through run (the kernel for kernel's stages, with job) against
// the same frame through reference's stages frame by frame: the outputs, the
// peaks, the meters and every history word.
void oneFrameAgainstStages(Chain& kernel, Chain& reference, const FrameJob& job, FrameKernel run,
                           const std::string& where) {
  const float in0 = 0.75f, in1 = -0.5f;
  float got0 = 0, got1 = 0;
  run(job, &in0, &in1, &got0, &got1, 1);

  const __m128d x = frameInput(&in0, &in1, 0, job.inputGain);
  __m128d s1;
  const __m128d s2 = reference.run(x, s1);
  updatePeaks(reference.peaks, x, s1, s2);
  float want0 = 0, want1 = 0;
  frameOutput(&want0, &want1, 0, s2, false, job.outputGain);

  EXPECT_EQ(std::bit_cast<uint32_t>(got0), std::bit_cast<uint32_t>(want0)) << where;
  EXPECT_EQ(std::bit_cast<uint32_t>(got1), std::bit_cast<uint32_t>(want1)) << where;
  EXPECT_EQ(histories(kernel), histories(reference)) << where;
  if (kernel.legacy) return;  // no meters
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(std::bit_cast<uint32_t>(kernel.peaks[k]), std::bit_cast<uint32_t>(reference.peaks[k]))
        << where;
    EXPECT_EQ(kernel.meters[k].load(), std::bit_cast<uint32_t>(reference.peaks[k])) << where;
  }
}

class FrameKernels : public ::testing::TestWithParam<dsp::InstructionSet> {};

TEST_P(FrameKernels, OneFrameCallsWhenAGuardTrips) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    int factor1, order1;  // factors 2 and 4 have kernels of their own, 3 and 1 share one
  } settings[] = {{4, 6}, {2, 1}, {3, 5}, {1, 8}};
  const struct {
    const char* what;
    bool down;
    double value;  // the last section's d0 in channel 0, the first to run on the sub-sample
  } trips[] = {
      {"up filter out of range", false, 1e7},
      {"up filter NaN", false, nan},
      {"down filter out of range", true, -1e7},
      {"down filter NaN", true, nan},
      {"no trip", true, 1e-3},
  };
  const dsp::InstructionSet set = GetParam();
  if (set > dsp::WidestInstructionSet()) {
    GTEST_SKIP() << dsp::InstructionSetName(set) << " frame kernels not run: this processor (or "
                 << "KESTREL_MAX_ISA) gives "
                 << dsp::InstructionSetName(dsp::WidestInstructionSet());
  }
  for (const auto& s : settings) {
    for (const auto& t : trips) {
      const std::string where = std::string(t.what) + ", factor " + std::to_string(s.factor1) +
                                ", order " + std::to_string(s.order1) + ", " +
                                dsp::InstructionSetName(set);
      Chain kernel(s.factor1, s.order1, 0), reference(s.factor1, s.order1, 0);
      kernel.warm();
      reference.warm();
      for (Chain* c : {&kernel, &reference}) {
        dsp::StereoSection& last = c->filter(0, t.down)[(s.order1 + 1) / 2 - 1];
        last.d0 = _mm_set_pd(_mm_cvtsd_f64(_mm_unpackhi_pd(last.d0, last.d0)), t.value);
      }

      const FrameJob job = kernel.job();
      oneFrameAgainstStages(kernel, reference, job,
                            SelectFrameKernel(false, s.order1, s.factor1, 0, set).run, where);
    }
  }
}

// One-frame calls of stages the unrolled kernels do not take (deep cascades,
// or sections in stage 2), which the AVX-512 build runs as wavefronts: one
// loop per stage for up to three registers of sections per filter, one per
// filter above; orders whose last position is the first-order section or
// that leave pads in the last register, factors from 1 to 16, a stage
// without sections, both classes; and a guard that trips in any one of the
// four filters, in either channel (the filter runs its frame again from
// memory, and a tripped up filter makes the down filter start over).
TEST_P(FrameKernels, DeepOneFrameCalls) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    int factor1, order1, factor2, order2;
  } settings[] = {
      {8, 16, 8, 16},    // "Even More": two registers, both filters in one loop
      {16, 64, 16, 64},  // the heaviest: eight registers, one loop per filter
      {1, 9, 1, 9},      // factor 1; five sections, three pads, the first-order one
      {3, 63, 5, 1},     // 32 sections ending in the first-order one; only that one
      {16, 23, 2, 12},   // three registers with a first-order section; two registers
      {5, 0, 7, 25},     // no sections in stage 1; four registers
      {2, 4, 4, 33},     // one register; five registers with three pads
      {16, 8, 1, 2},     // stage 2 at factor 1 with one section
      {11, 40, 13, 57},  // odd factors, five and eight registers
  };
  const struct {
    const char* what;
    int stage;
    bool down;
    int lane;
    double value;  // the d0 of the section that runs last, which the output adds
  } trips[] = {
      {"no trip", 0, false, 0, 1e-3},
      {"stage 1 up filter out of range", 0, false, 0, 1e7},
      {"stage 1 up filter NaN", 0, false, 1, nan},
      {"stage 1 down filter out of range", 0, true, 1, -1e7},
      {"stage 1 down filter NaN", 0, true, 0, nan},
      {"stage 2 up filter out of range", 1, false, 1, 2e6},
      {"stage 2 down filter NaN", 1, true, 0, nan},
  };
  const dsp::InstructionSet set = GetParam();
  if (set > dsp::WidestInstructionSet()) {
    GTEST_SKIP() << dsp::InstructionSetName(set) << " frame kernels not run: this processor (or "
                 << "KESTREL_MAX_ISA) gives "
                 << dsp::InstructionSetName(dsp::WidestInstructionSet());
  }
  for (bool legacy : {false, true}) {
    for (const auto& s : settings) {
      for (const auto& t : trips) {
        const int order = t.stage == 0 ? s.order1 : s.order2;
        // The legacy filters have no guard: NaN would only run through.
        if (order == 0 || (legacy && std::isnan(t.value))) continue;
        const std::string where = std::string(t.what) + ", factors " + std::to_string(s.factor1) +
                                  "/" + std::to_string(s.factor2) + ", orders " +
                                  std::to_string(s.order1) + "/" + std::to_string(s.order2) +
                                  (legacy ? ", legacy, " : ", ") + dsp::InstructionSetName(set);
        Chain kernel(s.factor1, s.order1, s.order2, legacy, s.factor2),
            reference(s.factor1, s.order1, s.order2, legacy, s.factor2);
        kernel.warm();
        reference.warm();
        const int last = order % 2 != 0 ? order / 2 : 0;
        for (Chain* c : {&kernel, &reference}) {
          dsp::StereoSection& sec = c->filter(t.stage, t.down)[last];
          double v[2];
          _mm_storeu_pd(v, sec.d0);
          v[t.lane] = t.value;
          sec.d0 = _mm_loadu_pd(v);
        }
        const FrameJob job = kernel.job();
        oneFrameAgainstStages(kernel, reference, job,
                              SelectFrameKernel(legacy, s.order1, s.factor1, s.order2, set).run,
                              where);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(InstructionSets, FrameKernels,
                         ::testing::Values(dsp::InstructionSet::Sse2, dsp::InstructionSet::Avx2,
                                           dsp::InstructionSet::Avx512),
                         [](const auto& info) { return dsp::InstructionSetName(info.param); });

}  // namespace
}  // namespace kestrel::crestline
