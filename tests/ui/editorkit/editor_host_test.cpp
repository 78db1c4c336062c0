// Editors through the real boundary under a real X server: a built module is
// loaded with dlopen, its instance is driven through the C tables, and the
// view from createView("editor") is embedded in a host window of the test.
// The test host plays the DAW: IPlugFrame with the resize answers of real
// hosts, the Linux run loop (ticked by the test, or as an event loop),
// XTEST input, read-back of what was shown, and a fresh connection that
// checks no window of ours is left.
//
// The host behaviours (HostBehaviour.*) run for every class of
// kEditorModules: both of the fixture and both of the product. PatternEditor.* check what the
// fixture's known editor paints and edits.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pattern_editor.h"
#include "testhost.h"
#include "xhost.h"

namespace {

using namespace kestrel;
using namespace kestrel::vst3;
using namespace std::chrono_literals;
namespace x11 = kestrel::testhost::x11;
using testhost::PlugFrame;

constexpr uint32_t kGain = 0;

struct editorModule {
  const char* name;
  std::string path;
  const char* className;
};

const editorModule kEditorModules[] = {
    {"ViewPluginFixed", KESTREL_VIEWPLUGIN_PATH, "ViewPlugin Fixed"},
    {"ViewPluginResizable", KESTREL_VIEWPLUGIN_PATH, "ViewPlugin Resizable"},
    {"Crestline", testhost::CrestlineModulePath(), "Crestline"},
    {"Crestline2008", testhost::CrestlineModulePath(), "Crestline (2008)"},
};

bool sameRect(const ViewRect& a, const ViewRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// One instance with a handler, a host window and, once opened, a view.
class editorRig {
 public:
  editorRig(const testhost::Module& module, const char* className, x11::XConnection& x) : x_(x) {
    instance = std::make_unique<testhost::Instance>(module, module.ClassIndex(className));
    if (!instance->ok()) return;
    instance->c().initialize(instance->component(), nullptr);
    instance->e().setComponentHandler(instance->controller(), handler.handler());
    parent = x.CreateHostWindow(800, 600);
  }
  ~editorRig() { close(); }

  bool open(PlugFrame* f) {
    view = instance->e().createView(instance->controller(), "editor");
    if (view == nullptr) return false;
    if (f != nullptr) v().setFrame(view, f->frame());
    return true;
  }
  tresult attach() {
    return v().attached(view, reinterpret_cast<void*>(uintptr_t{parent}),
                        kPlatformTypeX11EmbedWindowID);
  }
  void release() {
    if (view != nullptr) v().release(view);
    view = nullptr;
  }
  void close() {
    release();
    if (parent != 0) x_.Destroy(parent);
    parent = 0;
    if (instance) instance->c().terminate(instance->component());
    instance.reset();
  }
  const IPlugViewVtbl& v() const { return *view->lpVtbl; }
  ViewRect size() {
    ViewRect r{};
    v().getSize(view, &r);
    return r;
  }
  tresult scale(float factor) { return testhost::SetContentScale(view, factor); }
  // Our window inside the host window (0 when there is none).
  xcb_window_t child() {
    auto c = x_.Children(parent);
    return c.empty() ? 0 : c.front();
  }
  int count(const char* method) const {
    int n = 0;
    for (auto& c : handler.notifications()) n += c.method == method;
    return n;
  }

  x11::XConnection& x_;
  testhost::RecordingHandler handler;
  std::unique_ptr<testhost::Instance> instance;
  xcb_window_t parent = 0;
  IPlugView* view = nullptr;
};

class EditorHostBase {
 protected:
  bool setUp(const editorModule& m) {
    if (const std::string why = x11::SkipReason(); !why.empty()) {
      skip = why;
      return false;
    }
    // Xvfb now and then refuses a connection right after many others have
    // come and gone; the test host retries within its bound.
    x11::WaitUntil([&] { return (x = x11::XConnection::Connect()) != nullptr; });
    if (!x) return false;
    module = std::make_unique<testhost::Module>(m.path);
    if (!module->ok()) return false;
    rig = std::make_unique<editorRig>(*module, m.className, *x);
    return rig->instance->ok();
  }
  void tearDown() {
    if (!rig) return;
    const xcb_window_t parent = rig->parent;
    rig->release();
    EXPECT_TRUE(frame.timers.empty()) << "a timer is still registered";
    if (parent != 0) {
      EXPECT_TRUE(x11::TreeBelow(parent).empty()) << "a window of ours is left";
    }
    rig.reset();
    EXPECT_EQ(frame.refs, 1u);
  }
  // Ticks the host's run loop until `done` (bounded).
  bool tickUntil(const std::function<bool()>& done) {
    return x11::WaitUntil([&] {
      frame.Tick();
      return done();
    });
  }
  bool geometryIs(xcb_window_t w, int32_t width, int32_t height) {
    return tickUntil([&] {
      auto g = x->GeometrySize(w);
      return g && g->first == width && g->second == height;
    });
  }

  std::string skip;
  std::unique_ptr<x11::XConnection> x;
  std::unique_ptr<testhost::Module> module;
  PlugFrame frame;
  std::unique_ptr<editorRig> rig;
};

class HostBehaviour : public EditorHostBase, public ::testing::TestWithParam<editorModule> {
 protected:
  void SetUp() override {
    const bool ok = setUp(GetParam());
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_TRUE(ok) << "cannot load " << GetParam().path << ": "
                    << (module ? module->error() : "no X connection");
  }
  void TearDown() override { tearDown(); }
};

TEST_P(HostBehaviour, AttachShowsTheWindowBeforeReturningAndDetachesCleanly) {
  ASSERT_TRUE(rig->open(&frame));
  const ViewRect initial = rig->size();
  EXPECT_EQ(initial.left, 0);
  EXPECT_GT(initial.right, 0) << "getSize before attached";
  ASSERT_EQ(rig->attach(), kResultOk);

  // From the test's own connection, without any tick: mapped, embedded.
  const xcb_window_t child = rig->child();
  ASSERT_NE(child, 0u);
  EXPECT_EQ(x->MapState(child), XCB_MAP_STATE_VIEWABLE);
  auto info = x->GetProperty(child, x->Atom("_XEMBED_INFO"));
  ASSERT_TRUE(info.has_value());
  ASSERT_EQ(info->bytes.size(), 8u);
  EXPECT_EQ(info->bytes[4] & 1, 1) << "XEMBED_MAPPED";
  auto g = x->GeometrySize(child);
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->first, initial.right);
  EXPECT_EQ(g->second, initial.bottom);
  ASSERT_EQ(frame.timers.size(), 1u);
  EXPECT_EQ(frame.timers[0].milliseconds, 16u);

  frame.Tick(3);
  EXPECT_EQ(rig->attach(), kResultFalse) << "attached twice";
  EXPECT_EQ(x->Children(rig->parent).size(), 1u);
  ASSERT_EQ(rig->v().removed(rig->view), kResultOk);
  EXPECT_EQ(rig->v().removed(rig->view), kResultFalse) << "removed without attached";
  EXPECT_TRUE(frame.timers.empty());
  EXPECT_TRUE(x11::TreeBelow(rig->parent).empty());
  ASSERT_EQ(rig->attach(), kResultOk) << "attached again";
  EXPECT_EQ(rig->v().removed(rig->view), kResultOk);
}

TEST_P(HostBehaviour, ContentScaleBeforeAndAfterAttached) {
  ASSERT_TRUE(rig->open(&frame));
  const ViewRect initial = rig->size();
  // One host sends 1.0 first and the real factor later.
  EXPECT_EQ(rig->scale(1.0f), kResultOk);
  EXPECT_TRUE(sameRect(rig->size(), initial));
  ASSERT_EQ(rig->attach(), kResultOk);
  EXPECT_TRUE(frame.resizes.empty());
  const xcb_window_t child = rig->child();
  for (float f : {0.5f, 1.25f, 2.0f, 3.0f}) {
    SCOPED_TRACE(f);
    ASSERT_EQ(rig->scale(f), kResultOk);
    const int32_t w = static_cast<int32_t>(std::lround(initial.right * double{f}));
    const int32_t h = static_cast<int32_t>(std::lround(initial.bottom * double{f}));
    ASSERT_FALSE(frame.resizes.empty());
    EXPECT_TRUE(sameRect(frame.resizes.back(), ViewRect{0, 0, w, h}));
    EXPECT_TRUE(sameRect(rig->size(), ViewRect{0, 0, w, h})) << "answered inside resizeView";
    EXPECT_TRUE(geometryIs(child, w, h));
  }
  const ViewRect before = rig->size();
  const size_t requests = frame.resizes.size();
  EXPECT_EQ(rig->scale(9.0f), kResultFalse) << "out of range";
  EXPECT_EQ(frame.resizes.size(), requests);
  EXPECT_TRUE(sameRect(rig->size(), before));
  EXPECT_EQ(rig->v().removed(rig->view), kResultOk);
  rig->release();

  // A factor set before the attach: the window opens at the old size and
  // the scaled size is asked for during the attach.
  ASSERT_TRUE(rig->open(&frame));
  ASSERT_EQ(rig->scale(2.0f), kResultOk);
  ASSERT_EQ(rig->attach(), kResultOk);
  const ViewRect doubled{0, 0, initial.right * 2, initial.bottom * 2};
  EXPECT_TRUE(sameRect(frame.resizes.back(), doubled));
  EXPECT_TRUE(sameRect(rig->size(), doubled));
  EXPECT_TRUE(geometryIs(rig->child(), doubled.right, doubled.bottom));
  EXPECT_EQ(rig->v().removed(rig->view), kResultOk);
}

TEST_P(HostBehaviour, HostsThatAnswerResizeViewLaterOrNever) {
  for (auto answer : {PlugFrame::ResizeAnswer::later, PlugFrame::ResizeAnswer::never}) {
    SCOPED_TRACE(answer == PlugFrame::ResizeAnswer::later ? "later" : "never");
    frame.answer = answer;
    ASSERT_TRUE(rig->open(&frame));
    const ViewRect initial = rig->size();
    ASSERT_EQ(rig->attach(), kResultOk);
    ASSERT_EQ(rig->scale(2.0f), kResultOk);
    EXPECT_TRUE(sameRect(rig->size(), initial)) << "getSize keeps the old size until onSize";
    frame.Tick(2);
    const ViewRect doubled{0, 0, initial.right * 2, initial.bottom * 2};
    if (answer == PlugFrame::ResizeAnswer::later) {
      EXPECT_EQ(frame.AnswerResizes(), std::vector<tresult>{kResultOk});
      EXPECT_TRUE(sameRect(rig->size(), doubled));
      EXPECT_TRUE(geometryIs(rig->child(), doubled.right, doubled.bottom));
    } else {
      EXPECT_TRUE(geometryIs(rig->child(), initial.right, initial.bottom));
    }
    EXPECT_EQ(rig->v().removed(rig->view), kResultOk);
    rig->release();
  }
}

TEST_P(HostBehaviour, SetFrameAfterAttached) {
  ASSERT_TRUE(rig->open(&frame));
  ASSERT_EQ(rig->attach(), kResultOk);
  PlugFrame other;
  EXPECT_EQ(rig->v().setFrame(rig->view, other.frame()), kResultOk);
  ASSERT_EQ(rig->scale(2.0f), kResultOk);
  EXPECT_EQ(other.resizes.size(), 1u) << "resize requests go to the new frame";
  EXPECT_TRUE(frame.resizes.empty());
  frame.Tick(2);  // the timer stays with the run loop it was registered on
  EXPECT_EQ(rig->v().removed(rig->view), kResultOk);
  EXPECT_TRUE(frame.timers.empty());
  rig->release();
  EXPECT_EQ(other.refs, 1u);
}

// Hosts without a timer source: the attach fails and leaves nothing.
TEST_P(HostBehaviour, AttachWithoutFrameRunLoopOrTimer) {
  struct hostCase {
    const char* name;
    bool frame;
    bool runLoop;
    tresult registerResult;
  };
  for (const hostCase& c : {hostCase{"no frame", false, true, kResultOk},
                            hostCase{"no run loop", true, false, kResultOk},
                            hostCase{"refused timer", true, true, kResultFalse}}) {
    SCOPED_TRACE(c.name);
    frame.offerRunLoop = c.runLoop;
    frame.registerTimerResult = c.registerResult;
    ASSERT_TRUE(rig->open(c.frame ? &frame : nullptr));
    EXPECT_EQ(rig->attach(), kResultFalse);
    EXPECT_TRUE(frame.timers.empty());
    EXPECT_TRUE(x11::TreeBelow(rig->parent).empty());
    rig->release();
  }
}

// A parent that does not exist and an InputOnly parent: the attach fails
// with no timer and no window left.
TEST_P(HostBehaviour, AttachToABadParent) {
  x11::WindowOptions inputOnly;
  inputOnly.inputOnly = true;
  const xcb_window_t inputOnlyParent = x->CreateWindow(inputOnly);
  const xcb_window_t missing = xcb_generate_id(x->conn());
  for (xcb_window_t bad : {missing, inputOnlyParent}) {
    ASSERT_TRUE(rig->open(&frame));
    EXPECT_EQ(rig->v().attached(rig->view, reinterpret_cast<void*>(uintptr_t{bad}),
                                kPlatformTypeX11EmbedWindowID),
              kResultFalse);
    EXPECT_TRUE(frame.timers.empty());
    EXPECT_TRUE(x11::TreeBelow(bad).empty());
    EXPECT_EQ(rig->attach(), kResultOk) << "the view attaches to a good parent afterwards";
    rig->release();
  }
  x->Destroy(inputOnlyParent);
}

// The host destroys its window before removed; the next tick delivers
// EventClosed and the editor stops its timer from inside that timer's own
// onTimer, with run loops that release at once, release at the end of the
// round, or run as an event loop.
TEST_P(HostBehaviour, HostWindowDestroyedBeforeRemoved) {
  enum class loop { ticked, deferred, eventLoop };
  for (loop l : {loop::ticked, loop::deferred, loop::eventLoop}) {
    SCOPED_TRACE(static_cast<int>(l));
    frame.deferRelease = l == loop::deferred;
    if (rig->parent == 0) rig->parent = x->CreateHostWindow(800, 600);
    ASSERT_TRUE(rig->open(&frame));
    ASSERT_EQ(rig->attach(), kResultOk);
    x->Destroy(rig->parent);
    rig->parent = 0;
    if (l == loop::eventLoop) {
      EXPECT_TRUE(frame.RunFor(5000ms, [&] { return frame.timers.empty(); }));
    } else {
      EXPECT_TRUE(tickUntil([&] { return frame.timers.empty(); }));
    }
    EXPECT_EQ(rig->v().removed(rig->view), kResultOk) << "nothing left to remove";
    rig->release();
  }
}

TEST_P(HostBehaviour, ViewReleasedWhileAttached) {
  ASSERT_TRUE(rig->open(&frame));
  ASSERT_EQ(rig->attach(), kResultOk);
  frame.Tick();
  rig->release();
  EXPECT_TRUE(frame.timers.empty());
  EXPECT_TRUE(x11::TreeBelow(rig->parent).empty());
}

// Hosts toggle the editor window while audio runs: 50 times open, show and
// close (every fifth by releasing the attached view), with process running
// on another thread all the time.
TEST_P(HostBehaviour, OpenAndCloseFiftyTimesWhileProcessing) {
  ASSERT_TRUE(rig->instance->Start(48000, 256));
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    testhost::ProcessBuffers buffers(2, 2, 256);
    buffers.FillInput(0.25f);
    while (!stop.load()) {
      rig->instance->a().process(rig->instance->audio(), buffers.data());
      blocks.fetch_add(1);
    }
  });
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(rig->open(&frame));
    ASSERT_EQ(rig->attach(), kResultOk) << i;
    frame.Tick(2);
    if (i % 5 != 4) {
      EXPECT_EQ(rig->v().removed(rig->view), kResultOk);
    }
    rig->release();
    ASSERT_TRUE(frame.timers.empty()) << i;
  }
  stop.store(true);
  audio.join();
  EXPECT_GT(blocks.load(), 0);
  EXPECT_TRUE(x11::TreeBelow(rig->parent).empty());
  rig->instance->Stop();
}

