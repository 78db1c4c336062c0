/*
 * Pins down what an effect inherits when it overrides nothing but ProcessAudio: a stereo layout,
 * an empty parameter registry, zero latency and tail, and lifecycle calls that succeed with no
 * hooks set. The second test installs hooks that log to one shared list, which shows their order
 * and how their errors reach the caller.
 */
#include <gtest/gtest.h>

#include "framework/bus/configuration.h"
#include "framework/param/parameter.h"
#include "framework/processor/processor.h"

namespace kestrel::framework {
namespace {

// An effect that only fills in ProcessAudio, as effects built on the base do.
struct Effect : BaseProcessor {
  using BaseProcessor::BaseProcessor;
  void ProcessAudio(process::Context&) override {}
};

TEST(BaseProcessor, DefaultsToStereoAndAnEmptyRegistry) {
  Effect fx;
  ASSERT_NE(fx.GetBuses(), nullptr);
  EXPECT_EQ(fx.GetBuses()->GetBusInfo(bus::kAudio, bus::kInput, 0)->Name, "Stereo In");
  EXPECT_EQ(fx.GetBuses()->GetBusInfo(bus::kAudio, bus::kOutput, 0)->Name, "Stereo Out");
  ASSERT_NE(fx.GetParameters(), nullptr);
  EXPECT_EQ(fx.GetParameters()->Count(), 0);
  EXPECT_EQ(fx.GetLatencySamples(), 0);
  EXPECT_EQ(fx.GetTailSamples(), 0);
  EXPECT_TRUE(fx.Initialize(44100, 512).ok());
  EXPECT_EQ(fx.sampleRate(), 44100);
  EXPECT_TRUE(fx.SetActive(false).ok());

  auto mono = std::make_unique<bus::Configuration>();
  // The address is taken before the move, so the later comparison proves the processor keeps this
  // very object instead of a default layout.
  auto* given = mono.get();
  Effect custom(std::move(mono));
  EXPECT_EQ(custom.GetBuses(), given);
}

TEST(BaseProcessor, HooksRunInOrderAndTheirErrorsPassThrough) {
  Effect fx;
  std::vector<std::string> calls;
  Error fail = Error::New("no memory for filters");
  fx.onInitialize = [&](double rate, int32_t block) {
    calls.push_back("init " + std::to_string(static_cast<int>(rate)) + " " + std::to_string(block));
    return fail;
  };
  fx.onReset = [&] { calls.push_back("reset"); };
  fx.onSetActive = [&](bool active) {
    calls.push_back(active ? "active" : "inactive");
    return Error();
  };
  EXPECT_EQ(fx.Initialize(48000, 8192), fail);
  EXPECT_EQ(fx.sampleRate(), 48000);  // stored even when the hook fails
  EXPECT_TRUE(fx.SetActive(true).ok());
  EXPECT_TRUE(fx.SetActive(false).ok());
  // Activation runs onSetActive first and onReset after it; deactivation triggers no reset, so
  // "inactive" stands alone at the end.
  EXPECT_EQ(calls, (std::vector<std::string>{"init 48000 8192", "active", "reset", "inactive"}));
}

}  // namespace
}  // namespace kestrel::framework
