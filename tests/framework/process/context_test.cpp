/*
 * Exercises the per-block processing context: the number of change slots, the block length, the
 * ordering of queued parameter changes and their effect on the registry. The tests fill the public
 * fields directly. paramChanges is sized up front, and changeCount says how many of its leading
 * slots are in use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "framework/param/parameter.h"
#include "framework/process/context.h"

using namespace kestrel;
using process::Context;
using process::ParameterChange;

TEST(ProcessContext, ChangeSlotsAreBounded) {
  // The slot count follows the block size within 128..16384: -1 and 64 are raised to 128, 512
  // passes through, 100000 is cut to 16384.
  for (auto [block, slots] : {std::pair{-1, 128}, {64, 128}, {512, 512}, {100000, 16384}}) {
    EXPECT_EQ(process::ChangeSlotsFor(block), slots) << block;
  }
  Context c(-5, 128, nullptr);
  EXPECT_TRUE(c.workBuffer.empty());
  EXPECT_EQ(c.paramChanges.size(), 128u);
}

TEST(ProcessContext, NumSamplesFallsBackToTheChannels) {
  Context c(16, 128, nullptr);
  EXPECT_EQ(c.NumSamples(), 0);
  float a[8] = {}, b[4] = {};
  c.Output.push_back(process::Channel(b, 4));
  EXPECT_EQ(c.NumSamples(), 4);
  c.Input.push_back(process::Channel(a, 0));
  EXPECT_EQ(c.NumSamples(), 4);  // an empty first input does not count
  c.Input[0] = process::Channel(a, 8);
  EXPECT_EQ(c.NumSamples(), 8);
  // With the flag set, the explicit 3 wins over the 8 samples of the first input.
  c.hasNumSamples = true;
  c.numSamples = 3;
  EXPECT_EQ(c.NumSamples(), 3);
}

TEST(ProcessContext, SortIsStableForSmallAndLargeSets) {
  std::mt19937 rng(7);
  for (int n : {0, 1, 3, 31, 33, 100, 5000, 16384}) {
    Context c(16384, 16384, nullptr);
    std::vector<ParameterChange> want;
    for (int i = 0; i < n; ++i) {
      // Few distinct offsets, so equal offsets are common; the value keeps
      // the arrival position.
      ParameterChange ch{static_cast<uint32_t>(i % 7), static_cast<double>(i),
                         static_cast<int64_t>(rng() % 20) - 3};
      c.paramChanges[static_cast<size_t>(i)] = ch;
      want.push_back(ch);
    }
    c.changeCount = n;
    c.SortParameterChanges();
    std::stable_sort(want.begin(), want.end(),
                     [](const auto& x, const auto& y) { return x.SampleOffset < y.SampleOffset; });
    for (int i = 0; i < n; ++i) {
      // Comparing Value rather than SampleOffset also catches changes with equal offsets that
      // swapped places.
      ASSERT_EQ(c.paramChanges[static_cast<size_t>(i)].Value, want[static_cast<size_t>(i)].Value)
          << "n=" << n << " i=" << i;
    }
  }
}

TEST(ProcessContext, ApplyParameterChange) {
  param::Registry reg;
  param::Builder b(3, "Level");
  ASSERT_FALSE(reg.Add(b.TryBuild().first));
  Context c(16, 128, &reg);
  c.ApplyParameterChange({3, 0.25, 0});
  EXPECT_EQ(reg.Get(3)->GetNormalized(), 0.25);
  // NaN is dropped and 0.25 stays, whereas the out-of-range 4.0 below is clamped to 1.0.
  c.ApplyParameterChange({3, std::nan(""), 0});
  EXPECT_EQ(reg.Get(3)->GetNormalized(), 0.25);
  c.ApplyParameterChange({3, 4.0, 0});
  EXPECT_EQ(reg.Get(3)->GetNormalized(), 1.0);
  c.ApplyParameterChange({99, 0.5, 0});  // unknown ids are ignored
  Context none(16, 128, nullptr);
  // Without a registry the call has nothing to change and must simply return.
  none.ApplyParameterChange({3, 0.5, 0});
}
