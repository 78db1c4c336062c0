// The plug view, its bridge functions and editor wrapper, with scripted
// editors: every case goes through the instance's createView and the plug
// view's own C tables, with the test host's frame, run loop and component
// handler, and ends with the handle tables empty and every host reference
// given back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/editor/provider.h"
#include "hostbridge/bridge.h"
#include "hostbridge/cabi/instance.h"
#include "hostbridge/editor_handles.h"
#include "hostbridge/registration.h"
#include "test_class.h"
#include "test_processor.h"
#include "testhost.h"

namespace {

using namespace kestrel;
using namespace kestrel::vst3;
using framework::EditorContext;
using framework::EditorKey;
using framework::EditorSize;
using testhost::PlugFrame;
using testhost::RecordingHandler;

// What a scripted editor does and what it saw.
struct script {
  EditorSize initial{200, 100};
  bool platform = true;
  // Returned at the end of Attach, when the timer is already running, so a test can see whether
  // the view cleans up after a failed attach.
  Error attachError;
  bool timerInAttach = true;
  std::chrono::nanoseconds period = std::chrono::milliseconds(16);
  Error resizeError;
  EditorSize constrainTo{300, 150};
  Error scaleError;
  bool wheelUsed = true;
  bool throwOnWheel = false;

  // One log shared by all editors made from this script, in the order of the calls.
  std::vector<std::string> calls;
  // A copy that outlives the editor, so a test can call the context as an editor would, even after
  // the view is gone.
  std::optional<EditorContext> ctx;
  framework::EditorTimerCancel cancel;
  Error timerError;
  int ticks = 0;
  std::function<void()> onTick;
  std::vector<EditorSize> resized;
  std::vector<std::pair<EditorKey, bool>> keys;
  std::vector<float> scales;
};

// Keeps no state of its own: everything it does or sees goes through the shared script, which
// lives on after the editor and can still be read.
class probeView : public framework::EditorView {
 public:
  probeView(std::shared_ptr<script> s, const EditorContext& ctx) : s_(std::move(s)) {
    s_->ctx = ctx;
  }
  // Logged from the destructor, so tests can check that Remove came before the editor's end.
  ~probeView() override { s_->calls.push_back("destroyed"); }
  // The timer starts before the scripted error is returned. A test that sets attachError therefore
  // gets an attach that fails with a timer left running, which the view has to stop.
  Error Attach(framework::EditorPlatform platform, uintptr_t parent) override {
    s_->calls.push_back("Attach " + std::string(platform) + " " + std::to_string(parent));
    if (s_->timerInAttach) {
      // The callback holds the script weakly, because the script stores the timer's cancel
      // function and a strong capture could keep the two alive through each other.
      std::weak_ptr<script> weak = s_;
      auto r = s_->ctx->StartTimer(s_->period, [weak] {
        if (auto s = weak.lock()) {
          s->ticks++;
          if (s->onTick) s->onTick();
        }
      });
      s_->timerError = r.err;
      // A host that gives no timer thus makes the whole attach fail.
      if (!r.ok()) return r.err;
      s_->cancel = r.value;
    }
    return s_->attachError;
  }
  EditorSize InitialSize() override { return s_->initial; }
  void Remove() override { s_->calls.push_back("Remove"); }
  Error Resize(EditorSize size) override {
    s_->resized.push_back(size);
    return s_->resizeError;
  }
  bool SupportsPlatform(framework::EditorPlatform platform) override {
    return s_->platform && platform == "X11EmbedWindowID";
  }