TEST_P(HostBehaviour, TwoViewsOfTwoInstancesAtOnce) {
  editorRig second(*module, GetParam().className, *x);
  ASSERT_TRUE(second.instance->ok());
  PlugFrame secondFrame;
  ASSERT_TRUE(rig->open(&frame));
  ASSERT_TRUE(second.open(&secondFrame));
  ASSERT_EQ(rig->attach(), kResultOk);
  ASSERT_EQ(second.attach(), kResultOk);
  frame.Tick(2);
  secondFrame.Tick(2);
  EXPECT_NE(rig->child(), 0u);
  EXPECT_NE(second.child(), 0u);
  EXPECT_EQ(rig->v().removed(rig->view), kResultOk);
  EXPECT_NE(second.child(), 0u) << "the other view stays";
  secondFrame.Tick(2);
  EXPECT_EQ(second.v().removed(second.view), kResultOk);
  second.release();
  EXPECT_TRUE(secondFrame.timers.empty());
  EXPECT_TRUE(x11::TreeBelow(second.parent).empty());
}

// Host notifications: a factory program selected from the host while audio
// runs reaches the host's handler within a few ticks of the editor's timer.
TEST_P(HostBehaviour, ProgramSelectedDuringProcessingReachesTheHost) {
  const auto& ec = rig->instance->e();
  uint32_t program = kNoParamId;
  for (int32_t i = 0; i < ec.getParameterCount(rig->instance->controller()); ++i) {
    ParameterInfo info{};
    ec.getParameterInfo(rig->instance->controller(), i, &info);
    if ((info.flags & kIsProgramChange) != 0) program = info.id;
  }
  ASSERT_NE(program, kNoParamId) << "no program-change parameter";
  ASSERT_TRUE(rig->instance->Start(48000, 256));
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    testhost::ProcessBuffers buffers(2, 2, 256);
    while (!stop.load()) rig->instance->a().process(rig->instance->audio(), buffers.data());
  });
  ASSERT_TRUE(rig->open(&frame));
  ASSERT_EQ(rig->attach(), kResultOk);
  rig->handler.clear();
  EXPECT_EQ(ec.setParamNormalized(rig->instance->controller(), program, 1.0), kResultOk);
  int ticks = 0;
  const bool told = x11::WaitUntil([&] {
    frame.Tick();
    ++ticks;
    for (auto& c : rig->handler.notifications()) {
      if (c.method == "restartComponent" && (c.id & kParamValuesChanged) != 0) return true;
    }
    return false;
  });
  stop.store(true);
  audio.join();
  EXPECT_TRUE(told);
  EXPECT_LE(ticks, 50);
  EXPECT_EQ(rig->v().removed(rig->view), kResultOk);
  rig->instance->Stop();
}

