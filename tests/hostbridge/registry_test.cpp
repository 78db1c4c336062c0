// The registry and the missing-handle answers, in process: instances are made
// with BridgeCreateInstance and dropped through their own release slot.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "hostbridge/bridge.h"
#include "hostbridge/bridge_plug_view.h"
#include "hostbridge/cabi/instance.h"
#include "hostbridge/registration.h"
#include "hostbridge/registry.h"
#include "test_processor.h"

namespace {

using namespace kestrel;
using namespace kestrel::hostbridge;
using framework::Info;
using framework::Plugin;
using vst3::kResultFalse;

// Gives instances a real processor, so live handles lead to working components while the
// missing-handle tests see the fallback answers.
class FixtureClass final : public Plugin {
 public:
  Info GetInfo() const override {
    return Info{"org.kestrel.tests.inprocess", "InProc", "", "", ""};
  }
  std::unique_ptr<framework::Processor> CreateProcessor() const override {
    return std::make_unique<testplugin::FullProcessor>();
  }
};

class Registry : public ::testing::Test {
 protected:
  // Runs before each test. Registering the same class again is no duplicate, because a successful
  // registration replaces the earlier list.
  void SetUp() override {
    auto cls = std::make_shared<FixtureClass>();
    ASSERT_TRUE(RegisterClasses({cls}).ok());
    // Derived in the same way as in registration, so create finds the class under this ID.
    cid_ = cls->GetInfo().generateDeterministicUID();
  }
  // The result carries one reference: a single component_release destroys the instance and empties
  // its registry entry.
  cabi::InstanceObject* create() {
    return BridgeCreateInstance(reinterpret_cast<const char*>(cid_.data()));
  }
  std::array<uint8_t, 16> cid_{};
};

// The first test in this binary to create instances: handles start at 1.
TEST_F(Registry, HandlesCountFromOneAndAreNeverReused) {
  cabi::InstanceObject* a = create();
  cabi::InstanceObject* b = create();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // These exact numbers hold only while no earlier test in the process has created an instance, so
  // this test must stay first and the order must not be shuffled.
  EXPECT_EQ(a->bridgeComponent, 1u);
  EXPECT_EQ(b->bridgeComponent, 2u);
  cabi::component_release(a);
  EXPECT_EQ(lookupComponent(1), nullptr);
  cabi::InstanceObject* c = create();
  // Handle 1 is free again but is not given out, so a host that still holds it cannot reach
  // another instance by mistake.
  EXPECT_EQ(c->bridgeComponent, 3u);
  // Slot 0 is reserved and handles 1 to 3 have been issued, which makes 4. A release empties its
  // slot without shortening the table.
  EXPECT_EQ(registryLength(), 4u);
  EXPECT_EQ(lookupComponent(0), nullptr);
  // Minus one converted to a handle lies far outside the table, as does 99, and both must be
  // answered by a bounds check and not by reading a slot.
  EXPECT_EQ(lookupComponent(static_cast<Handle>(-1)), nullptr);
  EXPECT_EQ(lookupComponent(99), nullptr);
  EXPECT_NE(lookupComponent(3), nullptr);
  cabi::component_release(b);
  cabi::component_release(c);
}

TEST_F(Registry, UnknownClassOrNullGivesNoInstance) {
  // A null class ID must be answered before its 16 bytes are read.
  EXPECT_EQ(BridgeCreateInstance(nullptr), nullptr);
  const char zeros[16] = {};
  EXPECT_EQ(BridgeCreateInstance(zeros), nullptr);
}

// Every bridge function on handle 0 and on a released handle gives its
// "missing" value and touches nothing.
TEST_F(Registry, MissingHandleAnswers) {
  cabi::InstanceObject* gone = create();
  // Copied before the release, because the object that stores it is gone afterwards.
  const Handle released = gone->bridgeComponent;
  cabi::component_release(gone);

  // Zero stands for no instance at all, while the released handle has a slot that was once filled.
  // Both must take the same path.
  for (Handle h : {Handle{0}, released}) {
    SCOPED_TRACE(h);
    vst3::BusInfo bus{};
    vst3::ParameterInfo pinfo{};
    vst3::ProcessSetup setup{0, 0, 512, 48000};
    vst3::ProcessData data{};
    vst3::ProgramListInfo list{};
    // The outputs start with recognisable values, here k and below 77, 0.5, 9 and 1, so that a
    // function which writes despite the missing handle is noticed.
    char16_t text[128] = {u'k', 0};
    uint64_t arr = 77;
    double value = 0.5;
    uint32_t pid = 9;
    char cid[16] = {1};
    EXPECT_EQ(BridgeComponentInitialize(h, nullptr), kResultFalse);
    EXPECT_EQ(BridgeComponentTerminate(h), kResultFalse);
    // This function returns nothing, so the untouched first byte is the evidence that it did
    // nothing.
    BridgeComponentGetControllerClassId(h, cid);
    EXPECT_EQ(cid[0], 1);
    EXPECT_EQ(BridgeComponentSetIoMode(h, 0), kResultFalse);
    EXPECT_EQ(BridgeComponentGetBusCount(h, 0, 0), 0);
    EXPECT_EQ(BridgeComponentGetBusInfo(h, 0, 0, 0, &bus), kResultFalse);
    EXPECT_EQ(BridgeComponentActivateBus(h, 0, 0, 0, 1), kResultFalse);
    EXPECT_EQ(BridgeComponentSetActive(h, 1), kResultFalse);
    EXPECT_EQ(BridgeComponentSetState(h, nullptr), kResultFalse);
    EXPECT_EQ(BridgeComponentGetState(h, nullptr), kResultFalse);
    uint64_t stereo = 3;
    EXPECT_EQ(BridgeAudioSetBusArrangements(h, &stereo, 1, &stereo, 1), kResultFalse);
    EXPECT_EQ(BridgeAudioGetBusArrangement(h, 0, 0, &arr), kResultFalse);
    EXPECT_EQ(arr, 77u);
    EXPECT_EQ(BridgeAudioCanProcessSampleSize(h, 0), kResultFalse);
    EXPECT_EQ(BridgeAudioGetLatencySamples(h), 0u);
    EXPECT_EQ(BridgeAudioSetupProcessing(h, &setup), kResultFalse);
    EXPECT_EQ(BridgeAudioSetProcessing(h, 1), kResultFalse);
    EXPECT_EQ(BridgeAudioProcess(h, &data), kResultFalse);
    EXPECT_EQ(BridgeAudioGetTailSamples(h), 0u);
    EXPECT_EQ(BridgeEditControllerSetComponentState(h, nullptr), kResultFalse);
    EXPECT_EQ(BridgeEditControllerSetState(h, nullptr), kResultFalse);
    EXPECT_EQ(BridgeEditControllerGetState(h, nullptr), kResultFalse);
    EXPECT_EQ(BridgeEditControllerGetParameterCount(h), 0);
    EXPECT_EQ(BridgeEditControllerGetParameterInfo(h, 0, &pinfo), kResultFalse);
    EXPECT_EQ(BridgeEditControllerGetParamStringByValue(h, 1, 0.5, text), kResultFalse);
    EXPECT_EQ(text[0], u'k');
    EXPECT_EQ(BridgeEditControllerGetParamValueByString(h, 1, text, &value), kResultFalse);
    EXPECT_EQ(value, 0.5);
    // The two conversions hand their input back unchanged, even 7.5, which is outside the
    // normalized range. Reading the parameter has no input to return and gives 0.
    EXPECT_EQ(BridgeEditControllerNormalizedParamToPlain(h, 1, 0.3), 0.3);
    EXPECT_EQ(BridgeEditControllerPlainParamToNormalized(h, 1, 7.5), 7.5);
    EXPECT_EQ(BridgeEditControllerGetParamNormalized(h, 1), 0.0);
    EXPECT_EQ(BridgeEditControllerSetParamNormalized(h, 1, 0.5), kResultFalse);
    EXPECT_EQ(BridgeEditControllerSetComponentHandler(h, nullptr), kResultFalse);
    EXPECT_EQ(BridgeEditControllerCreateView(h, nullptr, nullptr), 0u);
    EXPECT_EQ(BridgeHasMIDIControllerMapping(h), 0);
    EXPECT_EQ(BridgeGetMIDIControllerAssignment(h, 0, 0, 7, &pid), kResultFalse);
    EXPECT_EQ(pid, 9u);
    EXPECT_EQ(BridgeFactoryProgramListCount(h), 0);
    EXPECT_EQ(BridgeFactoryProgramListInfo(h, &list), kResultFalse);
    EXPECT_EQ(BridgeFactoryProgramName(h, 7, 0, text), kResultFalse);
    // For the released handle this is a second release, which must be as harmless as one on handle
    // 0.
    BridgeReleaseComponent(h);  // nothing to release
  }
}

// The instance is live, so the refusals come from the arguments and not from a missing handle.
TEST_F(Registry, BadArrangementCountsAreRefusedBeforeTheLookup) {
  cabi::InstanceObject* c = create();
  const Handle h = c->bridgeComponent;
  uint64_t stereo = 3;
  EXPECT_EQ(BridgeAudioSetBusArrangements(h, &stereo, -1, &stereo, 1), kResultFalse);
  // A null array is refused when its count is positive. With both counts 0 there is nothing to
  // read, and the same null pointers are accepted.
  EXPECT_EQ(BridgeAudioSetBusArrangements(h, nullptr, 1, &stereo, 1), kResultFalse);
  EXPECT_EQ(BridgeAudioSetBusArrangements(h, &stereo, 1, nullptr, 1), kResultFalse);
  EXPECT_EQ(BridgeAudioSetBusArrangements(h, nullptr, 0, nullptr, 0), vst3::kResultOk);
  EXPECT_EQ(BridgeAudioSetBusArrangements(h, &stereo, 1, &stereo, 1), vst3::kResultOk);
  cabi::component_release(c);
}

// Lookups run lock-free against registrations and releases on other threads.
TEST_F(Registry, ConcurrentLookupsDuringCreationAndRelease) {
  cabi::InstanceObject* stable = create();
  const Handle h = stable->bridgeComponent;
  std::atomic<bool> stop{false};
  std::atomic<int> misses{0};
  std::thread reader([&] {
    while (!stop.load()) {
      // A tail of 0 is also the answer for a missing handle, so the first call can't reveal a miss
      // by itself. The direct lookup beside it does.
      if (BridgeAudioGetTailSamples(h) != 0u || lookupComponent(h) == nullptr) misses++;
    }
  });
  // Each round takes a new handle, so the table gets longer as well as having entries added and
  // removed while the reader runs.
  for (int i = 0; i < 200; ++i) cabi::component_release(create());
  stop = true;
  // The reader must have ended before the stable instance is released, or its lookups would fail
  // for a good reason.
  reader.join();
  EXPECT_EQ(misses.load(), 0);
  cabi::component_release(stable);
}

// The table grows while a reader looks up entries registered before the
// growth: every live entry stays found under its own handle, through every
// copy, and a released one is gone from all of them.
TEST_F(Registry, GrowthKeepsEveryLiveEntry) {
  std::vector<cabi::InstanceObject*> early;
  // Filled before the reader starts and left unchanged until it has ended, so the reader can walk
  // the vector without a lock.
  for (int i = 0; i < 8; ++i) early.push_back(create());
  std::atomic<bool> stop{false};
  std::atomic<int> misses{0};
  std::thread reader([&] {
    while (!stop.load()) {
      for (cabi::InstanceObject* o : early) {
        componentWrapper* e = lookupComponent(o->bridgeComponent);
        // Comparing the stored id as well catches an entry that growth moved to the wrong slot,
        // which a check for null would miss.
        if (e == nullptr || e->id != o->bridgeComponent) misses++;
      }
    }
  });
  std::vector<cabi::InstanceObject*> later;
  // These stay alive, so each time the table grows it has live entries to carry over.
  for (int i = 0; i < 300; ++i) later.push_back(create());
  stop = true;
  reader.join();
  EXPECT_EQ(misses.load(), 0);
  // Slot 0 is counted too, so the length is one more than the highest handle.
  EXPECT_EQ(registryLength(), later.back()->bridgeComponent + 1);
  std::vector<Handle> released;
  // Releases every second instance, 150 of the 300, so empty and live slots alternate. The handles
  // are saved first because the released objects can no longer be read.
  for (size_t i = 0; i < later.size(); i += 2) {
    released.push_back(later[i]->bridgeComponent);
    cabi::component_release(later[i]);
  }
  for (Handle h : released) EXPECT_EQ(lookupComponent(h), nullptr) << h;
  for (size_t i = 1; i < later.size(); i += 2) {
    // Stops at a missing entry, because the next line reads through the pointer.
    ASSERT_NE(lookupComponent(later[i]->bridgeComponent), nullptr);
    EXPECT_EQ(lookupComponent(later[i]->bridgeComponent)->id, later[i]->bridgeComponent);
    cabi::component_release(later[i]);
  }
  for (cabi::InstanceObject* o : early) cabi::component_release(o);
}

}  // namespace
