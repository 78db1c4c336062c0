#include "crestline/engine/legacy_lowpass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "dsp/filter/design/lowpass_rbj.h"

namespace kestrel::crestline {
namespace {

bool same(const dsp::Coefficients& a, const dsp::Coefficients& b) {
  return a.B0 == b.B0 && a.B1 == b.B1 && a.B2 == b.B2 && a.A1 == b.A1 && a.A2 == b.A2;
}

TEST(LegacyLowPass, OrderFiveSectionsAndTheirOrder) {
  const double cutoff = 5000, fs = 44100;
  legacyLowPass f;
  f.configure(5, cutoff, fs);
  EXPECT_EQ(f.order, 5);
  const double pi = std::numbers::pi;
  EXPECT_TRUE(
      same(f.poles[0].coefficients, dsp::LowpassRBJ(cutoff, 1 / (2 * std::sin(pi / 10)), fs)));
  EXPECT_TRUE(
      same(f.poles[1].coefficients, dsp::LowpassRBJ(cutoff, 1 / (2 * std::sin(3 * pi / 10)), fs)));
  // The first-order section: a bilinear one-pole low-pass, unit gain at DC.
  const long double g = std::tan(std::numbers::pi_v<long double> * cutoff / fs);
  const dsp::Coefficients& c = f.poles[2].coefficients;
  EXPECT_NEAR(c.B0, (double)(g / (1 + g)), 1e-15);
  EXPECT_EQ(c.B1, c.B0);
  EXPECT_NEAR(c.A1, (double)((g - 1) / (1 + g)), 1e-15);
  EXPECT_EQ(c.B2, 0);
  EXPECT_EQ(c.A2, 0);

  // A sample passes section 1, then section 0, then the first-order section 2.
  dsp::Section s0 = f.poles[0], s1 = f.poles[1], s2 = f.poles[2];
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> dist(-1, 1);
  for (int i = 0; i < 300; ++i) {
    const double x = dist(rng);
    const double want = s2.ProcessFirstOrder(s0.Process(s1.Process(x)));
    ASSERT_EQ(f.sample(x), want) << "sample " << i;
  }
}

TEST(LegacyLowPass, UnitDCGainAndNoGuard) {
  legacyLowPass f;
  f.configure(5, 2000, 44100);
  double y = 0;
  for (int i = 0; i < 5000; ++i) y = f.sample(1.0);
  EXPECT_NEAR(y, 1.0, 1e-12);
  // No output guard: tiny and huge values pass (order 0 is the identity).
  legacyLowPass pass;
  pass.configure(0, 2000, 44100);
  EXPECT_EQ(pass.sample(1e-35), 1e-35);
  EXPECT_EQ(pass.sample(1e6), 1e6);
}

// The history is kept while the design stays the same and cleared as soon
// as the order or a coefficient changes.
TEST(LegacyLowPass, HistoryKeptOnlyForTheSameDesign) {
  const struct {
    const char* what;
    int order;
    double cutoff;
    bool kept;
  } cases[] = {
      {"same order and cutoff", 4, 3000, true},
      {"other cutoff", 4, 3001, false},
      {"other order", 6, 3000, false},
      {"odd order", 5, 3000, false},
  };
  for (const auto& k : cases) {
    legacyLowPass primed, fresh;
    primed.configure(4, 3000, 44100);
    for (int i = 0; i < 50; ++i) primed.sample(0.5);
    primed.configure(k.order, k.cutoff, 44100);
    fresh.configure(k.order, k.cutoff, 44100);
    EXPECT_EQ(primed.sample(0) != fresh.sample(0), k.kept) << k.what;
  }
}

TEST(LegacyLowPass, OrderStaysWithinTheSections) {
  legacyLowPass f;
  f.configure(200, 3000, 44100);
  EXPECT_EQ(f.order, 64);
  f.configure(-1, 3000, 44100);
  EXPECT_EQ(f.order, 0);
  EXPECT_EQ(f.sample(0.25), 0.25);
}

}  // namespace
}  // namespace kestrel::crestline
