// The component handler: storage, references and the five notifications.
#include "module_fixture.h"

namespace {

using namespace kestrel;
using namespace kestrel::moduletest;
using namespace kestrel::vst3;
using testplugin::kNotifyParam;

// A recording handler counts 1 for itself, so 2 means that the controller holds one reference.
// Setting the same handler again must leave it at 2, and replacing or clearing it must bring it
// back to 1.
TEST(Notifications, HandlerReferencesFollowEverySet) {
  testhost::Instance in(fixtureModule(), kPlain);
  testhost::RecordingHandler a, b;
  IEditController* ec = in.controller();
  EXPECT_EQ(in.e().setComponentHandler(ec, a.handler()), kResultOk);
  EXPECT_EQ(a.refs(), 2u);
  EXPECT_EQ(in.e().setComponentHandler(ec, a.handler()), kResultOk);  // same again
  EXPECT_EQ(a.refs(), 2u);
  EXPECT_EQ(in.e().setComponentHandler(ec, b.handler()), kResultOk);
  EXPECT_EQ(a.refs(), 1u);
  EXPECT_EQ(b.refs(), 2u);
  EXPECT_EQ(in.e().setComponentHandler(ec, nullptr), kResultOk);
  EXPECT_EQ(b.refs(), 1u);
  EXPECT_EQ(in.e().setComponentHandler(ec, b.handler()), kResultOk);
  // Released explicitly while b still exists, so that the reference dropped by the instance can be
  // counted.
  in.Release();
  EXPECT_EQ(b.refs(), 1u);  // the final release dropped it exactly once
}

TEST(Notifications, EditGestureAndLatency) {
  testhost::Instance in(fixtureModule(), kFull);
  testhost::RecordingHandler h;
  in.e().setComponentHandler(in.controller(), h.handler());
  // Command 1 runs a whole gesture on the gain parameter: begin, one edit to 0.75, end.
  ASSERT_EQ(command(in, kNotifyParam, 1), kResultOk);
  auto calls = h.notifications();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].method, "beginEdit");
  EXPECT_EQ(calls[1].method, "performEdit");
  EXPECT_EQ(calls[1].id, testplugin::kGainParam);
  EXPECT_EQ(calls[1].value, 0.75);
  EXPECT_EQ(calls[2].method, "endEdit");
  // The three are the handler's own reference, the stored one and one for the running call. The
  // last keeps the handler alive even if the host replaces it from inside the call.
  EXPECT_EQ(h.refsDuringLastCall(), 3u);  // one extra reference held during the call
  EXPECT_EQ(h.refs(), 2u);                // and dropped after it

  for (int code : {3, 4}) {  // latency notification, and the processor's callback
    h.clear();
    ASSERT_EQ(command(in, kNotifyParam, code), kResultOk);
    calls = h.notifications();
    ASSERT_EQ(calls.size(), 1u) << code;
    EXPECT_EQ(calls[0].method, "restartComponent");
    // For restartComponent the recorder's id field carries the restart flags, not a parameter.
    EXPECT_EQ(calls[0].id, 8u);
  }
  // Host results other than kResultOk do not reach the core.
  h.editResult = kResultFalse;
  EXPECT_EQ(command(in, kNotifyParam, 1), kResultOk);
  // The handler was declared after the instance and is destroyed before it, so the instance has to
  // let go of it here.
  in.e().setComponentHandler(in.controller(), nullptr);
}

TEST(Notifications, WithoutHandlerNothingIsSentAndTheValueStillChanges) {
  testhost::Instance in(fixtureModule(), kPlain);
  ASSERT_EQ(command(in, kNotifyParam, 1), kResultOk);
  // The gesture succeeds with no one to notify, and its edit to 0.75 still reaches the parameter.
  EXPECT_EQ(in.e().getParamNormalized(in.controller(), testplugin::kGainParam), 0.75);
  EXPECT_EQ(command(in, kNotifyParam, 3), kResultOk);
  EXPECT_EQ(command(in, kNotifyParam, 2), kResultFalse);  // markEditorDirty: not implemented
}

TEST(Notifications, MarkDirty) {
  testhost::Instance in(fixtureModule(), kPlain);
  testhost::RecordingHandler h;
  in.e().setComponentHandler(in.controller(), h.handler());
  // Drops what was recorded while the handler was set, so the two calls counted below come from
  // the command alone.
  h.clear();
  ASSERT_EQ(command(in, kNotifyParam, 2), kResultOk);
  auto calls = h.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].method, "queryInterface");
  EXPECT_EQ(calls[0].id, 2u);
  EXPECT_EQ(calls[1].method, "setDirty");
  EXPECT_EQ(calls[1].id, 1u);
  EXPECT_EQ(h.refs(), 2u);  // the IComponentHandler2 reference was dropped

  // Unlike the edit notifications, setDirty passes the host's refusal back to the plugin.
  h.setDirtyResult = kResultFalse;
  EXPECT_EQ(command(in, kNotifyParam, 2), kResultFalse);

  h.clear();
  // The handler interface is asked for on every command and not remembered from the earlier
  // success, so a host that stops offering it gets one query and no setDirty.
  h.offerHandler2 = false;
  EXPECT_EQ(command(in, kNotifyParam, 2), kResultFalse);
  calls = h.calls();
  ASSERT_EQ(calls.size(), 1u);  // only the refused query
  EXPECT_EQ(calls[0].method, "queryInterface");
  EXPECT_EQ(h.refs(), 2u);
  in.e().setComponentHandler(in.controller(), nullptr);
}

}  // namespace