INSTANTIATE_TEST_SUITE_P(Modules, HostBehaviour, ::testing::ValuesIn(kEditorModules),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The fixture's pattern editor ---

class PatternEditor : public EditorHostBase, public ::testing::Test {
 protected:
  void SetUp() override {
    const bool ok = setUp(kEditorModules[0]);
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_TRUE(ok);
    ASSERT_TRUE(rig->open(&frame));
  }
  void TearDown() override { tearDown(); }

  // Pixels of our window that differ from the pattern at `scale` and `gain`.
  int mismatches(double scale, double gain) {
    const ViewRect r = rig->size();
    const auto w = static_cast<uint16_t>(r.right - r.left);
    const auto h = static_cast<uint16_t>(r.bottom - r.top);
    const std::vector<uint32_t> got = x->GetImage(rig->child(), 0, 0, w, h);
    if (got.size() != size_t{w} * h) return w * h;
    int bad = 0;
    for (int y = 0; y < h; ++y) {
      for (int xx = 0; xx < w; ++xx) {
        const viewtest::Rgb c = viewtest::PatternAt((xx + 0.5) / scale, (y + 0.5) / scale, gain);
        const uint32_t want = uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
        bad += (got[size_t{static_cast<size_t>(y)} * w + xx] & 0xFFFFFF) != want;
      }
    }
    return bad;
  }
  double gain() {
    return rig->instance->e().getParamNormalized(rig->instance->controller(), kGain);
  }
  // Ticks until the handler has seen `n` calls of `method`.
  bool waitFor(const char* method, int n = 1) {
    return tickUntil([&] { return rig->count(method) >= n; });
  }
  // Gives our window the keyboard focus and waits until the editor has it.
  void focus() {
    x->Focus(rig->child());
    frame.Tick(2);
  }
};

TEST_F(PatternEditor, FirstPictureIsShownBeforeAttachReturns) {
  ASSERT_EQ(rig->attach(), kResultOk);
  EXPECT_EQ(mismatches(1, 0.5), 0);
  EXPECT_EQ(rig->v().removed(rig->view), kResultOk);
}

TEST_F(PatternEditor, PaintsAtTheContentScale) {
  ASSERT_EQ(rig->scale(2.0f), kResultOk);
  ASSERT_EQ(rig->attach(), kResultOk);
  EXPECT_TRUE(geometryIs(rig->child(), 2 * viewtest::kLogicalWidth, 2 * viewtest::kLogicalHeight));
  EXPECT_TRUE(tickUntil([&] { return mismatches(2, 0.5) == 0; }));
  EXPECT_EQ(rig->v().removed(rig->view), kResultOk);
}

TEST_F(PatternEditor, PointerDragSendsBeginPerformEndAndRepaints) {
  ASSERT_EQ(rig->attach(), kResultOk);
  const xcb_window_t child = rig->child();
  rig->handler.clear();
  x->MovePointer(child, 20, 60);
  x->Button(1, true);
  x->MovePointer(child, 100, 60);
  x->MovePointer(child, 150, 60);
  x->Button(1, false);
  ASSERT_TRUE(waitFor("endEdit"));
  auto calls = rig->handler.notifications();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front().method, "beginEdit");
  EXPECT_EQ(calls.back().method, "endEdit");
  for (size_t i = 1; i + 1 < calls.size(); ++i) {
    EXPECT_EQ(calls[i].method, "performEdit");
    EXPECT_EQ(calls[i].id, kGain);
  }
  EXPECT_DOUBLE_EQ(calls[calls.size() - 2].value, 150.0 / viewtest::kLogicalWidth);
  EXPECT_DOUBLE_EQ(gain(), 150.0 / viewtest::kLogicalWidth);
  EXPECT_TRUE(tickUntil([&] { return mismatches(1, gain()) == 0; }));
  EXPECT_EQ(rig->v().removed(rig->view), kResultOk);
}

