// The stereo Butterworth filter against two scalar ButterworthCut filters
// given the same calls: every output bit, across reconfigurations (history
// kept for the same order, cleared for a new one), Clear, pass-through
// designs and output-guard trips on one channel only.
#include "dsp/filter/design/butterworth_cut_stereo.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "dsp/filter/design/butterworth_cut.h"

namespace kestrel::dsp {
namespace {

bool sameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

struct Step {
  int order;
  bool highpass;
  double cutoff, fs;
  bool clearFirst;
};

// Per channel: noise of a random scale, from below the 1e-30 floor to far
// above the 10000 guard, with the odd NaN on channel 1.
double sample(std::mt19937_64& rng, int ch, int scale) {
  const double r = std::uniform_real_distribution<double>(-1, 1)(rng);
  if (ch == 1 && rng() % 211 == 0) return std::numeric_limits<double>::quiet_NaN();
  const double scales[] = {1, 1e-32, 1e-3, 3e4, 1e300};
  return r * scales[scale];
}

TEST(StereoButterworthCut, EachChannelMatchesScalarFilter) {
  const Step steps[] = {
      {4, false, 1000, 48000, false},  {4, false, 3000, 48000, false},   // same order: history kept
      {7, false, 3000, 48000, false},  {64, false, 200, 44100, false},   // new order: cleared
      {63, false, 21000, 44100, true}, {3, false, 24000, 48000, false},  // pass-through
      {5, true, 6000, 48000, false},   {3, true, 24000, 48000, false},   // silent high-pass
      {1, false, 23880, 48000, true},  {0, false, 1000, 48000, false},
      {200, false, 100, 48000, false}, {-3, true, 100, 48000, false},  // clamped orders
  };
  StereoButterworthCut stereo;
  ButterworthCut mono[2];
  std::mt19937_64 rng(31);
  int trips[2] = {0, 0};
  for (const Step& s : steps) {
    if (s.clearFirst) {
      stereo.Clear();
      for (ButterworthCut& f : mono) f.Clear();
    }
    stereo.Configure(s.order, s.highpass, s.cutoff, s.fs);
    for (ButterworthCut& f : mono) f.Configure(s.order, s.highpass, s.cutoff, s.fs);
    ASSERT_EQ(stereo.Order(), mono[0].Order());
    ASSERT_EQ(stereo.Gain(), mono[0].Gain());
    for (int i = 0; i < 2000; ++i) {
      // Scales change in runs, independently per channel.
      const int scale0 = (i / 150) % 5, scale1 = (i / 110 + 2) % 5;
      const double x[2] = {sample(rng, 0, scale0), sample(rng, 1, scale1)};
      const __m128d y = stereo.ProcessSample64(_mm_set_pd(x[1], x[0]));
      const double got[2] = {Lane0(y), Lane1(y)};
      for (int ch = 0; ch < 2; ++ch) {
        const double want = mono[ch].ProcessSample64(x[ch]);
        ASSERT_TRUE(sameBits(got[ch], want))
            << "order " << s.order << " sample " << i << " channel " << ch << ": " << got[ch]
            << " vs " << want;
        if (want == 0 && std::fabs(x[ch]) > 1e4) ++trips[ch];
      }
    }
  }
  EXPECT_GT(trips[0], 0);
  EXPECT_GT(trips[1], 0);
}

// Two filters run as a pair give what each gives alone, for equal and for
// different orders.
TEST(StereoButterworthCut, PairEqualsTwoSingleFilters) {
  for (int orderB : {9, 10}) {
    StereoButterworthCut a, b, a1, b1;
    a.Configure(9, false, 2000, 48000);
    a1.Configure(9, false, 2000, 48000);
    b.Configure(orderB, false, 7000, 48000);
    b1.Configure(orderB, false, 7000, 48000);
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-3e4, 3e4);
    for (int i = 0; i < 3000; ++i) {
      __m128d xa = _mm_set_pd(u(rng), u(rng) * 1e-4), xb = _mm_set_pd(u(rng) * 1e-4, u(rng));
      const __m128d ya = a1.ProcessSample64(xa), yb = b1.ProcessSample64(xb);
      StereoButterworthCut::ProcessPair(a, xa, b, xb);
      ASSERT_TRUE(sameBits(Lane0(xa), Lane0(ya)) && sameBits(Lane1(xa), Lane1(ya)) &&
                  sameBits(Lane0(xb), Lane0(yb)) && sameBits(Lane1(xb), Lane1(yb)))
          << "order " << orderB << " sample " << i;
    }
  }
}

}  // namespace
}  // namespace kestrel::dsp
