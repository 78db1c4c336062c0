// The stage structure against an independent model: for signals too small to
// be clamped a stage is linear, so the engine must equal zero-stuffing by the
// factor, two Butterworth low-passes and keeping the first sub-sample.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crestline/engine/engine_fixture.h"
#include "dsp/reference_butterworth.h"

namespace kestrel::crestline {
namespace {

using dsp::testing::ReferenceButterworth;

struct ReferenceStage {
  int factor;
  ReferenceButterworth up, down;
  ReferenceStage(int f, int order, double width, double rate)
      : factor(f),
        up(order, false, ((0.005 * width) * rate) / f, rate),
        down(order, false, ((0.005 * width) * rate) / f, rate) {}
  long double Process(long double x) {
    long double kept = 0;
    for (int phase = 0; phase < factor; ++phase) {
      const long double y = down.Process(up.Process(phase == 0 ? x * factor : 0.0L));
      if (phase == 0) kept = y;
    }
    return kept;
  }
};

TEST(Stage, SmallSignalsMatchOversampledButterworthPair) {
  const struct {
    std::array<double, 9> plain;
    double rate;
  } cases[] = {
      {{0, 4, 6, 99.5, 1, 0, 99.5, 0, 0}, 48000},    // stage 1 only
      {{0, 1, 3, 60, 2, 4, 80, 0, 0}, 44100},        // stage 2 only
      {{0, 4, 6, 99.5, 2, 3, 80, 0, 0}, 96000},      // both
      {{0, 16, 16, 99.5, 1, 1, 99.5, 0, 0}, 48000},  // high factor, first-order stage 2
      {{0, 1, 1, 99.5, 1, 1, 99.5, 0, 0}, 48000},    // first-order stages close to Nyquist
  };
  for (const auto& k : cases) {
    enginetest::Controls c(k.plain);
    Engine engine(k.rate, false);
    std::vector<float> in(400);
    for (size_t i = 0; i < in.size(); ++i) {
      in[i] = static_cast<float>(0.04 * std::sin(0.05 * i) + 0.01 * std::sin(1.3 * i));
    }
    const auto out = enginetest::RunBlock(engine, c, in);
    ReferenceStage s1(int(k.plain[1]), int(k.plain[2]), k.plain[3], k.rate);
    ReferenceStage s2(int(k.plain[4]), int(k.plain[5]), k.plain[6], k.rate);
    double worst = 0;
    for (size_t i = 0; i < in.size(); ++i) {
      const long double want = s2.Process(s1.Process(in[i]));
      worst = std::max(worst, std::fabs(out[0][i] - (double)want));
    }
    // Both paths agree far below the 32-bit rounding of the output (~4e-9 here).
    EXPECT_LT(worst, 1e-8) << "factors " << k.plain[1] << "/" << k.plain[4];
  }
}

}  // namespace
}  // namespace kestrel::crestline
