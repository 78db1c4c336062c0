// Bridge behaviour through the loaded fixture: conversions, state, process,
// and containment of exceptions thrown inside the core.
#include <cstring>

#include "module_fixture.h"

namespace {

using namespace kestrel;
using namespace kestrel::moduletest;
using namespace kestrel::vst3;
using testplugin::kErrorParam;
using testplugin::kThrowParam;

int count(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (size_t p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + 1)) {
    ++n;
  }
  return n;
}

TEST(Bridge, BusAndParameterInfo) {
  testhost::Instance in(fixtureModule(), kFull);
  ASSERT_TRUE(in.Start());
  EXPECT_EQ(in.c().getBusCount(in.component(), kAudio, kInput), 1);
  EXPECT_EQ(in.c().getBusCount(in.component(), kEvent, kInput), 1);
  BusInfo bus;
  std::memset(&bus, 0x55, sizeof bus);
  ASSERT_EQ(in.c().getBusInfo(in.component(), kAudio, kOutput, 0, &bus), kResultOk);
  EXPECT_EQ(bus.channelCount, 2);
  EXPECT_EQ(bus.direction, kOutput);
  EXPECT_EQ(std::u16string(bus.name), u"Stereo Out");
  EXPECT_EQ(in.c().getBusInfo(in.component(), kAudio, kOutput, 5, &bus), kResultFalse);
  EXPECT_EQ(in.c().getBusInfo(in.component(), kAudio, kOutput, 0, nullptr), kResultFalse);

  ParameterInfo p;
  std::memset(&p, 0x55, sizeof p);
  ASSERT_EQ(in.e().getParameterInfo(in.controller(), 1, &p), kResultOk);
  EXPECT_EQ(p.id, testplugin::kModeParam);
  EXPECT_EQ(std::u16string(p.title), u"Mode");
  EXPECT_EQ(p.stepCount, 3);
  EXPECT_EQ(in.e().getParameterInfo(in.controller(), 9, &p), kResultFalse);
  EXPECT_EQ(in.e().getParameterInfo(in.controller(), 0, nullptr), kResultFalse);

  uint64_t arr = 0;
  EXPECT_EQ(in.a().getBusArrangement(in.audio(), kOutput, 0, &arr), kResultOk);
  EXPECT_EQ(arr, kSpeakerArrStereo);
  EXPECT_EQ(in.a().getBusArrangement(in.audio(), kOutput, 0, nullptr), kResultFalse);
  EXPECT_EQ(in.a().setupProcessing(in.audio(), nullptr), kResultFalse);
  EXPECT_EQ(in.a().canProcessSampleSize(in.audio(), kSample64), kResultFalse);
}

TEST(Bridge, ParameterTextsAndConversions) {
  testhost::Instance in(fixtureModule(), kPlain);
  IEditController* ec = in.controller();
  char16_t s[128] = {};
  ASSERT_EQ(in.e().getParamStringByValue(ec, 1, 0.5, s), kResultOk);
  EXPECT_EQ(std::u16string(s), u"0.5");
  EXPECT_EQ(in.e().getParamStringByValue(ec, 1, 0.5, nullptr), kResultOk);
  EXPECT_EQ(in.e().getParamStringByValue(ec, 42, 0.5, s), kResultFalse);
  double v = -1;
  char16_t text[128] = u"0.125";
  ASSERT_EQ(in.e().getParamValueByString(ec, 1, text, &v), kResultOk);
  EXPECT_EQ(v, 0.125);
  ASSERT_EQ(in.e().getParamValueByString(ec, 1, nullptr, &v), kResultOk);
  EXPECT_EQ(v, 0.25);  // a null text is parsed as the empty text
  EXPECT_EQ(in.e().getParamValueByString(ec, 1, text, nullptr), kResultFalse);
  char16_t bad[128] = u"abc";
  EXPECT_EQ(in.e().getParamValueByString(ec, 1, bad, &v), kResultFalse);
  EXPECT_EQ(in.e().normalizedParamToPlain(ec, 1, 0.5), 5.0);
  EXPECT_EQ(in.e().plainParamToNormalized(ec, 1, 5.0), 0.5);
  EXPECT_EQ(in.e().setParamNormalized(ec, 1, 0.25), kResultOk);
  EXPECT_EQ(in.e().getParamNormalized(ec, 1), 0.25);
  EXPECT_EQ(in.e().setParamNormalized(ec, 42, 0.25), kResultFalse);
}

