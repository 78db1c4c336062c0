// Whole host sessions with the editor, through the built bundle under a real
// X server: the view is created, embedded in a host window, ticked, edited
// through with real pointer and key input, removed and released, next to
// the audio thread. The sanitizer build runs the session under
// LeakSanitizer (nothing may be left allocated); the ThreadSanitizer build
// runs the threaded cases (an audio thread processing without a break while
// the UI thread opens, ticks, edits through and closes the editor and
// selects programs): any race fails there.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "crestline/tables.h"
#include "open_editor.h"
#include "testhost.h"
#include "xhost.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define KESTREL_LSAN 1
#endif

namespace {

using namespace kestrel;
using namespace kestrel::vst3;
using namespace std::chrono_literals;
namespace x11 = kestrel::testhost::x11;
using crestline::kInputGain;
using crestline::kOutputGain;
using crestline::kProgramParameterID;
using crestline::kStage1Factor;

constexpr uint32_t kXkReturn = 0xff0d;

const char* const kClassNames[] = {"Crestline", "Crestline (2008)"};

// One instance of a class with the test host's handler and frame and a host
// window; the editor is opened and closed on it as often as a case likes.
// Everything here runs on the test's (UI) thread but the audio loop.
struct Session {
  explicit Session(const char* className) : module(testhost::CrestlineModulePath()) {
    if (!module.ok()) return;
    instance = std::make_unique<testhost::Instance>(module, module.ClassIndex(className));
  }

  bool Start() {
    if (!instance || !instance->ok() || !instance->Start(48000, 256)) return false;
    if (instance->e().setComponentHandler(instance->controller(), handler.handler()) != kResultOk) {
      return false;
    }
    x11::WaitUntil([&] { return (x = x11::XConnection::Connect()) != nullptr; });
    if (!x) return false;
    parent = x->CreateHostWindow(1000, 700);
    return true;
  }

  // createView("editor"), setFrame, attached, the first ticks.
  ::testing::AssertionResult Open() {
    const x11::OpenedEditor opened = x11::OpenEditor(*instance, frame, *x, parent);
    view = opened.view;
    child = opened.child;
    if (!opened.error.empty()) return ::testing::AssertionFailure() << opened.error;
    return ::testing::AssertionSuccess();
  }
  // removed, the last release; nothing of the editor may stay behind.
  void Close() {
    EXPECT_EQ(view->lpVtbl->removed(view), kResultOk);
    EXPECT_EQ(view->lpVtbl->release(view), 0u);
    view = nullptr;
    EXPECT_TRUE(frame.timers.empty()) << "a timer is still registered";
    EXPECT_TRUE(x11::TreeBelow(parent).empty()) << "a window of the editor is left";
  }
  void End() {
    if (view != nullptr) Close();
    if (x) x->Destroy(parent);
    instance->Stop();
    instance->c().terminate(instance->component());
    instance.reset();
    EXPECT_EQ(frame.refs, 1u) << "the frame is still held";
    EXPECT_EQ(handler.refs(), 1u) << "the handler is still held";
  }

  bool TickUntil(const std::function<bool()>& done) {
    return x11::WaitUntil([&] {
      frame.Tick();
      return done();
    });
  }
  // Ticks until the handler has seen the end of an edit of `id`.
  bool Edited(uint32_t id) {
    const bool ended = TickUntil([&] {
      for (const auto& c : handler.notifications()) {
        if (c.method == "endEdit" && c.id == id) return true;
      }
      return false;
    });
    handler.clear();
    return ended;
  }
  void Key(uint32_t keysym) {
    const uint8_t code = x->KeycodeOf(keysym);
    ASSERT_NE(code, 0) << keysym;
    x->Tap(code);
  }
  // A drag up the input gain knob with the real pointer.
  void DragInputGain() {
    x->MovePointer(child, 117, 200);
    x->Button(1, true);
    x->MovePointer(child, 117, 185);
    x->MovePointer(child, 117, 170);
    x->Button(1, false);
  }
  // A press on the stage 1 oversampling value field, a typed factor, Return.
  void TypeFactor(char digit) {
    x->Focus(child);
    x->MovePointer(child, 311, 210);
    x->Button(1, true);
    x->Button(1, false);
    frame.Tick(2);
    Key(static_cast<unsigned char>(digit));
    Key(kXkReturn);
  }
  tresult Scale(float factor) { return testhost::SetContentScale(view, factor); }
  double Value(uint32_t id) { return instance->e().getParamNormalized(instance->controller(), id); }