 protected:
  std::shared_ptr<script> s_;
};

// Its additional base classes are its capabilities. The view offers input, resizing and scaling
// for this editor and refuses them for the plain one.
class fullProbe final : public probeView,
                        public framework::EditorInput,
                        public framework::ResizableEditor,
                        public framework::ScalableEditor {
 public:
  using probeView::probeView;
  void OnFocus(bool focused) override { s_->calls.push_back(focused ? "focus" : "blur"); }
  bool OnKey(const EditorKey& key, bool down) override {
    s_->keys.emplace_back(key, down);
    // Claims the return key and no other, so a test can tell a used key from one that was seen and
    // passed over.
    return key.Code == KEY_RETURN;
  }
  bool OnWheel(float) override {
    if (s_->throwOnWheel) throw std::runtime_error("wheel broke");
    return s_->wheelUsed;
  }
  // Ignores the size it is asked about and answers from the script, which lets a test return
  // impossible sizes.
  EditorSize ConstrainSize(EditorSize) override { return s_->constrainTo; }
  Error SetScaleFactor(float factor) override {
    s_->scales.push_back(factor);
    return s_->scaleError;
  }
};

// The editor the next createView makes: none, the plain probe or the probe
// with every optional capability.
enum class editorKind { none, plain, full };
// The classes are registered once, with factories that take no arguments, so a test passes its
// choice of editor and script through these two globals. Both must be set before createView.
editorKind gKind = editorKind::plain;
std::shared_ptr<script> gScript;

class editorProcessor final : public fwtest::programProcessor, public framework::EditorProvider {
 public:
  editorProcessor() : programProcessor(false) {}
  std::unique_ptr<framework::EditorView> CreateEditor(const EditorContext& ctx) override {
    switch (gKind) {
      case editorKind::none:
        return nullptr;
      case editorKind::plain:
        return std::make_unique<probeView>(gScript, ctx);
      case editorKind::full:
        return std::make_unique<fullProbe>(gScript, ctx);
    }
    return nullptr;
  }
};

// Does not provide an EditorProvider, which is how a class says that it has no editor.
class noEditorProcessor final : public fwtest::programProcessor {
 public:
  noEditorProcessor() : programProcessor(false) {}
};

// Runs during static initialisation, before main starts the tests. The value serves just to give
// the lambda a variable to initialise.
const bool registered = [] {
  hostbridge::MustRegister(framework::Product{
      "ViewTests",
      {"Kestrel Tests", "", ""},
      {fwtest::makeClass("view.editor", "view.editor",
                         [] { return std::make_unique<editorProcessor>(); }),
       fwtest::makeClass("view.none", "view.none",
                         [] { return std::make_unique<noEditorProcessor>(); })}});
  return true;
}();

IComponent* create(const char* id) {
  // The class ID is derived from the plugin ID alone, so the other fields can stay empty.
  const auto uid = framework::Info{id, "", "", "", ""}.generateDeterministicUID();
  return reinterpret_cast<IComponent*>(
      BridgeCreateInstance(reinterpret_cast<const char*>(uid.data())));
}

class PlugView : public ::testing::Test {
 protected:
  void SetUp() override {
    gScript = std::make_shared<script>();
    gKind = editorKind::plain;
  }
  void TearDown() override {
    // The view goes before the instance because it holds a reference to the controller. After both
    // are gone, the handle tables must be empty, and the frame and the handler must be back at
    // their own single reference.
    release();
    instance.reset();
    EXPECT_EQ(hostbridge::editorWrappers().size(), 0u);
    EXPECT_EQ(hostbridge::editorTicks().size(), 0u);
    EXPECT_TRUE(frame.timers.empty());
    EXPECT_EQ(frame.refs, 1u);
    EXPECT_EQ(handler.refs(), 1u);
  }

  // A new instance of the editor class (with the test's handler) and its
  // view; false when createView returned null.
  bool open(editorKind kind = editorKind::plain, bool withFrame = true) {
    // Set before createView, which reads it when it asks the processor for an editor.
    gKind = kind;
    // Later calls in the same test reuse the instance and its handler, so a test can open one view
    // after another on the same controller.
    if (!instance) {
      instance = std::make_unique<testhost::Instance>(create("view.editor"));
      if (!instance->ok()) return false;
      instance->e().setComponentHandler(instance->controller(), handler.handler());
    }
    view = instance->e().createView(instance->controller(), "editor");
    if (view == nullptr) return false;
    if (withFrame) {
      // Set before attached, because the editor's timer comes from the frame's run loop and the
      // probe starts one inside Attach.
      EXPECT_EQ(v().setFrame(view, frame.frame()), kResultOk);
    }
    return true;
  }
  // May be called twice: the pointer is cleared, so the call in TearDown does nothing after a test
  // has released the view itself.
  void release() {
    if (view != nullptr) v().release(view);
    view = nullptr;
  }
  const IPlugViewVtbl& v() const { return *view->lpVtbl; }
  tresult attach() {
    // The parent is a plain number used as a window ID. It comes back as 77 in the editor's call
    // log and is not read as a pointer there.
    return v().attached(view, reinterpret_cast<void*>(uintptr_t{77}),
                        kPlatformTypeX11EmbedWindowID);
  }
  ViewRect size() {
    // Starts with values that no test expects, so a getSize that writes nothing is noticed.
    ViewRect r{-1, -1, -1, -1};
    EXPECT_EQ(v().getSize(view, &r), kResultOk);
    return r;
  }
  int count(const std::string& call) const {
    int n = 0;
    for (auto& c : gScript->calls) n += c == call;
    return n;
  }