TEST(Bridge, ProcessReachesTheComponentWithTheHostsQueues) {
  testhost::Instance in(fixtureModule(), kFull);
  ASSERT_TRUE(in.Start());
  testhost::ProcessBuffers buf(2, 2, 64);
  buf.FillInput(0.5f);
  testhost::ParameterChanges changes;
  changes.Add(testplugin::kGainParam, 0, 0.1);
  changes.Add(testplugin::kGainParam, 10, 0.25);
  testhost::EventList events, out;
  events.AddNoteOn(3, 1, 60, 0.5f);
  events.AddNoteOff(9, 1, 60, 0.0f);
  buf.inputChanges = &changes;
  buf.inputEvents = &events;
  buf.outputEvents = &out;
  ASSERT_EQ(in.a().process(in.audio(), buf.data()), kResultOk);
  EXPECT_FLOAT_EQ(buf.out[1][10], 0.25f);  // 0.5 * 0.25 * 2
  EXPECT_EQ(in.e().getParamNormalized(in.controller(), testplugin::kGainParam), 0.25);
  ASSERT_EQ(out.events.size(), 2u);
  EXPECT_EQ(out.events[0].type, kNoteOnEvent);
  EXPECT_EQ(out.events[0].sampleOffset, 3);
  EXPECT_EQ(out.events[0].noteOn.pitch, 60);
  EXPECT_EQ(out.events[0].noteOn.noteId, -1);
  EXPECT_EQ(out.events[1].type, kNoteOffEvent);

  // A queue whose getPoint fails leaves the value alone.
  testhost::ParameterChanges failing;
  failing.Add(testplugin::kGainParam, 0, 0.9).getPointResult = kResultFalse;
  buf.inputChanges = &failing;
  buf.inputEvents = nullptr;
  buf.outputEvents = nullptr;
  ASSERT_EQ(in.a().process(in.audio(), buf.data()), kResultOk);
  EXPECT_EQ(in.e().getParamNormalized(in.controller(), testplugin::kGainParam), 0.25);
  EXPECT_EQ(in.a().process(in.audio(), nullptr), kResultFalse);  // a core error
}

TEST(Bridge, ComponentStateRoundTripAndLatencyNotification) {
  testhost::Instance a(fixtureModule(), kFull);
  testhost::Instance b(fixtureModule(), kFull);
  ASSERT_TRUE(a.Start() && b.Start());
  a.e().setParamNormalized(a.controller(), testplugin::kGainParam, 0.8);
  a.e().setParamNormalized(a.controller(), testplugin::kLatencyParam, 0.064);
  testhost::HostStream saved;
  ASSERT_EQ(a.c().getState(a.component(), saved.stream()), kResultOk);
  EXPECT_EQ(a.c().getState(a.component(), nullptr), kResultFalse);

  testhost::RecordingHandler handler;
  ASSERT_EQ(b.e().setComponentHandler(b.controller(), handler.handler()), kResultOk);
  saved.pos = 0;
  ASSERT_EQ(b.c().setState(b.component(), saved.stream()), kResultOk);
  EXPECT_EQ(b.e().getParamNormalized(b.controller(), testplugin::kGainParam), 0.8);
  EXPECT_EQ(b.a().getLatencySamples(b.audio()), 64u);
  auto calls = handler.notifications();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "restartComponent");
  EXPECT_EQ(calls[0].id, static_cast<uint32_t>(kLatencyChanged));

  // Loading the same state again changes no latency: no notification.
  handler.clear();
  saved.pos = 0;
  ASSERT_EQ(b.c().setState(b.component(), saved.stream()), kResultOk);
  EXPECT_TRUE(handler.notifications().empty());

  // Stream failures and undecodable bytes are kResultFalse.
  saved.pos = 0;
  saved.readResult = kResultFalse;
  EXPECT_EQ(b.c().setState(b.component(), saved.stream()), kResultFalse);
  testhost::HostStream garbage({1, 2, 3});
  EXPECT_EQ(b.c().setState(b.component(), garbage.stream()), kResultFalse);
  EXPECT_EQ(b.c().setState(b.component(), nullptr), kResultFalse);
  testhost::HostStream refusing;
  refusing.writeResult = kResultFalse;
  EXPECT_EQ(a.c().getState(a.component(), refusing.stream()), kResultFalse);
  testhost::HostStream shortWrites;
  shortWrites.maxWrite = 3;  // a host may take fewer bytes per call than given
  EXPECT_EQ(a.c().getState(a.component(), shortWrites.stream()), kResultOk);
  EXPECT_EQ(shortWrites.data, saved.data);
  testhost::HostStream full;
  full.capacity = 10;  // ... but a write that takes nothing fails the save
  EXPECT_EQ(a.c().getState(a.component(), full.stream()), kResultFalse);
  b.e().setComponentHandler(b.controller(), nullptr);
}