  testhost::Module module;
  std::unique_ptr<testhost::Instance> instance;
  testhost::RecordingHandler handler;
  testhost::PlugFrame frame;
  std::unique_ptr<x11::XConnection> x;
  xcb_window_t parent = 0;
  xcb_window_t child = 0;
  IPlugView* view = nullptr;
};

// The host's audio thread: processes 256-frame blocks without a break
// (audio loud enough to clip, so the meters move, automation of the input
// gain and, with `programs`, now and then a program change) until told to
// stop.
class AudioThread {
 public:
  explicit AudioThread(testhost::Instance& instance, bool programs = true)
      : thread_([this, &instance, programs] {
          testhost::ProcessBuffers buffers(2, 2, 256);
          testhost::ParameterChanges gain, program;
          gain.Add(kInputGain, 17, 0.3).Add(200, 0.7);
          program.Add(kProgramParameterID, 40, 2 / 8.0);
          for (int64_t k = 0; !stop_.load(); ++k) {
            buffers.FillInput(k % 3 == 0 ? 1.8f : 0.4f);
            buffers.inputChanges = programs && k % 50 == 49 ? program.changes()
                                   : k % 5 == 0             ? gain.changes()
                                                            : nullptr;
            if (instance.a().process(instance.audio(), buffers.data()) != kResultOk) ++failed_;
            blocks_.fetch_add(1);
          }
        }) {}
  ~AudioThread() { Stop(); }

  // Waits (bounded) until `more` further blocks have been processed.
  bool Runs(int64_t more = 3) {
    const int64_t until = blocks_.load() + more;
    return x11::WaitUntil([&] { return blocks_.load() >= until; }, 20s);
  }
  void Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  int64_t failed() const { return failed_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> blocks_{0}, failed_{0};
  std::thread thread_;
};

class EditorSession : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (const std::string why = x11::SkipReason(); !why.empty()) GTEST_SKIP() << why;
    session = std::make_unique<Session>(kClassNames[GetParam()]);
    ASSERT_TRUE(session->module.ok()) << session->module.error();
    ASSERT_TRUE(session->Start());
  }
  void TearDown() override {
    if (session && session->instance) session->End();
  }
  std::unique_ptr<Session> session;
};