// The drag's pointer positions reach the content in logical units: at scale
// 2 the same logical point is twice as far into the window.
TEST_F(PatternEditor, PointerPositionsAreLogicalAtScale) {
  ASSERT_EQ(rig->scale(2.0f), kResultOk);
  ASSERT_EQ(rig->attach(), kResultOk);
  const xcb_window_t child = rig->child();
  ASSERT_TRUE(geometryIs(child, 2 * viewtest::kLogicalWidth, 2 * viewtest::kLogicalHeight));
  rig->handler.clear();
  x->MovePointer(child, 201, 120);
  x->Button(1, true);
  x->Button(1, false);
  ASSERT_TRUE(waitFor("endEdit"));
  EXPECT_DOUBLE_EQ(gain(), 100.5 / viewtest::kLogicalWidth);
  EXPECT_EQ(rig->v().removed(rig->view), kResultOk);
}

// Losing the focus during a drag ends the gesture (and the grab) before the
// content sees the focus-out; the release that follows sends nothing more.
TEST_F(PatternEditor, FocusLossEndsADrag) {
  ASSERT_EQ(rig->attach(), kResultOk);
  const xcb_window_t child = rig->child();
  rig->handler.clear();
  x->MovePointer(child, 30, 60);
  x->Button(1, true);
  ASSERT_TRUE(waitFor("beginEdit"));
  EXPECT_EQ(rig->v().onFocus(rig->view, 0), kResultOk);
  EXPECT_EQ(rig->count("endEdit"), 1) << "ended inside onFocus";
  x->Button(1, false);
  x->MovePointer(child, 90, 60);
  frame.Tick(5);
  EXPECT_EQ(rig->count("endEdit"), 1);
  EXPECT_EQ(rig->count("beginEdit"), 1);
  EXPECT_EQ(rig->v().removed(rig->view), kResultOk);
}