TEST(Bridge, ControllerStateWithoutEditorStateIsTheComponentState) {
  testhost::Instance in(fixtureModule(), kPlain);
  ASSERT_TRUE(in.Start());
  in.e().setParamNormalized(in.controller(), testplugin::kGainParam, 0.3);
  testhost::HostStream s;
  ASSERT_EQ(in.e().getState(in.controller(), s.stream()), kResultOk);
  in.e().setParamNormalized(in.controller(), testplugin::kGainParam, 0.9);
  s.pos = 0;
  ASSERT_EQ(in.e().setComponentState(in.controller(), s.stream()), kResultOk);
  EXPECT_EQ(in.e().getParamNormalized(in.controller(), testplugin::kGainParam), 0.3);
  s.pos = 0;
  ASSERT_EQ(in.e().setState(in.controller(), s.stream()), kResultOk);
  // Trace order: initialize, getState, setComponentState then the component's
  // own setState, then the controller's setState and again the component's.
  EXPECT_EQ(traced(in, 1), "IEditController.getState:0");
  EXPECT_EQ(traced(in, 2), "IEditController.setComponentState:0");
  EXPECT_EQ(traced(in, 3), "IComponent.setState:28");
  EXPECT_EQ(traced(in, 4), "IEditController.setState:0");
  EXPECT_EQ(traced(in, 5), "IComponent.setState:28");
}

TEST(Bridge, ControllerStateWithEditorState) {
  testhost::Instance in(fixtureModule(), kFull);
  ASSERT_TRUE(in.Start());
  testhost::HostStream s({'E', 'D', 'I', 'T', ':', 'z', 'o', 'o', 'm'});
  ASSERT_EQ(in.e().setState(in.controller(), s.stream()), kResultOk);
  testhost::HostStream out;
  ASSERT_EQ(in.e().getState(in.controller(), out.stream()), kResultOk);
  EXPECT_EQ(std::string(out.data.begin(), out.data.end()), "EDIT:zoom");
  testhost::HostStream bad({'x'});
  EXPECT_EQ(in.e().setState(in.controller(), bad.stream()), kResultFalse);
  EXPECT_EQ(in.e().setState(in.controller(), nullptr), kResultFalse);
  EXPECT_EQ(in.e().getState(in.controller(), nullptr), kResultFalse);
}

