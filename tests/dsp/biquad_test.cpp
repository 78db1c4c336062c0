/*
 * Checks a second-order section against the direct-form-I difference equation, then takes that
 * section's per-sample recursion as the reference for the registered block routines this processor
 * can run. The registry tests cover the order of the built-in entries, the ranking by priority and
 * the choice of the best supported entry. Block results are compared by bits, for the samples and
 * for the two history values handed back, so a routine that only rounds differently fails.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/filter/biquad/registry.h"
#include "dsp/filter/biquad/section.h"
#include "dsp/filter/design/lowpass_rbj.h"

namespace kestrel::dsp {
namespace {

// Unlike ==, this tells 0.0 from -0.0 and accepts two NaNs with the same bits.
bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(Section, MatchesDirectFormOneDifferenceEquation) {
  Section s;
  s.coefficients = {0.2, 0.35, -0.1, -0.6, 0.25};
  const auto& c = s.coefficients;
  // This form remembers four past values where the section keeps two, so the two agree only up to
  // rounding; hence long double here and a tolerance below.
  long double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> dist(-1, 1);
  for (int i = 0; i < 200; ++i) {
    const double x = dist(rng);
    const long double want = c.B0 * (long double)x + c.B1 * x1 + c.B2 * x2 - c.A1 * y1 - c.A2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = want;
    EXPECT_NEAR(s.Process(x), (double)want, 1e-14) << "sample " << i;
  }
  s.Reset();
  EXPECT_EQ(s.d0, 0);
  EXPECT_EQ(s.d1, 0);
}

TEST(BlockRegistry, BuiltInEntriesInRegistrationOrder) {
  const std::vector<BlockEntry> entries = Blocks().Entries();
  // An assertion that stops the test, because the loop below indexes the first three entries.
  // Further entries may follow them.
  ASSERT_GE(entries.size(), 3u);
  const struct {
    const char* name;
    int level, priority;
  } want[] = {{"avx2", 3, 20}, {"sse2", 1, 10}, {"generic", 0, 0}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i].Name, want[i].name);
    EXPECT_EQ(entries[i].SIMDLevel, want[i].level);
    EXPECT_EQ(entries[i].Priority, want[i].priority);
    EXPECT_NE(entries[i].ProcessBlock, nullptr);
  }
}

TEST(BlockRegistry, BestIsTheHighestPrioritySupportedEntry) {
  const auto best = Blocks().Best();
  ASSERT_TRUE(best.has_value());
  // Asked in falling order of priority (20, 10, 0), so the first level on offer is the expected
  // winner.
  const char* want = __builtin_cpu_supports("avx2")   ? "avx2"
                     : __builtin_cpu_supports("sse2") ? "sse2"
                                                      : "generic";
  EXPECT_EQ(best->Name, want);
}

History noop(const Coefficients&, double d0, double d1, std::span<double>) {
  return {d0, d1};
}

TEST(BlockRegistry, RankingFollowsLaterRegistrations) {
  BlockRegistry r;
  r.Register({"low", 0, 1, noop});
  r.Register({"mid", 0, 5, noop});
  ASSERT_EQ(r.Ranked().front().Name, "mid");
  // Adding an entry invalidates the ranking computed above.
  r.Register({"top", 0, 9, noop});
  r.Register({"unsupported", 99, 50, noop});
  const auto ranked = r.Ranked();
  ASSERT_EQ(ranked.size(), 4u);
  // Ranked sorts by priority alone and keeps entries the processor cannot run; Best is what skips
  // them.
  EXPECT_EQ(ranked[0].Name, "unsupported");
  EXPECT_EQ(ranked[1].Name, "top");
  EXPECT_EQ(ranked[3].Name, "low");
  // A level the processor does not offer is never chosen.
  EXPECT_EQ(r.Best()->Name, "top");
  EXPECT_EQ(r.Find("mid")->Priority, 5);
  EXPECT_FALSE(r.Find("none").has_value());
}

// Every entry must give, bit for bit, the per-element recursion of Section.
TEST(BlockRegistry, EveryEntryMatchesThePerElementRecursion) {
  const Coefficients designs[] = {
      LowpassRBJ(1000, 0.7071067811865476, 48000),
      LowpassRBJ(15000, 4, 44100),
      {0.3, -0.7, 0.11, -1.2, 0.45},
  };
  // Lengths 0 to 9 leave every possible remainder for groups of 2, 4 or 8, so leftover elements
  // and the empty block are covered.
  const size_t lengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 33, 1000};
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> dist(-2, 2);
  for (const BlockEntry& entry : Blocks().Entries()) {
    if (!CPUSupportsLevel(entry.SIMDLevel)) {
      std::printf("skipping %s: not offered by this processor\n", entry.Name.c_str());
      continue;
    }
    for (const Coefficients& c : designs) {
      for (size_t n : lengths) {
        std::vector<double> buf(n);
        for (double& v : buf) v = dist(rng);
        // A nonzero starting history shows whether the routine picks up from the values passed in.
        const double d0 = dist(rng) * 0.1, d1 = dist(rng) * 0.1;
        Section ref;
        ref.coefficients = c;
        ref.d0 = d0;
        ref.d1 = d1;
        std::vector<double> want(n);
        // The reference has to run first, because ProcessBlock overwrites buf with its output.
        for (size_t i = 0; i < n; ++i) want[i] = ref.Process(buf[i]);
        const History h = entry.ProcessBlock(c, d0, d1, buf);
        for (size_t i = 0; i < n; ++i) {
          ASSERT_TRUE(sameBits(buf[i], want[i])) << entry.Name << " n=" << n << " element " << i
                                                 << ": " << buf[i] << " vs " << want[i];
        }
        EXPECT_TRUE(sameBits(h.d0, ref.d0)) << entry.Name << " n=" << n;
        EXPECT_TRUE(sameBits(h.d1, ref.d1)) << entry.Name << " n=" << n;
      }
    }
  }
}

}  // namespace
}  // namespace kestrel::dsp
