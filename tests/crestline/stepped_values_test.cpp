// What the host is told about a stepped control is what the engine runs: at
// every exact half-way point between two steps, the built module's plain
// value and text name the step whose audio the module produces (halves go to
// the even step), for both classes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "crestline/tables.h"
#include "module.h"
#include "process.h"
#include "vst3/abi.h"

namespace kestrel::crestline {
namespace {

using testhost::Instance;
using testhost::Module;
using testhost::ProcessBuffers;
using namespace vst3;

constexpr uint32_t kProgram = 9;
constexpr int32_t kFrames = 96;

// "Even More": both stages oversample and filter, so every stepped control
// (factors, orders, Hard Clip) changes the output of a loud signal.
constexpr double kEvenMore = 5 / 8.0;

class SteppedValues : public ::testing::TestWithParam<int32_t> {
 protected:
  void SetUp() override { ASSERT_TRUE(module().ok()) << module().error(); }

  // The built bundle, loaded once and never unloaded (its static state may
  // outlive the tests).
  static const Module& module() {
    static const Module* loaded = new Module(testhost::CrestlineModulePath());
    return *loaded;
  }

  // The first block of a new instance with control `id` at `normalized`.
  std::vector<float> render(uint32_t id, double normalized) {
    Instance inst(module(), GetParam());
    EXPECT_EQ(inst.e().setParamNormalized(inst.controller(), kProgram, kEvenMore), kResultOk);
    EXPECT_EQ(inst.e().setParamNormalized(inst.controller(), id, normalized), kResultOk);
    EXPECT_TRUE(inst.Start());
    ProcessBuffers buf(2, 2, kFrames);
    for (int i = 0; i < kFrames; i++) {
      buf.in[0][i] = 3.0f * std::sin(0.3f * i);
      buf.in[1][i] = 0.4f * std::cos(0.11f * i);
    }
    EXPECT_EQ(inst.a().process(inst.audio(), buf.data()), kResultOk);
    std::vector<float> out = buf.out[0];
    out.insert(out.end(), buf.out[1].begin(), buf.out[1].end());
    return out;
  }
};

INSTANTIATE_TEST_SUITE_P(Classes, SteppedValues, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Current" : "Legacy"; });

TEST_P(SteppedValues, HalfWayPointsNameTheStepTheEngineRuns) {
  Instance host(module(), GetParam());
  ASSERT_TRUE(host.ok());
  const IEditControllerVtbl& e = host.e();
  IEditController* ec = host.controller();
  for (uint32_t id : {kStage1Factor, kStage1Order, kStage2Factor, kStage2Order, kHardClip}) {
    const ParameterRow& row = controls[id];
    for (int64_t k = 0; k < row.steps; k++) {
      SCOPED_TRACE(std::string(row.name) + " between steps " + std::to_string(k) + " and " +
                   std::to_string(k + 1));
      const double half = (k + 0.5) / static_cast<double>(row.steps);
      const double below = row.min + static_cast<double>(k);
      const double even = std::fmod(below, 2) == 0 ? below : below + 1;
      const double odd = even == below ? below + 1 : below;

      EXPECT_EQ(e.normalizedParamToPlain(ec, id, half), even);
      String128 text{};
      ASSERT_EQ(e.getParamStringByValue(ec, id, half, text), kResultOk);
      std::string got;
      for (const char16_t* c = text; *c != 0; ++c) got += static_cast<char>(*c);
      const std::string want =
          id == kHardClip ? (even == 0 ? "Off" : "On") : std::to_string(static_cast<int>(even));
      EXPECT_EQ(got, want);

      // The audio at the half-way point is the even step's, and not the other's.
      const std::vector<float> atHalf = render(id, half);
      EXPECT_EQ(atHalf, render(id, e.plainParamToNormalized(ec, id, even)));
      EXPECT_NE(atHalf, render(id, e.plainParamToNormalized(ec, id, odd)));
    }
  }
}

}  // namespace
}  // namespace kestrel::crestline
