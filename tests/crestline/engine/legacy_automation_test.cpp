// The legacy class under filter automation. A legacy filter used to keep its
// history when its design changed; the old coefficients' history fed to
// sections with poles near z = 1 rang up to +98 dBFS. The filters now restart
// from silence when their design changes, which must (1) bound every such
// move like the current class, and (2) leave every settled output exactly as
// it was: the hashes below were taken from the engine before the change.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "crestline/engine/engine_fixture.h"

namespace kestrel::crestline {
namespace {

using enginetest::Controls;

// Uniform noise in -amplitude..amplitude from mt19937's specified sequence
// (no library distribution, so the samples are the same everywhere).
std::vector<float> noise(std::mt19937& rng, size_t n, double amplitude) {
  std::vector<float> v(n);
  for (float& x : v) {
    x = static_cast<float>(amplitude * (static_cast<double>(rng()) / 2147483648.0 - 1.0));
  }
  return v;
}

float peak(const std::array<std::vector<float>, 2>& out) {
  float p = 0;
  for (const std::vector<float>& ch : out) {
    for (float v : ch) p = std::max(p, std::fabs(v));
  }
  return p;
}

// FNV-1a over the output bits, with subnormal samples counted as the zeros
// of their sign that the output stage now writes for them.
void hashInto(uint64_t& h, const std::array<std::vector<float>, 2>& out) {
  for (const std::vector<float>& ch : out) {
    for (float v : ch) {
      if (std::fpclassify(v) == FP_SUBNORMAL) v = std::copysign(0.0f, v);
      h = (h ^ std::bit_cast<uint32_t>(v)) * 1099511628211ULL;
    }
  }
}
constexpr uint64_t kFnvBasis = 1469598103934665603ULL;

// What the current class stays below on the same moves.
constexpr float kBound = 3.3f;

TEST(LegacyAutomation, FilterMovesStayBounded) {
  // Stage 2 Filter Order to normalised 0.13 at block 1, its Transition
  // Bandwidth to 0.01 at block 10: block 10 peaked at 7.1.
  for (bool legacy : {false, true}) {
    Controls c(programs[0].values);
    Engine engine(44100, legacy);
    std::mt19937 rng(1);
    for (int b = 0; b < 24; ++b) {
      if (b == 1) c.SetNormalized(5, 0.13);
      if (b == 10) c.SetNormalized(6, 0.01);
      const auto out = enginetest::RunBlock(&engine, c, noise(rng, 512, 1.2), noise(rng, 512, 1.2));
      ASSERT_LT(peak(out), kBound) << (legacy ? "legacy" : "current") << " block " << b;
    }
  }
  // Random moves of the six filter parameters, one every few blocks: they
  // reached 84 372 (and hundreds with this seed).
  for (bool legacy : {false, true}) {
    Controls c(programs[0].values);
    Engine engine(44100, legacy);
    std::mt19937 rng(7);
    float worst = 0;
    for (int b = 0; b < 600; ++b) {
      if (b % 3 == 0) c.SetNormalized(1 + int(rng() % 6), double(rng()) / 4294967296.0);
      const auto out = enginetest::RunBlock(&engine, c, noise(rng, 512, 1.2), noise(rng, 512, 1.2));
      worst = std::max(worst, peak(out));
    }
    EXPECT_LT(worst, kBound) << (legacy ? "legacy" : "current");
  }
}

// Each factory program from a fresh engine, and each program reached from
// every other one once its filters have settled (from the second block
// after the switch on), give today's output bit for bit.
TEST(LegacyAutomation, SettledOutputIsUnchanged) {
  const uint64_t fromFresh[kProgramCount] = {
      0x8f83446a00d181e6ULL, 0x6a0cec40ac6264bdULL, 0x647c648657c0325eULL,
      0x13d2c63f5bb5f805ULL, 0x0099e85c5548eda2ULL, 0x0d150eb04cb63385ULL,
      0x6deaed5429a48ae9ULL, 0xfa784335eb70da7eULL, 0x7893afe874b86a34ULL,
  };
  const uint64_t afterSwitch[kProgramCount] = {
      0xbd9e8c2591e806fcULL, 0x124eaee6a908193bULL, 0xea8a4295def67b34ULL,
      0x9c8c056c6e961da3ULL, 0xc7a78a825521a13eULL, 0x37342a02d3b8f26dULL,
      0xffa3ca1616163568ULL, 0xa94c28efebe4547eULL, 0x101d9e1eeabc94d2ULL,
  };
  constexpr int kBlocks = 16, kSwitch = 4;
  for (int to = 0; to < kProgramCount; ++to) {
    uint64_t fresh = kFnvBasis;
    {
      Controls c(programs[to].values);
      Engine engine(44100, true);
      std::mt19937 rng(100 + to);
      for (int b = 0; b < kBlocks; ++b) {
        hashInto(fresh,
                 enginetest::RunBlock(&engine, c, noise(rng, 512, 1.2), noise(rng, 512, 1.2)));
      }
    }
    uint64_t switched = kFnvBasis;
    for (int from = 0; from < kProgramCount; ++from) {
      if (from == to) continue;
      Controls c(programs[from].values);
      Engine engine(44100, true);
      std::mt19937 rng(200 + 10 * from + to);
      for (int b = 0; b < kBlocks; ++b) {
        if (b == kSwitch) c.Set(programs[to].values);
        const auto out =
            enginetest::RunBlock(&engine, c, noise(rng, 512, 1.2), noise(rng, 512, 1.2));
        if (b > kSwitch) hashInto(switched, out);
      }
    }
    EXPECT_EQ(fresh, fromFresh[to])
        << "from fresh: " << programs[to].name << " 0x" << std::hex << fresh;
    EXPECT_EQ(switched, afterSwitch[to])
        << "after a switch: " << programs[to].name << " 0x" << std::hex << switched;
  }
}

}  // namespace
}  // namespace kestrel::crestline