// The host destroys its window in the middle of a drag: the gesture still
// ends with an end edit when the editor removes itself.
TEST_F(PatternEditor, HostWindowDestroyedDuringADrag) {
  ASSERT_EQ(rig->attach(), kResultOk);
  rig->handler.clear();
  x->MovePointer(rig->child(), 30, 60);
  x->Button(1, true);
  ASSERT_TRUE(waitFor("beginEdit"));
  x->Destroy(rig->parent);
  rig->parent = 0;
  EXPECT_TRUE(tickUntil([&] { return frame.timers.empty(); }));
  x->Button(1, false);
  EXPECT_EQ(rig->count("endEdit"), 1);
  EXPECT_EQ(rig->v().removed(rig->view), kResultOk);
}

TEST_F(PatternEditor, HostWheelAndKeys) {
  ASSERT_EQ(rig->attach(), kResultOk);
  rig->handler.clear();
  EXPECT_EQ(rig->v().onWheel(rig->view, 1), kResultTrue);
  EXPECT_DOUBLE_EQ(gain(), 0.51);
  EXPECT_EQ(rig->count("performEdit"), 1);
  EXPECT_EQ(rig->v().onKeyDown(rig->view, u'z', 0, 0), kResultTrue);
  EXPECT_EQ(rig->v().onKeyDown(rig->view, u'a', 0, 0), kResultFalse);
  EXPECT_EQ(rig->v().onFocus(rig->view, 1), kResultOk);
  EXPECT_EQ(rig->v().removed(rig->view), kResultOk);
}

