// The stereo legacy low-pass against two scalar legacyLowPass filters given
// the same calls, bit for bit, across reconfigurations that change the order
// (the history of every section is kept, also of sections an order leaves
// unused or uses as first-order).
#include "crestline/engine/legacy_lowpass_stereo.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

namespace kestrel::crestline {
namespace {

bool sameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

TEST(StereoLegacyLowPass, EachChannelMatchesScalarFilter) {
  const struct {
    int order;
    double cutoff;
  } steps[] = {{6, 3000},   {5, 3000}, {6, 8000},   {64, 21758.072270093013},
               {1, 500},    {0, 500},  {33, 12000}, {2, 1e-10},
               {200, 4000}, {-1, 4000}};
  stereoLegacyLowPass stereo, other;
  legacyLowPass mono[2], otherMono[2];
  std::mt19937_64 rng(8);
  std::uniform_real_distribution<double> u(-1, 1);
  for (const auto& s : steps) {
    stereo.configure(s.order, s.cutoff, 44100);
    other.configure(s.order, s.cutoff, 44100);
    for (int ch = 0; ch < 2; ++ch) {
      mono[ch].configure(s.order, s.cutoff, 44100);
      otherMono[ch].configure(s.order, s.cutoff, 44100);
    }
    ASSERT_EQ(stereo.order, mono[0].order);
    for (int i = 0; i < 1500; ++i) {
      const double x[2] = {u(rng), 1e5 * u(rng)};
      __m128d a = _mm_set_pd(x[1], x[0]), b = _mm_set_pd(x[0], x[1]);
      // Alternately alone and as a pair with a second filter.
      if (i % 2) {
        stereoLegacyLowPass::samplePair(stereo, a, other, b);
      } else {
        a = stereo.sample(a);
        b = other.sample(b);
      }
      const double got[2] = {dsp::Lane0(a), dsp::Lane1(a)};
      const double gotOther[2] = {dsp::Lane0(b), dsp::Lane1(b)};
      for (int ch = 0; ch < 2; ++ch) {
        ASSERT_TRUE(sameBits(got[ch], mono[ch].sample(x[ch])))
            << "order " << s.order << " sample " << i << " channel " << ch;
        ASSERT_TRUE(sameBits(gotOther[ch], otherMono[ch].sample(x[1 - ch])))
            << "order " << s.order << " sample " << i << " channel " << ch << " (second)";
      }
    }
  }
}

}  // namespace
}  // namespace kestrel::crestline
