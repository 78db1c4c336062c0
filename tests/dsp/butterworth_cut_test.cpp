/*
 * Compares the scalar Butterworth filter's impulse response with an independent long double
 * reference, then pins down the behaviour around the filtering: cutoffs at half the rate, order
 * limits, the output guard and what happens to the history. Configure keeps the history when the
 * order stays the same and drops it when the order changes, while Clear also wipes the design.
 * Most of these checks are exact; only the impulse response and the DC gain have a tolerance.
 */
#include "dsp/filter/design/butterworth_cut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "reference_butterworth.h"

namespace kestrel::dsp {
namespace {

using testing::ReferenceButterworth;

// Starts from whatever history f holds, so the result is an impulse response only for a freshly
// configured filter.
std::vector<double> impulse(ButterworthCut& f, int n) {
  std::vector<double> out;
  for (int i = 0; i < n; ++i) out.push_back(f.ProcessSample64(i == 0 ? 1.0 : 0.0));
  return out;
}

struct DesignCase {
  int order;
  bool highpass;
  double cutoff, fs;
};

TEST(ButterworthCut, ImpulseResponseMatchesBilinearButterworth) {
  // Odd orders bring in the reference's single real pole. 23880 at 48000 is 0.4975 of the rate,
  // just short of the half where the design stops filtering.
  const DesignCase cases[] = {
      {4, false, 1000, 48000},   {1, false, 1000, 48000},  {2, false, 5000, 44100},
      {3, false, 5000, 44100},   {5, false, 20000, 48000}, {1, false, 23880, 48000},
      {8, false, 300, 96000},    {15, false, 7000, 48000}, {64, false, 1000, 48000},
      {64, false, 23000, 48000}, {4, true, 1000, 48000},   {7, true, 12000, 44100},
  };
  for (const DesignCase& c : cases) {
    ButterworthCut f;
    f.Configure(c.order, c.highpass, c.cutoff, c.fs);
    ReferenceButterworth ref(c.order, c.highpass, c.cutoff, c.fs);
    const std::vector<double> got = impulse(f, 600);
    double worst = 0;
    for (int i = 0; i < 600; ++i) {
      const long double want = ref.Process(i == 0 ? 1.0L : 0.0L);
      // Values the output guard flushes to zero are compared as zero.
      const double w = std::fabs((double)want) < 1e-30 ? 0.0 : (double)want;
      worst = std::max(worst, std::fabs(got[i] - w));
    }
    // Rounding grows with the number of sections.
    EXPECT_LT(worst, 1e-13 * c.order) << "order " << c.order << (c.highpass ? " high" : " low")
                                      << "-pass " << c.cutoff << "/" << c.fs;
  }
}

TEST(ButterworthCut, LowPassHasUnitDCGain) {
  for (int order : {1, 2, 4, 5, 6}) {
    ButterworthCut f;
    f.Configure(order, false, 2000, 48000);
    double y = 0;
    // 4000 samples span about 167 periods of the cutoff, long enough for the step's transient to
    // fade below the tolerance.
    for (int i = 0; i < 4000; ++i) y = f.ProcessSample64(1.0);
    EXPECT_NEAR(y, 1.0, 1e-12) << "order " << order;
  }
}

TEST(ButterworthCut, CutoffAtOrAboveHalfTheRate) {
  ButterworthCut low, high;
  low.Configure(3, false, 24000, 48000);
  high.Configure(3, true, 24000, 48000);
  // At half the rate a low-pass has nothing left to remove and becomes order 0 with gain 1, while
  // a high-pass has nothing left to let through and gives zeros.
  EXPECT_EQ(low.Order(), 0);
  EXPECT_EQ(low.Gain(), 1);
  for (double x : {0.5, -0.25, 3.0, 1e-3}) {
    EXPECT_EQ(low.ProcessSample64(x), x);
    EXPECT_EQ(high.ProcessSample64(x), 0.0);
  }
}

TEST(ButterworthCut, OrderZeroPassesWithTheOutputGuard) {
  ButterworthCut f;
  f.Configure(0, false, 1000, 48000);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Both limits are inclusive: magnitudes of 1e-30 and 10000 pass unchanged, while 9.9e-31,
  // 10000.5, NaN and the infinities come out as 0.
  const struct {
    double in, out;
  } cases[] = {{0.5, 0.5},  {-0.75, -0.75}, {1e-30, 1e-30},   {9.9e-31, 0},
               {-1e-31, 0}, {10000, 10000}, {-10000, -10000}, {10000.5, 0},
               {-2e4, 0},   {nan, 0},       {inf, 0},         {-inf, 0}};
  for (const auto& c : cases) EXPECT_EQ(f.ProcessSample64(c.in), c.out) << "input " << c.in;
}

TEST(ButterworthCut, LargeOutputClearsTheHistory) {
  ButterworthCut f, fresh;
  f.Configure(2, false, 20000, 48000);
  fresh.Configure(2, false, 20000, 48000);
  for (int i = 0; i < 10; ++i) f.ProcessSample64(0.9);
  // Without a nonzero history here, the zeros checked after the trip would prove nothing.
  ASSERT_NE(f.Pair(0).d0, 0);
  // With the cutoff this high, 1e6 still exceeds 10000 at the output, so the guard returns 0 and
  // wipes the history too.
  EXPECT_EQ(f.ProcessSample64(1e6), 0.0);
  EXPECT_EQ(f.Pair(0).d0, 0);
  EXPECT_EQ(f.Pair(0).d1, 0);
  // From here on it behaves like a filter that never saw a sample.
  for (double x : {0.3, -0.2, 0.7, 0.0, 0.0})
    EXPECT_EQ(f.ProcessSample64(x), fresh.ProcessSample64(x));
}

TEST(ButterworthCut, OrderIsClamped) {
  ButterworthCut f;
  // Orders are held to 0 to 64: 100 becomes 64 and -3 becomes 0.
  f.Configure(100, false, 1000, 48000);
  EXPECT_EQ(f.Order(), 64);
  f.Configure(-3, false, 1000, 48000);
  EXPECT_EQ(f.Order(), 0);
}

TEST(ButterworthCut, HistoryKeptForTheSameOrderClearedForAnother) {
  auto primed = [](int order) {
    ButterworthCut f;
    f.Configure(order, false, 3000, 48000);
    // Leaves a nonzero history, which travels with the filter returned by value.
    for (int i = 0; i < 20; ++i) f.ProcessSample64(0.5);
    return f;
  };
  // Same order, new cutoff: the history carries over.
  ButterworthCut same = primed(4);
  same.Configure(4, false, 6000, 48000);
  ButterworthCut fresh;
  fresh.Configure(4, false, 6000, 48000);
  // With a zero input the fresh filter has nothing to put out, so a difference can only come from
  // the kept history.
  EXPECT_NE(same.ProcessSample64(0), fresh.ProcessSample64(0));

  // Another order: starts from silence.
  ButterworthCut other = primed(4);
  other.Configure(5, false, 6000, 48000);
  ButterworthCut fresh5;
  fresh5.Configure(5, false, 6000, 48000);
  // The leading 0.0 would expose any history left over from order 4.
  for (double x : {0.0, 0.25, -0.5, 0.0})
    EXPECT_EQ(other.ProcessSample64(x), fresh5.ProcessSample64(x));
}

TEST(ButterworthCut, ClearWipesEverything) {
  ButterworthCut f;
  f.Configure(5, false, 3000, 48000);
  for (int i = 0; i < 5; ++i) f.ProcessSample64(0.5);
  f.Clear();
  EXPECT_EQ(f.Order(), 0);
  // A cleared filter is not a pass-through design, which also has order 0 but a gain of 1.
  EXPECT_EQ(f.Gain(), 0);
  // Covers all the sections, not just those an order 5 design needs.
  for (int i = 0; i < ButterworthCut::kSections; ++i) {
    const Section& s = f.Pair(i);
    EXPECT_EQ(s.d0, 0);
    EXPECT_EQ(s.d1, 0);
    EXPECT_EQ(s.coefficients.B0, 0);
    EXPECT_EQ(s.coefficients.A1, 0);
  }
}

}  // namespace
}  // namespace kestrel::dsp