  PlugFrame frame;
  RecordingHandler handler;
  std::unique_ptr<testhost::Instance> instance;
  IPlugView* view = nullptr;
};

// All four edges must match, so a rectangle of the right size in another place counts as
// different.
bool sameRect(const ViewRect& a, const ViewRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(PlugView, CreateViewNeedsTheEditorNameAnEditorAndAPositiveSize) {
  testhost::Instance none(create("view.none"));
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none.e().createView(none.controller(), "editor"), nullptr);

  ASSERT_TRUE(open());
  // Read while the view exists. Releasing the view must lower the count by exactly the one
  // reference it held.
  const uint32_t held = instance->refCount();
  release();
  EXPECT_EQ(instance->refCount(), held - 1) << "the view holds its controller";
  // The name is compared exactly, so a capital letter is enough to be refused.
  EXPECT_EQ(instance->e().createView(instance->controller(), "Editor"), nullptr);
  EXPECT_EQ(instance->e().createView(instance->controller(), nullptr), nullptr);
  EXPECT_FALSE(open(editorKind::none));
  // Zero and negative lengths are refused on either axis. The editor already exists when its size
  // is read, so the check after the loop makes sure that the rejected ones left no wrapper behind.
  for (EditorSize bad : {EditorSize{0, 10}, EditorSize{10, 0}, EditorSize{-5, 10}}) {
    gScript->initial = bad;
    EXPECT_FALSE(open()) << bad.Width << "x" << bad.Height;
  }
  EXPECT_EQ(hostbridge::editorWrappers().size(), 0u);
}

TEST_F(PlugView, InterfaceQueries) {
  ASSERT_TRUE(open(editorKind::plain));
  // Points at itself, which is simply a handy non-null value: a refused query must replace it with
  // null.
  void* obj = &obj;
  EXPECT_EQ(v().queryInterface(view, kIPlugViewContentScaleSupportIID.data(), &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(v().queryInterface(view, kIPlugViewIID.data(), nullptr), kInvalidArgument);
  obj = &obj;
  // Even with a null interface ID the output is cleared, as the next check shows.
  EXPECT_EQ(v().queryInterface(view, nullptr, &obj), kInvalidArgument);
  EXPECT_EQ(obj, nullptr);
  for (const Uid* id : {&kFUnknownIID, &kIPlugViewIID}) {
    ASSERT_EQ(v().queryInterface(view, id->data(), &obj), kResultOk);
    EXPECT_EQ(obj, view);
    v().release(view);
  }
  EXPECT_EQ(v().queryInterface(view, kITimerHandlerIID.data(), &obj), kNoInterface);
  release();

  // The scale face of a scaling editor counts on the view: its release can
  // destroy the whole view.
  ASSERT_TRUE(open(editorKind::full));
  ASSERT_EQ(v().queryInterface(view, kIPlugViewContentScaleSupportIID.data(), &obj), kResultOk);
  auto* scale = static_cast<IPlugViewContentScaleSupport*>(obj);
  // The scale interface has a pointer of its own, but querying it for the view leads back to the
  // original one.
  EXPECT_NE(obj, static_cast<void*>(view));
  void* back = nullptr;
  ASSERT_EQ(scale->lpVtbl->queryInterface(scale, kIPlugViewIID.data(), &back), kResultOk);
  EXPECT_EQ(back, view);
  v().release(view);
  v().release(view);  // the test's own reference; the scale face keeps it
  // The test has given up its reference, so the pointer is cleared to keep TearDown from releasing
  // the view again.
  view = nullptr;
  EXPECT_EQ(hostbridge::editorWrappers().size(), 1u);
  // The scale face now holds the view alone, and a call through it must still reach the editor.
  // Its release returns 0 and takes the whole view with it.
  EXPECT_EQ(scale->lpVtbl->setContentScaleFactor(scale, 2), kResultOk);
  EXPECT_EQ(scale->lpVtbl->release(scale), 0u);
  EXPECT_EQ(hostbridge::editorWrappers().size(), 0u);
  // The plain editor and the full one wrote to the same script, hence two.
  EXPECT_EQ(count("destroyed"), 2);
}

TEST_F(PlugView, AttachAndRemoveFollowTheStateMachine) {
  ASSERT_TRUE(open());
  EXPECT_EQ(v().isPlatformTypeSupported(view, kPlatformTypeX11EmbedWindowID), kResultTrue);
  EXPECT_EQ(v().isPlatformTypeSupported(view, "HWND"), kResultFalse);
  EXPECT_EQ(v().isPlatformTypeSupported(view, nullptr), kResultFalse);
  // A null parent or a null type is an invalid argument, while a type the editor does not support
  // gets a plain kResultFalse. None of these changes the state, so the real attach below succeeds.
  EXPECT_EQ(v().attached(view, nullptr, kPlatformTypeX11EmbedWindowID), kInvalidArgument);
  EXPECT_EQ(v().attached(view, reinterpret_cast<void*>(uintptr_t{77}), nullptr), kInvalidArgument);
  EXPECT_EQ(v().attached(view, reinterpret_cast<void*>(uintptr_t{77}), "HWND"), kResultFalse);
  EXPECT_EQ(v().removed(view), kResultFalse) << "removed without attached";

  EXPECT_EQ(attach(), kResultOk);
  // The second call is refused before it reaches the editor. The log still shows one Attach, and
  // its timer keeps running.
  EXPECT_EQ(attach(), kResultFalse) << "attached twice";
  EXPECT_EQ(count("Attach X11EmbedWindowID 77"), 1);
  EXPECT_EQ(frame.timers.size(), 1u) << "the first attachment is intact";
  EXPECT_EQ(v().removed(view), kResultOk);
  EXPECT_EQ(v().removed(view), kResultFalse);
  EXPECT_TRUE(frame.timers.empty());
  // Removing returns the view to its first state, so it can be attached again with a new timer.
  EXPECT_EQ(attach(), kResultOk) << "attach, remove, attach again";
  EXPECT_EQ(count("Attach X11EmbedWindowID 77"), 2);
  EXPECT_EQ(v().removed(view), kResultOk);
  EXPECT_EQ(count("Remove"), 2);

  // A failing Attach stops the timers it started.
  gScript->attachError = Error::New("no window");
  EXPECT_EQ(attach(), kResultFalse);
  EXPECT_TRUE(frame.timers.empty());
  EXPECT_EQ(hostbridge::editorTicks().size(), 0u);
  EXPECT_EQ(v().removed(view), kResultFalse);
}

// Hosts without a frame, without a run loop, or refusing the timer: the
// editor's timer start fails with "not implemented" and nothing stays
// registered.
TEST_F(PlugView, AttachWithoutATimerSource) {
  struct hostCase {
    const char* name;
    bool frame;
    bool runLoop;
    tresult registerResult;
  };
  // In each case the probe can't get its timer and passes the error on, so attached fails. Each
  // pass opens a new view and releases it, which also shows that a failed attach leaves no
  // reference on the frame.
  for (const hostCase& c : {hostCase{"no frame", false, true, kResultOk},
                            hostCase{"no run loop", true, false, kResultOk},
                            hostCase{"refused timer", true, true, kResultFalse}}) {
    SCOPED_TRACE(c.name);
    frame.offerRunLoop = c.runLoop;
    frame.registerTimerResult = c.registerResult;
    ASSERT_TRUE(open(editorKind::plain, c.frame));
    EXPECT_EQ(attach(), kResultFalse);
    EXPECT_EQ(gScript->timerError.Message(), "not implemented");
    EXPECT_TRUE(frame.timers.empty());
    EXPECT_EQ(hostbridge::editorTicks().size(), 0u);
    release();
    EXPECT_EQ(frame.refs, 1u);
  }
}

TEST_F(PlugView, TimersRoundTheirPeriodUpAndStopCleanly) {
  // The host counts whole milliseconds, so periods are rounded up: 16000000 ns gives 16, one
  // nanosecond more gives 17, and 1 ns gives 1 where rounding down would give a period of 0.
  for (auto [ns, ms] : {std::pair<int64_t, uint64_t>{16000000, 16}, {16000001, 17}, {1, 1}}) {
    gScript->period = std::chrono::nanoseconds(ns);
    ASSERT_TRUE(open());
    ASSERT_EQ(attach(), kResultOk);
    ASSERT_EQ(frame.timers.size(), 1u);
    EXPECT_EQ(frame.timers[0].milliseconds, ms);
    // Released without calling removed first. The next pass expects exactly one timer, so this
    // must have stopped the old one.
    release();
  }
  // A new script brings back the default period and a tick counter at 0.
  gScript = std::make_shared<script>();
  ASSERT_TRUE(open());
  ASSERT_EQ(attach(), kResultOk);
  frame.Tick(3);
  EXPECT_EQ(gScript->ticks, 3);

  // Bad arguments, and timers outside an attachment.
  const EditorContext& ctx = *gScript->ctx;
  // Bad arguments are reported as such while attached. After removed, even a valid request gets
  // not implemented, because the view has no attachment to tie a timer to.
  EXPECT_EQ(ctx.StartTimer(std::chrono::nanoseconds(0), [] {}).err.Message(), "invalid argument");
  EXPECT_EQ(ctx.StartTimer(std::chrono::milliseconds(5), nullptr).err.Message(),
            "invalid argument");

  // A tick the host delivers after the timer was stopped does nothing.
  ITimerHandler* held = frame.timers[0].handler;
  // An extra reference, as a run loop might hold during delivery. Without it the handler could be
  // destroyed by the cancel below.
  held->lpVtbl->addRef(held);
  // The loop above has already stopped timers on this frame, so the count is compared with its
  // value here and not with 0.
  const int unregistered = frame.unregistered;
  gScript->cancel();
  gScript->cancel();  // twice: nothing more
  EXPECT_TRUE(frame.timers.empty());
  EXPECT_EQ(frame.unregistered, unregistered + 1);
  // The handler is still alive but its timer is stopped, so the tick is dropped and the counter
  // stays at 3.
  held->lpVtbl->onTimer(held);
  EXPECT_EQ(gScript->ticks, 3);
  void* obj = nullptr;
  EXPECT_EQ(held->lpVtbl->queryInterface(held, kITimerHandlerIID.data(), &obj), kResultOk);
  // One release for the query and one for the addRef above. The second returns 0, so neither the
  // view nor the run loop still holds the handler.
  held->lpVtbl->release(held);
  EXPECT_EQ(held->lpVtbl->release(held), 0u);

  EXPECT_EQ(v().removed(view), kResultOk);
  EXPECT_EQ(ctx.StartTimer(std::chrono::milliseconds(5), [] {}).err.Message(), "not implemented");
}

// A tick that stops its own timer, with a run loop that drops its reference
// at once and with one that defers it to the end of the round.
TEST_F(PlugView, ATimerStoppedInsideItsOwnTick) {
  for (bool defer : {false, true}) {
    SCOPED_TRACE(defer ? "deferred release" : "immediate release");
    frame.deferRelease = defer;
    gScript = std::make_shared<script>();
    std::weak_ptr<script> weak = gScript;
    // Cancels from inside the callback that is running, so the timer's own code must survive the
    // loss of its registration. The weak pointer keeps the script from holding itself through
    // onTick.
    gScript->onTick = [weak] {
      if (auto s = weak.lock()) s->cancel();
    };
    ASSERT_TRUE(open());
    ASSERT_EQ(attach(), kResultOk);
    // Two rounds are delivered, but the first stops the timer, so the second finds nothing to
    // call.
    frame.Tick(2);
    EXPECT_EQ(gScript->ticks, 1);
    EXPECT_TRUE(frame.timers.empty());
    EXPECT_EQ(v().removed(view), kResultOk);
    release();
  }
}

TEST_F(PlugView, SizesAndConstraints) {
  ASSERT_TRUE(open());
  EXPECT_TRUE(sameRect(size(), ViewRect{0, 0, 200, 100})) << "getSize before attached";
  EXPECT_EQ(v().getSize(view, nullptr), kInvalidArgument);

  struct sizeCase {
    ViewRect rect;
    tresult result;
  };
  constexpr int32_t lo = std::numeric_limits<int32_t>::min();
  constexpr int32_t hi = std::numeric_limits<int32_t>::max();
  // Widths of -5 and 0 are refused. From the lowest to the highest int32 the width is 2^32-1,
  // which would wrap to -1 in 32 bits and must be refused too. The last case has its origin at 10,
  // 20 and is 300 by 200.
  for (const sizeCase& c :
       {sizeCase{{10, 0, 5, 100}, kInvalidArgument}, sizeCase{{0, 0, 0, 100}, kInvalidArgument},
        sizeCase{{lo, 0, hi, 100}, kInvalidArgument}, sizeCase{{0, 0, 200, 100}, kResultOk},
        sizeCase{{10, 20, 310, 220}, kResultOk}}) {
    ViewRect r = c.rect;
    EXPECT_EQ(v().onSize(view, &r), c.result) << c.rect.left << "," << c.rect.right;
  }
  EXPECT_EQ(v().onSize(view, nullptr), kInvalidArgument);
  ASSERT_EQ(gScript->resized.size(), 2u) << "an equal size still reaches the editor";
  EXPECT_EQ(gScript->resized[1], (EditorSize{300, 200}));
  // The view stores the whole rectangle with its origin, while the editor is told just width and
  // height.
  EXPECT_TRUE(sameRect(size(), ViewRect{10, 20, 310, 220}));

  gScript->resizeError = Error::New("fixed");
  ViewRect r{0, 0, 400, 400};
  EXPECT_EQ(v().onSize(view, &r), kResultFalse);
  // The editor refused 400 by 400, so the view must keep the last accepted rectangle, or getSize
  // would report a size the editor does not have.
  EXPECT_TRUE(sameRect(size(), ViewRect{10, 20, 310, 220}));

  // A fixed-size editor: no resizing, no constraint.
  EXPECT_EQ(v().canResize(view), kResultFalse);
  r = {0, 0, 123, 45};
  EXPECT_EQ(v().checkSizeConstraint(view, &r), kResultFalse);
  EXPECT_TRUE(sameRect(r, ViewRect{0, 0, 123, 45}));
  EXPECT_EQ(v().checkSizeConstraint(view, nullptr), kInvalidArgument);
  release();

  ASSERT_TRUE(open(editorKind::full));
  EXPECT_EQ(v().canResize(view), kResultTrue);
  r = {5, 7, 123, 45};
  EXPECT_EQ(v().checkSizeConstraint(view, &r), kResultOk);
  // The top left corner stays and the editor's answer is added to it: 5 + 300 gives 305 and 7 +
  // 150 gives 157.
  EXPECT_TRUE(sameRect(r, ViewRect{5, 7, 305, 157}));
  // A width of 0 from the editor is not passed on. The call fails and the host's rectangle stays
  // as it was.
  gScript->constrainTo = {0, 5};
  r = {5, 7, 123, 45};
  EXPECT_EQ(v().checkSizeConstraint(view, &r), kResultFalse);
  EXPECT_TRUE(sameRect(r, ViewRect{5, 7, 123, 45}));
  gScript->constrainTo = {100, 100};
  // The left edge is 10 below the highest int32, so adding a width of 100 would overflow the right
  // edge.
  r = {hi - 10, 0, hi, 45};
  EXPECT_EQ(v().checkSizeConstraint(view, &r), kResultFalse) << "answer reaches past 2^31-1";
}

TEST_F(PlugView, ResizeRequestsForEveryKindOfHost) {
  struct hostCase {
    const char* name;
    PlugFrame::ResizeAnswer answer;
    tresult result;
    bool frame;
    std::string error;
    bool sizedAtOnce;
  };
  using A = PlugFrame::ResizeAnswer;
  // A host may call onSize inside resizeView, do it later, or not do it at all, and the request
  // succeeds in all three cases. The view's size changes when the host answers and not when the
  // editor asks.
  for (const hostCase& c :
       {hostCase{"inside", A::inside, kResultOk, true, "", true},
        hostCase{"later", A::later, kResultOk, true, "", false},
        hostCase{"never", A::never, kResultOk, true, "", false},
        hostCase{"refused", A::inside, kResultFalse, true, "host resizeView returned 1", false},
        hostCase{"no frame", A::inside, kResultOk, false, "host resizeView returned 1", false}}) {
    SCOPED_TRACE(c.name);
    frame.answer = c.answer;
    frame.resizeResult = c.result;
    gScript = std::make_shared<script>();
    ASSERT_TRUE(open(editorKind::full, c.frame));
    // Without a frame the attach fails for lack of a timer, but the context still works and
    // reports the missing frame with the same text as a refusal by the host.
    ASSERT_EQ(attach(), c.frame ? kResultOk : kResultFalse);
    EXPECT_EQ(gScript->ctx->RequestResize({400, 300}).Message(), c.error);
    EXPECT_EQ(sameRect(size(), ViewRect{0, 0, 400, 300}), c.sizedAtOnce);
    if (c.answer == A::later && c.result == kResultOk) {
      EXPECT_EQ(frame.AnswerResizes(), std::vector<tresult>{kResultOk});
      EXPECT_TRUE(sameRect(size(), ViewRect{0, 0, 400, 300}));
    }
    // A size that is not positive is refused whatever the host would say.
    EXPECT_EQ(gScript->ctx->RequestResize({0, 300}).Message(), "invalid argument");
    release();
  }
  // After the host has released the view.
  EXPECT_EQ(gScript->ctx->RequestResize({400, 300}).Message(), "not implemented");
}

// A host that answers resizeView later, after it released the view itself:
// the pending answer holds the view, which is destroyed by the drop that
// follows it.
TEST_F(PlugView, AViewHeldOnlyByAPendingResizeAnswer) {
  frame.answer = PlugFrame::ResizeAnswer::later;
  ASSERT_TRUE(open(editorKind::full));
  ASSERT_EQ(attach(), kResultOk);
  EXPECT_TRUE(gScript->ctx->RequestResize({400, 300}).ok());
  // Gives up the test's reference while the answer is outstanding. The editor must stay attached,
  // so no Remove is logged yet.
  release();
  EXPECT_EQ(count("Remove"), 0);
  // The late answer still succeeds on the living view. Dropping the host's reference after it then
  // removes and destroys the editor, once each.
  EXPECT_EQ(frame.AnswerResizes(), std::vector<tresult>{kResultOk});
  EXPECT_EQ(count("Remove"), 1);
  EXPECT_EQ(count("destroyed"), 1);
}

TEST_F(PlugView, HostInputReachesAnAttachedEditorWithInput) {
  ASSERT_TRUE(open(editorKind::full));
  // The editor supports input, so these refusals are due to the missing attachment.
  EXPECT_EQ(v().onWheel(view, 1), kResultFalse) << "not attached";
  EXPECT_EQ(v().onFocus(view, 1), kResultFalse);
  ASSERT_EQ(attach(), kResultOk);
  EXPECT_EQ(v().onWheel(view, 1), kResultTrue);
  gScript->wheelUsed = false;
  EXPECT_EQ(v().onWheel(view, 1), kResultFalse);
  // The editor does not use this key, but it has seen it: both keys are recorded, and the result
  // tells the host whether the key was used.
  EXPECT_EQ(v().onKeyDown(view, u'a', 0, kShiftKey), kResultFalse);
  EXPECT_EQ(v().onKeyUp(view, 0, KEY_RETURN, -1), kResultTrue);
  ASSERT_EQ(gScript->keys.size(), 2u);
  EXPECT_EQ(gScript->keys[0].first.Character, u'a');
  EXPECT_EQ(gScript->keys[0].first.Modifiers, kShiftKey);
  EXPECT_TRUE(gScript->keys[0].second);
  // Modifiers pass through as they came, even a negative value.
  EXPECT_EQ(gScript->keys[1].first.Modifiers, -1);
  EXPECT_FALSE(gScript->keys[1].second);
  // Focus has no answer from the editor, so an attached editor with input gives kResultOk for both
  // directions.
  EXPECT_EQ(v().onFocus(view, 0), kResultOk);
  EXPECT_EQ(v().onFocus(view, 1), kResultOk);
  EXPECT_EQ(count("blur"), 1);
  EXPECT_EQ(count("focus"), 1);
  release();

  // The plain editor is attached here, so what it lacks is the input capability, and each event is
  // reported as unused.
  ASSERT_TRUE(open(editorKind::plain));
  ASSERT_EQ(attach(), kResultOk);
  EXPECT_EQ(v().onWheel(view, 1), kResultFalse) << "no EditorInput";
  EXPECT_EQ(v().onKeyDown(view, u'a', 0, 0), kResultFalse);
  EXPECT_EQ(v().onFocus(view, 1), kResultFalse);
}

TEST_F(PlugView, ContentScale) {
  ASSERT_TRUE(open(editorKind::full));
  void* obj = nullptr;
  ASSERT_EQ(v().queryInterface(view, kIPlugViewContentScaleSupportIID.data(), &obj), kResultOk);
  auto* scale = static_cast<IPlugViewContentScaleSupport*>(obj);
  // These are stopped before the editor is asked, which is why its list of scales is still empty
  // after the loop.
  for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(scale->lpVtbl->setContentScaleFactor(scale, bad), kInvalidArgument) << bad;
  }
  EXPECT_TRUE(gScript->scales.empty());
  EXPECT_EQ(scale->lpVtbl->setContentScaleFactor(scale, 1.5f), kResultOk) << "before attached";
  gScript->scaleError = Error::New("out of range");
  // The editor sees the 9 and refuses it, so this is kResultFalse and not an invalid argument.
  EXPECT_EQ(scale->lpVtbl->setContentScaleFactor(scale, 9), kResultFalse);
  EXPECT_EQ(gScript->scales, (std::vector<float>{1.5f, 9}));
  // The query gave the scale face a reference on the view, which would otherwise keep the view
  // alive past TearDown.
  scale->lpVtbl->release(scale);
}

TEST_F(PlugView, EditorParameterEditsReachTheHost) {
  ASSERT_TRUE(open());
  auto& params = *gScript->ctx->Parameters;
  EXPECT_EQ(params.Normalized(fwtest::kGain), (std::pair<double, bool>{0.5, true}));
  // The second value tells whether the parameter exists, since 0 alone could be a real setting.
  EXPECT_EQ(params.Normalized(999), (std::pair<double, bool>{0, false}));
  // Drops what was recorded during setup, so the list checked below holds this gesture alone.
  handler.clear();
  EXPECT_TRUE(params.BeginEdit(fwtest::kGain).ok());
  // Values above 1 are limited, so 1.5 is stored as 1.0 and the host is told 1.0 as well.
  EXPECT_TRUE(params.PerformEdit(fwtest::kGain, 1.5).ok());
  EXPECT_EQ(instance->e().getParamNormalized(instance->controller(), fwtest::kGain), 1.0);
  // NaN can't be limited to a range, so it is refused, and nothing is sent to the host.
  EXPECT_EQ(params.PerformEdit(fwtest::kGain, std::nan("")).Message(), "invalid argument");
  // Negative zero is turned into plain zero. The comparison with 0.0 can't tell the two apart, so
  // the sign is checked further down on the value the host received.
  EXPECT_TRUE(params.PerformEdit(fwtest::kGain, -0.0).ok());
  EXPECT_EQ(params.Normalized(fwtest::kGain).first, 0.0);
  EXPECT_TRUE(params.EndEdit(fwtest::kGain).ok());
  for (auto* err : {&params}) {
    EXPECT_EQ(err->BeginEdit(999).Message(), "invalid argument");
    EXPECT_EQ(err->PerformEdit(999, 0.5).Message(), "invalid argument");
    EXPECT_EQ(err->EndEdit(999).Message(), "invalid argument");
  }
  auto calls = handler.notifications();
  // Begin, two accepted edits and end make four. The NaN and the three calls with an unknown ID
  // must not appear.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].method, "beginEdit");
  EXPECT_EQ(calls[1].method, "performEdit");
  EXPECT_EQ(calls[1].value, 1.0);
  EXPECT_EQ(calls[2].method, "performEdit");
  EXPECT_FALSE(std::signbit(calls[2].value));
  EXPECT_EQ(calls[3].method, "endEdit");
  for (auto& c : calls) EXPECT_EQ(c.id, fwtest::kGain);

  EXPECT_TRUE(gScript->ctx->MarkDirty().ok());
  EXPECT_EQ(handler.notifications().back().method, "setDirty");

  // Without a handler the edits still change the parameter and succeed.
  instance->e().setComponentHandler(instance->controller(), nullptr);
  EXPECT_TRUE(params.BeginEdit(fwtest::kGain).ok());
  EXPECT_TRUE(params.PerformEdit(fwtest::kGain, 0.25).ok());
  EXPECT_EQ(params.Normalized(fwtest::kGain).first, 0.25);
  // Edits can do without a handler, but marking the project dirty is purely a message to the host,
  // so it fails when there is none.
  EXPECT_EQ(gScript->ctx->MarkDirty().Message(), "not implemented");
}

// A program selected while processing is applied by the next block; the
// editor's timer tick is the UI-thread moment that tells the host.
TEST_F(PlugView, TimerTicksDeliverPendingHostNotifications) {
  ASSERT_TRUE(open());
  ASSERT_TRUE(instance->Start(48000, 64));
  ASSERT_EQ(attach(), kResultOk);
  handler.clear();
  // The component is already processing, so the change waits for the block below to apply it.
  ASSERT_EQ(instance->e().setParamNormalized(instance->controller(), fwtest::kProgram, 1.0),
            kResultOk);
  testhost::ProcessBuffers buffers(2, 2, 64);
  ASSERT_EQ(instance->a().process(instance->audio(), buffers.data()), kResultOk);
  auto restarts = [&] {
    int n = 0;
    for (auto& c : handler.notifications()) {
      // The flags are tested for one bit, so a restart that also carries other flags still counts.
      n += c.method == "restartComponent" && (c.id & kParamValuesChanged) != 0;
    }
    return n;
  };
  EXPECT_EQ(restarts(), 0) << "nothing tells the host before the tick";
  // The first tick after the block delivers the notification and clears it, so the three ticks
  // that follow add nothing.
  frame.Tick();
  EXPECT_EQ(restarts(), 1);
  frame.Tick(3);
  EXPECT_EQ(restarts(), 1) << "told once";
  EXPECT_EQ(v().removed(view), kResultOk);
  instance->Stop();
}

TEST_F(PlugView, AViewReleasedWhileAttachedIsRemovedFirst) {
  ASSERT_TRUE(open());
  ASSERT_EQ(attach(), kResultOk);
  ASSERT_EQ(frame.timers.size(), 1u);
  // The host skips removed here. The view must do that work itself: stop the timer, call Remove
  // once, and destroy the editor last.
  release();
  EXPECT_EQ(gScript->calls.back(), "destroyed");
  EXPECT_EQ(count("Remove"), 1);
  EXPECT_TRUE(frame.timers.empty());
  EXPECT_EQ(frame.unregistered, 1);
}

TEST_F(PlugView, SetFrameKeepsOneReferenceOnTheCurrentFrame) {
  ASSERT_TRUE(open());
  EXPECT_EQ(frame.refs, 2u);
  EXPECT_EQ(v().setFrame(view, frame.frame()), kResultOk);
  EXPECT_EQ(frame.refs, 2u) << "the same frame again";
  PlugFrame other;
  ASSERT_EQ(attach(), kResultOk);
  EXPECT_EQ(v().setFrame(view, other.frame()), kResultOk) << "setFrame after attached";
  // The frame keeps its own reference and one for the running timer, so 2 in all. The timer has to
  // be stopped on the run loop that started it, even after the view has moved to another frame.
  EXPECT_EQ(frame.refs, 1u + frame.timers.size())
      << "the old frame is released; the timer keeps its run loop";
  EXPECT_EQ(other.refs, 2u);
  // The second frame is local and is destroyed at the end of the test, so the view must let go of
  // it here.
  EXPECT_EQ(v().setFrame(view, nullptr), kResultOk);
  EXPECT_EQ(other.refs, 1u);
  // The view has no frame now, yet removing must still stop the timer on the first one, which
  // TearDown checks.
  EXPECT_EQ(v().removed(view), kResultOk);
}

TEST_F(PlugView, FailuresOfTheEditorAreContained) {
  ASSERT_TRUE(open(editorKind::full));
  ASSERT_EQ(attach(), kResultOk);
  // The exception must not cross the C table into the host. The bridge turns it into kResultFalse
  // and writes a line to stderr with the bridge function's name and the message.
  gScript->throwOnWheel = true;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(v().onWheel(view, 1), kResultFalse);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("kestrel: panic in BridgePlugViewWheel: wheel broke"), std::string::npos)
      << err;
}

}  // namespace
