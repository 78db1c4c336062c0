// The shared quantiser's rounding of stepped values against the formula it
// replaced (libm's round, halves decided on the fraction), bit for bit, in
// every rounding mode.
#include "crestline/quantize.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace kestrel::crestline {
namespace {

// Halves to even through libm: round away from zero, then halves again.
double libmHalfEven(double v) {
  const double r = std::round(v);
  if (std::fabs(v - std::trunc(v)) == 0.5) return 2 * std::round(v / 2);
  return r;
}

std::vector<double> roundingCases() {
  std::vector<double> v = {0.0,
                           -0.0,
                           0.25,
                           -0.25,
                           0.49999999999999994,
                           -0.49999999999999994,
                           0x1p51 + 0.5,
                           0x1p52 - 0.5,
                           0x1p52 - 1.5,
                           0x1p52,
                           0x1p52 + 1,
                           0x1p53 + 2,
                           DBL_MAX,
                           DBL_MIN,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::signaling_NaN(),
                           std::bit_cast<double>(uint64_t{0xFFF8000000000123})};
  // Every half-way point of the controls' step ranges and beyond, and the
  // doubles next to each.
  for (int k = -130; k <= 130; ++k) {
    const double half = k + 0.5;
    for (double x : {half, std::nextafter(half, -INFINITY), std::nextafter(half, INFINITY),
                     static_cast<double>(k)}) {
      v.push_back(x);
    }
  }
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> near(-70, 70);
  for (int i = 0; i < 20000; ++i) {
    v.push_back(near(rng));
    v.push_back(std::bit_cast<double>(rng()));  // any magnitude, NaNs included
    v.push_back(std::ldexp(std::round(near(rng) * 2) + 1, static_cast<int>(rng() % 52)) / 2);
  }
  for (size_t i = 0, n = v.size(); i < n; ++i) v.push_back(-v[i]);
  return v;
}

TEST(Quantize, RoundHalfEvenMatchesLibmInEveryRoundingMode) {
  const std::vector<double> cases = roundingCases();
  std::vector<uint64_t> want;
  for (double x : cases) want.push_back(std::bit_cast<uint64_t>(libmHalfEven(x)));
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(-3.5), -4);
  EXPECT_TRUE(std::signbit(RoundHalfEven(-0.5)));
  const int saved = std::fegetround();
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    size_t wrong = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
      const uint64_t got = std::bit_cast<uint64_t>(RoundHalfEven(cases[i]));
      if (got != want[i] && ++wrong <= 5) {
        ADD_FAILURE() << "mode " << mode << ": " << std::hexfloat << cases[i] << " gives "
                      << std::bit_cast<double>(got) << ", libm " << std::bit_cast<double>(want[i]);
      }
    }
    EXPECT_EQ(wrong, 0u) << "mode " << mode;
  }
  std::fesetround(saved);
}

}  // namespace
}  // namespace kestrel::crestline