INSTANTIATE_TEST_SUITE_P(Classes, EditorSession, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Current" : "Legacy"; });

// A whole session with the editor (audio with automation, the view opened,
// ticked, edited with the pointer and by typing, state saved and loaded, a
// program selected, the view removed and released, opened and closed once
// more, the instance terminated and released, the module unloaded) leaves
// nothing allocated.
TEST_P(EditorSession, LeavesNoLeaks) {
  Session& s = *session;
  {
    AudioThread audio(*s.instance);
    ASSERT_TRUE(audio.Runs());
    ASSERT_TRUE(s.Open());
    s.DragInputGain();
    EXPECT_TRUE(s.Edited(kInputGain));
    s.TypeFactor('6');
    EXPECT_TRUE(s.Edited(kStage1Factor));
    ASSERT_TRUE(audio.Runs());
    audio.Stop();
    EXPECT_EQ(audio.failed(), 0);
  }
  testhost::HostStream out;
  ASSERT_EQ(s.instance->c().getState(s.instance->component(), out.stream()), kResultOk);
  testhost::HostStream in(out.data);
  EXPECT_EQ(s.instance->c().setState(s.instance->component(), in.stream()), kResultOk);
  EXPECT_EQ(
      s.instance->e().setParamNormalized(s.instance->controller(), kProgramParameterID, 5 / 8.0),
      kResultOk);
  s.frame.Tick(5);
  s.Close();
  ASSERT_TRUE(s.Open());
  s.frame.Tick(3);
  s.Close();
  s.End();
  session.reset();  // the module is unloaded
#ifdef KESTREL_LSAN
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

// The UI thread opens the editor, ticks it, edits through it (pointer,
// typing, the host's own key calls) and closes it again, round after round,
// while the audio thread processes and plays automation and program changes.
TEST_P(EditorSession, OpenEditCloseWhileAudioRuns) {
  Session& s = *session;
  AudioThread audio(*s.instance);
  ASSERT_TRUE(audio.Runs());
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(audio.Runs());
    s.DragInputGain();
    EXPECT_TRUE(s.Edited(kInputGain));
    s.TypeFactor(static_cast<char>('6' + round));
    EXPECT_TRUE(s.Edited(kStage1Factor));
    EXPECT_DOUBLE_EQ(s.Value(kStage1Factor), (5 + round) / 15.0);
    ASSERT_TRUE(audio.Runs());
    s.frame.Tick(3);
    s.Close();
    ASSERT_TRUE(audio.Runs());
  }
  audio.Stop();
  EXPECT_EQ(audio.failed(), 0);
}

// Programs selected from the UI thread (as a host's program menu does)
// while the editor ticks and the audio thread plays automation: every
// selection reaches the host (restartComponent) and the last one's values
// are the controller's.
TEST_P(EditorSession, ProgramsSelectedWhileTheEditorTicksAndAudioRuns) {
  Session& s = *session;
  AudioThread audio(*s.instance, false);
  ASSERT_TRUE(s.Open());
  for (int program = 1; program < 9; ++program) {  // 0 is the one selected
    SCOPED_TRACE(program);
    s.handler.clear();
    ASSERT_EQ(s.instance->e().setParamNormalized(s.instance->controller(), kProgramParameterID,
                                                 program / 8.0),
              kResultOk);
    EXPECT_TRUE(s.TickUntil([&] {
      for (const auto& c : s.handler.notifications()) {
        if (c.method == "restartComponent" && (c.id & kParamValuesChanged) != 0) return true;
      }
      return false;
    })) << "no restartComponent(kParamValuesChanged)";
    ASSERT_TRUE(audio.Runs());
  }
  audio.Stop();
  EXPECT_EQ(audio.failed(), 0);
  // The last program ("Rippler") has an output gain of -2 dB.
  s.frame.Tick(3);
  EXPECT_DOUBLE_EQ(s.Value(kOutputGain), (-2 + 6) / 12.0);
}

// A project reloaded while the editor is open and the audio thread runs:
// the component's and the controller's state loaded again and again, and the
// content scale changed between loads (the panel repaints at a new size).
// The values end as the state has them.
TEST_P(EditorSession, StateLoadedAndScaleChangedWhileTheEditorIsOpen) {
  Session& s = *session;
  testhost::HostStream saved;
  ASSERT_EQ(s.instance->c().getState(s.instance->component(), saved.stream()), kResultOk);
  const double factor = s.Value(kStage1Factor);
  AudioThread audio(*s.instance, false);
  ASSERT_TRUE(s.Open());
  s.TypeFactor('9');
  EXPECT_TRUE(s.Edited(kStage1Factor));
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    testhost::HostStream component(saved.data), controller(saved.data);
    EXPECT_EQ(s.instance->c().setState(s.instance->component(), component.stream()), kResultOk);
    EXPECT_EQ(s.instance->e().setComponentState(s.instance->controller(), controller.stream()),
              kResultOk);
    const float f = round % 2 ? 1.0f : 1.5f;
    ASSERT_EQ(s.Scale(f), kResultOk);
    const auto w = static_cast<uint16_t>(std::lround(804 * f));
    EXPECT_TRUE(s.TickUntil([&] {
      auto g = s.x->GeometrySize(s.child);
      return g && g->first == w;
    })) << "the editor window takes the new size";
    ASSERT_TRUE(audio.Runs());
  }
  audio.Stop();
  EXPECT_EQ(audio.failed(), 0);
  EXPECT_DOUBLE_EQ(s.Value(kStage1Factor), factor);
}

}  // namespace
