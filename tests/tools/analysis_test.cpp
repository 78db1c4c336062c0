// The measurements of `crestline analyze` on signals whose content is known,
// and through the loaded module as the tool drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../../tools/common/module.h"
#include "analysis/measurements.h"
#include "analysis/plugin_process.h"

namespace kestrel::tools::analysis {
namespace {

constexpr double kRate = 44100;
constexpr size_t kSize = 65536;

std::vector<float> identity(const std::vector<float>& in) {
  return in;
}

// A square wave is the limit of a hard clip driven ever harder: its odd
// harmonics fall as 1/n, its fundamental is 4/pi of full scale, and it has
// no even harmonics.
TEST(Analysis, HardClipHarmonicsFollowTheOneOverNSeries) {
  SpectrumAnalyzer analyzer(kSize);
  ToneResult t = MeasureTone(HardClip, analyzer, kRate, 441, 1e4, 0);
  EXPECT_NEAR(t.fundamentalDbfs, 20 * std::log10(4 / M_PI), 0.05);
  ASSERT_GE(t.harmonics.size(), 10u);
  for (const auto& h : t.harmonics) {
    if (h.order > 11) break;
    if (h.order % 2 == 1) {
      EXPECT_NEAR(h.dbc, 20 * std::log10(1.0 / h.order), 0.2) << "order " << h.order;
    } else {
      // Only the sampling of the edges (at most one sample off) breaks the symmetry.
      EXPECT_LT(h.dbc, -70) << "order " << h.order;
    }
  }
  // Sampled at the host rate the square wave aliases, loudly.
  ASSERT_TRUE(t.hasAlias);
  EXPECT_GT(t.strongestAlias.dbc, -60);
}

// Known components placed by hand: harmonics below Nyquist come out at their
// levels, one component on the folded place of an order above Nyquist is
// named as that alias, and nothing else is reported.
TEST(Analysis, ComponentsAreToldApartByFrequency) {
  SpectrumAnalyzer analyzer(kSize);
  const long b = 22291;  // 15 kHz on an odd bin; order 3 (bin 66873) folds to bin 1337
  const long aliasBin = 3 * b - static_cast<long>(kSize);
  ASSERT_EQ(aliasBin, 1337);
  Process withAlias = [&](const std::vector<float>& in) {
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
      const double c = double((static_cast<long>(i) * aliasBin) % static_cast<long>(kSize)) / kSize;
      out[i] = static_cast<float>(in[i] + 0.5e-3 * std::sin(2 * M_PI * c + 0.3));
    }
    return out;
  };
  ToneResult t = MeasureTone(withAlias, analyzer, kRate, 15000, 0.5, 0);
  EXPECT_NEAR(t.hz, b * kRate / kSize, 1e-9);
  EXPECT_NEAR(t.fundamentalDbfs, 20 * std::log10(0.5), 0.01);
  ASSERT_TRUE(t.hasAlias);
  EXPECT_EQ(t.strongestAlias.order, 3);
  EXPECT_EQ(t.strongestAlias.bin, aliasBin);
  EXPECT_NEAR(t.strongestAlias.dbc, -60, 0.05);
  EXPECT_NEAR(t.totalAliasDbc, -60, 0.2);
  EXPECT_TRUE(t.harmonics.empty());  // 2 x 15 kHz is above Nyquist

  // A band-limited signal with known harmonics and nothing else.
  Process harmonics = [&](const std::vector<float>& in) {
    std::vector<float> out(in.size());
    const long f = 1487;  // about 1 kHz
    for (size_t i = 0; i < in.size(); ++i) {
      double x = 0;
      for (long n : {1L, 3L, 5L}) {
        const double c = double((static_cast<long>(i) * n * f) % static_cast<long>(kSize)) / kSize;
        x += 0.5 / double(n) * std::sin(2 * M_PI * c);
      }
      out[i] = static_cast<float>(x + 0 * in[i]);
    }
    return out;
  };
  ToneResult h = MeasureTone(harmonics, analyzer, kRate, 1000, 0.5, 0);
  ASSERT_GE(h.harmonics.size(), 4u);
  EXPECT_NEAR(h.harmonics[1].dbc, 20 * std::log10(1.0 / 3), 0.01);  // order 3
  EXPECT_NEAR(h.harmonics[3].dbc, 20 * std::log10(1.0 / 5), 0.01);  // order 5
  EXPECT_LT(h.harmonics[0].dbc, -120);                              // order 2: none
  EXPECT_LT(h.strongestAlias.dbc, std::max(h.noiseFloorDbc + 10, -140.0));
}

TEST(Analysis, ResponseOfAnIdentityIsFlatWithNoDelay) {
  Response r = MeasureResponse(identity, kRate, 0.01, 4096);
  EXPECT_EQ(r.peakDelay, 0);
  for (const auto& h : r.transfer) EXPECT_NEAR(std::abs(h), 1.0, 1e-6);
  TransferCurve c = MeasureTransfer(HardClip, 4000, 0);
  ASSERT_FALSE(c.input.empty());
  for (size_t i = 0; i < c.input.size(); ++i) {
    EXPECT_FLOAT_EQ(c.output[i], std::clamp(c.input[i], -1.0, 1.0));
  }
}

// Through the module: Bypass passes a sine below full scale unchanged, so
// its spectrum holds no alias above the noise floor, and its response is
// flat with no delay.
TEST(Analysis, BypassBelowFullScaleShowsNoAlias) {
  Module module(CRESTLINE_BUNDLE);
  const ClassDescription& cls = module.FindClass("Crestline");
  Instance instance(module, cls);
  instance.SelectProgram(1);  // Bypass
  PluginProcess plugin(instance, kRate);
  Process process = [&](const std::vector<float>& in) { return plugin(in); };
  SpectrumAnalyzer analyzer(kSize);
  for (double hz : {1000.0, 15000.0}) {
    ToneResult t = MeasureTone(process, analyzer, kRate, hz, 0.5, 4096);
    EXPECT_NEAR(t.fundamentalDbfs, 20 * std::log10(0.5), 0.01) << hz;
    // The float samples' own rounding is periodic too, so it shows at the
    // multiples, far down: nothing above the noise floor or -140 dBc.
    EXPECT_LT(t.strongestAlias.dbc, std::max(t.noiseFloorDbc + 10, -140.0)) << hz;
    EXPECT_LT(t.totalAliasDbc, -130) << hz;
    EXPECT_LT(t.noiseFloorDbc, -120) << hz;
  }
  Response r = MeasureResponse(process, kRate, 0.01, 8192);
  EXPECT_EQ(r.peakDelay, 0);
  EXPECT_EQ(plugin.reportedLatency(), 0u);
  EXPECT_NEAR(std::abs(r.transfer[100]), 1.0, 1e-6);
}

}  // namespace
}  // namespace kestrel::tools::analysis