TEST_F(PatternEditor, UnusedKeysGoOnToTheHostWindow) {
  ASSERT_EQ(rig->attach(), kResultOk);
  focus();
  const uint8_t key = x->KeycodeOf('a');
  ASSERT_NE(key, 0);
  x->Tap(key);
  const xcb_window_t parent = rig->parent;
  bool seen = false;
  for (int i = 0; i < 200 && !seen; ++i) {
    frame.Tick();
    seen = x->WaitEvent(
               [&](const xcb_generic_event_t& e) {
                 return (e.response_type & 0x7F) == XCB_KEY_PRESS &&
                        reinterpret_cast<const xcb_key_press_event_t&>(e).event == parent;
               },
               20ms) != nullptr;
  }
  EXPECT_TRUE(seen) << "the host window never saw the key";
  EXPECT_EQ(rig->v().removed(rig->view), kResultOk);
}

TEST_F(PatternEditor, CopyAndPasteThroughTheClipboard) {
  ASSERT_EQ(rig->attach(), kResultOk);
  focus();
  x->Tap(x->KeycodeOf('c'));
  x11::ClipboardPeer peer;
  // The peer's request waits for our answer, which the editor gives while
  // the host ticks it.
  std::optional<x11::XConnection::Property> copied;
  ASSERT_TRUE(x11::WaitUntil([&] {
    copied = peer.Paste(
        "UTF8_STRING", [&] { frame.Tick(); }, 100ms);
    return copied.has_value() && copied->bytes == "gain=0.500000";
  }));

  ASSERT_TRUE(peer.Own(x11::ClipboardPeer::Offer::StringOnly, "0.75"));
  rig->handler.clear();
  x->Tap(x->KeycodeOf('v'));
  EXPECT_TRUE(tickUntil([&] { return gain() == 0.75; }));
  EXPECT_EQ(rig->count("beginEdit"), 1);
  EXPECT_EQ(rig->count("endEdit"), 1);
  EXPECT_EQ(rig->v().removed(rig->view), kResultOk);
}

}  // namespace