// An exception thrown inside the core never reaches the host: the function
// writes one containment block and returns its fixed fallback.
TEST(Bridge, ContainedFailures) {
  using namespace testplugin;
  testhost::Instance in(fixtureModule(), kPlain);
  ASSERT_TRUE(in.Start());
  testhost::ProcessBuffers buf(2, 2, 16);
  IEditController* ec = in.controller();
  const struct {
    Op op;
    const char* bridge;
    std::function<double()> call;
    double fallback;
  } cases[] = {
      {kOpProcess, "BridgeAudioProcess", [&] { return in.a().process(in.audio(), buf.data()); },
       kResultOk},
      {kOpSetActive, "BridgeComponentSetActive",
       [&] { return in.c().setActive(in.component(), 1); }, kResultFalse},
      {kOpInitialize, "BridgeComponentInitialize",
       [&] { return in.c().initialize(in.component(), nullptr); }, kResultOk},
      {kOpGetBusCount, "BridgeComponentGetBusCount",
       [&] { return in.c().getBusCount(in.component(), 0, 0); }, 0},
      {kOpGetParamNormalized, "BridgeEditControllerGetParamNormalized",
       [&] { return in.e().getParamNormalized(ec, 1); }, 0},
      {kOpNormalizedToPlain, "BridgeEditControllerNormalizedParamToPlain",
       [&] { return in.e().normalizedParamToPlain(ec, 1, 0.5); }, 0},
      {kOpGetLatency, "BridgeAudioGetLatencySamples",
       [&] { return in.a().getLatencySamples(in.audio()); }, 0},
      {kOpGetState, "BridgeComponentGetState",
       [&] {
         testhost::HostStream s;
         return in.c().getState(in.component(), s.stream());
       },
       kResultFalse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bridge);
    ASSERT_EQ(command(in, kThrowParam, c.op), kResultOk);
    ::testing::internal::CaptureStderr();
    const double got = c.call();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, c.fallback);
    EXPECT_EQ(count(log, "kestrel: panic in "), 1) << log;
    EXPECT_NE(log.find(std::string("kestrel: panic in ") + c.bridge + ": injected failure"),
              std::string::npos)
        << log;
    ASSERT_EQ(command(in, kThrowParam, 0), kResultOk);
  }

  // A thrown value that is no std::exception is contained too.
  command(in, kThrowParam, kThrowForeign);
  command(in, kThrowParam, kOpSetActive);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(in.c().setActive(in.component(), 0), kResultFalse);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("kestrel: panic in BridgeComponentSetActive: unknown failure"),
            std::string::npos)
      << log;
  command(in, kThrowParam, 0);

  // The instance keeps working afterwards.
  EXPECT_EQ(in.c().setActive(in.component(), 1), kResultOk);
}

TEST(Bridge, CoreErrorsAreResultFalse) {
  using namespace testplugin;
  testhost::Instance in(fixtureModule(), kPlain);
  ASSERT_TRUE(in.Start());
  for (Op op : {kOpSetActive, kOpSetProcessing, kOpSetupProcessing, kOpTerminate}) {
    command(in, kErrorParam, op);
  }
  ProcessSetup setup{kRealtime, kSample32, 256, 44100};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(in.c().setActive(in.component(), 1), kResultFalse);
  EXPECT_EQ(in.a().setProcessing(in.audio(), 1), kResultFalse);
  EXPECT_EQ(in.a().setupProcessing(in.audio(), &setup), kResultFalse);
  EXPECT_EQ(in.c().terminate(in.component()), kResultFalse);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // errors are not logged
}

TEST(Bridge, FinalReleaseLogsATerminateErrorAndStillReleasesTheHandler) {
  auto& m = fixtureModule();
  testhost::RecordingHandler handler;
  {
    testhost::Instance in(m, kPlain);
    ASSERT_TRUE(in.Start());
    ASSERT_EQ(in.e().setComponentHandler(in.controller(), handler.handler()), kResultOk);
    EXPECT_EQ(handler.refs(), 2u);
    command(in, kErrorParam, testplugin::kOpTerminate);
    ::testing::internal::CaptureStderr();
    in.Release();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "kestrel: terminate component on final release: injected error\n");
  }
  EXPECT_EQ(handler.refs(), 1u);
  {
    testhost::Instance in(m, kPlain);
    in.e().setComponentHandler(in.controller(), handler.handler());
    command(in, kThrowParam, testplugin::kOpTerminate);
    ::testing::internal::CaptureStderr();
    in.Release();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("kestrel: panic in BridgeReleaseComponent: injected failure"),
              std::string::npos);
  }
  EXPECT_EQ(handler.refs(), 1u);  // released even though terminate failed
}

}  // namespace
