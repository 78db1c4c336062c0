/*
 * Checks the low-pass design through its coefficients and its response on the unit circle. An
 * unusable cutoff or sample rate gives the identity section, and an unusable Q falls back to
 * 0.7071.
 */
#include "dsp/filter/design/lowpass_rbj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace kestrel::dsp {
namespace {

bool isIdentity(const Coefficients& c) {
  return c.B0 == 1 && c.B1 == 0 && c.B2 == 0 && c.A1 == 0 && c.A2 == 0;
}

bool same(const Coefficients& a, const Coefficients& b) {
  return a.B0 == b.B0 && a.B1 == b.B1 && a.B2 == b.B2 && a.A1 == b.A1 && a.A2 == b.A2;
}

// |H(e^{jw})| of a section, evaluated in long double.
long double magnitude(const Coefficients& c, long double w) {
  using C = std::complex<long double>;
  // z1 is a delay of one sample and z2 of two. The denominator starts at 1 because the
  // coefficients are already normalised, with A1 and A2 carrying the signs that Section subtracts.
  const C z1 = std::exp(C(0, -w)), z2 = z1 * z1;
  const long double b0 = c.B0, b1 = c.B1, b2 = c.B2, a1 = c.A1, a2 = c.A2;
  return std::abs((b0 + b1 * z1 + b2 * z2) / (1.0L + a1 * z1 + a2 * z2));
}

TEST(LowpassRBJ, InvalidPassbandGivesIdentity) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 24000 at 48000 is exactly half the rate, so the limit itself is already invalid.
  const struct {
    double f, fs;
  } cases[] = {{25000, 48000}, {24000, 48000}, {0, 48000}, {-10, 48000}, {nan, 48000},
               {inf, 48000},   {1000, 0},      {1000, -1}, {1000, nan},  {1000, inf}};
  for (const auto& c : cases) {
    EXPECT_TRUE(isIdentity(LowpassRBJ(c.f, 0.7, c.fs))) << c.f << " at " << c.fs;
  }
}

TEST(LowpassRBJ, InvalidQFallsBackToButterworthQ) {
  const Coefficients want = LowpassRBJ(1000, 0.7071067811865476, 48000);
  for (double q : {0.0, -1.0, std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_TRUE(same(LowpassRBJ(1000, q, 48000), want)) << "q " << q;
  }
  // Shows that a valid Q does change the design, without which the matches above would mean
  // little.
  EXPECT_FALSE(same(LowpassRBJ(1000, 0.5, 48000), want));
}

TEST(LowpassRBJ, ResponseHasUnitDCZeroNyquistAndQAtCutoff) {
  for (double q : {0.5, 0.7071067811865476, 2.0}) {
    const double f = 3000, fs = 48000;
    const Coefficients c = LowpassRBJ(f, q, fs);
    EXPECT_NEAR((double)magnitude(c, 0), 1.0, 1e-14);
    EXPECT_NEAR((double)magnitude(c, std::numbers::pi_v<long double>), 0.0, 1e-14);
    // This design's gain at the cutoff equals Q, so a Q of 2 peaks at 2. Here w is pi/8.
    EXPECT_NEAR((double)magnitude(c, 2 * std::numbers::pi_v<long double> * f / fs), q, 1e-12);
  }
}

}  // namespace
}  // namespace kestrel::dsp
