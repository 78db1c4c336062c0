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

using Ops = CurrentClass;

struct Chain {
  std::array<Stage, 2> stages{Stage(false), Stage(false)};
  alignas(16) std::array<float, 3> peaks{0.25f, 0.5f, 0.125f};
  std::array<std::atomic<uint32_t>, 3> meters{};

  Chain(int factor1, int order1, int order2) {
    stages[0].Configure(factor1, order1, 99.5, 48000);
    stages[1].Configure(1, order2, 99.8, 48000);
  }
  dsp::StereoSection* filter(int stage, bool down) {
    return down ? Ops::sections(stages[stage].downFilter<CurrentClass>())
                : Ops::sections(stages[stage].upFilter<CurrentClass>());
  }
  // Runs the first frames with a signal so that every history word is in use.
  void warm() {
    for (int i = 0; i < 5; ++i) {
      const __m128d x = _mm_set_pd(0.3 * std::sin(i), 0.7 * std::cos(i));
      stages[1].Run<CurrentClass>(stages[0].Run<CurrentClass>(x));
    }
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

      FrameJob job{};
      job.inputGain = _mm_set1_pd(0.9);
      job.outputGain = _mm_set1_pd(1.1);
      job.peaks = &kernel.peaks;
      job.meters = &kernel.meters;
      for (int k = 0; k < 2; ++k) {
        Stage& st = kernel.stages[k];
        job.stages[k] = {Ops::sections(st.upFilter<CurrentClass>()),
                         Ops::sections(st.downFilter<CurrentClass>()), st.factor(),
                         Ops::order(st.upFilter<CurrentClass>()), st.factorLanes()};
      }
      const FrameKernel run = SelectFrameKernel(false, s.order1, s.factor1, 0, set).run;
      const float in0 = 0.75f, in1 = -0.5f;
      float got0 = 0, got1 = 0;
      run(job, &in0, &in1, &got0, &got1, 1);

      const __m128d x = frameInput(&in0, &in1, 0, job.inputGain);
      const __m128d s1 = reference.stages[0].Run<CurrentClass>(x);
      const __m128d s2 = reference.stages[1].Run<CurrentClass>(s1);
      updatePeaks(reference.peaks, x, s1, s2);
      float want0 = 0, want1 = 0;
      frameOutput(&want0, &want1, 0, s2, false, job.outputGain);

      EXPECT_EQ(std::bit_cast<uint32_t>(got0), std::bit_cast<uint32_t>(want0)) << where;
      EXPECT_EQ(std::bit_cast<uint32_t>(got1), std::bit_cast<uint32_t>(want1)) << where;
      EXPECT_EQ(histories(kernel), histories(reference)) << where;
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(std::bit_cast<uint32_t>(kernel.peaks[k]),
                  std::bit_cast<uint32_t>(reference.peaks[k]))
            << where;
        EXPECT_EQ(kernel.meters[k].load(), std::bit_cast<uint32_t>(reference.peaks[k])) << where;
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
