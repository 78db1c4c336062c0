// The Crestline editor as a host uses it: the built bundle is loaded with
// dlopen, each class's instance is driven through the C tables, and the view
// from createView("editor") is embedded in a host window under a real X
// server. Input is real (XTEST pointer, wheel and keys, a second client
// owning the CLIPBOARD); what the panel shows is read back from the server,
// and every edit is checked where the host sees it: its component handler.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "crestline/tables.h"
#include "open_editor.h"
#include "panel_pictures.h"
#include "testhost.h"
#include "xhost.h"

namespace {

using namespace kestrel;
using namespace kestrel::vst3;
using namespace std::chrono_literals;
namespace x11 = kestrel::testhost::x11;
using crestline::kHardClip;
using crestline::kInputGain;
using crestline::kOutputGain;
using crestline::kProgramParameterID;
using crestline::kStage1Factor;
using testhost::PlugFrame;

using crestline::panel::differing;
using crestline::panel::readoutShows;

constexpr int kWidth = 804;
constexpr int kHeight = 488;

// Keysyms of the keys the tests press.
constexpr uint32_t kXkTab = 0xff09;
constexpr uint32_t kXkReturn = 0xff0d;
constexpr uint32_t kXkRight = 0xff53;
constexpr uint32_t kXkControlL = 0xffe3;
constexpr uint32_t kXkEscape = 0xff1b;
constexpr uint32_t kXkShiftL = 0xffe1;

// Normalised values of the Crestline parameters.
double gainNorm(double dB) {
  return (dB + 6) / 12;
}
double factorNorm(int factor) {
  return (factor - 1) / 15.0;
}

struct crestlineClass {
  const char* name;
  const char* className;
  bool legacy;
};
const crestlineClass kClasses[] = {
    {"Current", "Crestline", false},
    {"Legacy", "Crestline (2008)", true},
};

// One Crestline instance with the test host's handler and frame, a host
// window and, once opened, an attached editor.
class CrestlineEditor : public ::testing::TestWithParam<crestlineClass> {
 protected:
  void SetUp() override {
    if (const std::string why = x11::SkipReason(); !why.empty()) GTEST_SKIP() << why;
    x11::WaitUntil([&] { return (x = x11::XConnection::Connect()) != nullptr; });
    ASSERT_TRUE(x) << "no X connection";
    module = std::make_unique<testhost::Module>(testhost::CrestlineModulePath());
    ASSERT_TRUE(module->ok()) << module->error();
    instance =
        std::make_unique<testhost::Instance>(*module, module->ClassIndex(GetParam().className));
    ASSERT_TRUE(instance->ok());
    ASSERT_TRUE(instance->Start(48000, 256));
    ASSERT_EQ(instance->e().setComponentHandler(instance->controller(), handler.handler()),
              kResultOk);
    parent = x->CreateHostWindow(1200, 900);
  }
  void TearDown() override {
    if (!instance) return;
    if (view != nullptr) {
      EXPECT_EQ(view->lpVtbl->removed(view), kResultOk);
      view->lpVtbl->release(view);
    }
    EXPECT_TRUE(frame.timers.empty()) << "a timer is still registered";
    EXPECT_TRUE(x11::TreeBelow(parent).empty()) << "a window of ours is left";
    x->Destroy(parent);
    instance->Stop();
    instance->c().terminate(instance->component());
    instance.reset();
    EXPECT_EQ(frame.refs, 1u);
  }

  // createView("editor"), setFrame, attached; then the first picture.
  void open() {
    const x11::OpenedEditor opened = x11::OpenEditor(*instance, frame, *x, parent);
    view = opened.view;
    child = opened.child;
    ASSERT_EQ(opened.error, "");
    handler.clear();
  }
  tresult scale(float factor) { return testhost::SetContentScale(view, factor); }
  std::vector<uint32_t> picture() { return x->GetImage(child, 0, 0, kWidth, kHeight); }
  double value(uint32_t id) { return instance->e().getParamNormalized(instance->controller(), id); }
  bool tickUntil(const std::function<bool()>& done) {
    return x11::WaitUntil([&] {
      frame.Tick();
      return done();
    });
  }
  // Ticks until the handler has seen an end edit of `id`, then checks the
  // whole gesture: begin first, end last, performs of `id` between them.
  // Returns the last performed value (NaN when the gesture is malformed).
  double gesture(uint32_t id) {
    const bool ended = tickUntil([&] {
      for (auto& c : handler.notifications()) {
        if (c.method == "endEdit" && c.id == id) return true;
      }
      return false;
    });
    EXPECT_TRUE(ended) << "no end edit of " << id;
    const auto calls = handler.notifications();
    handler.clear();
    if (!ended || calls.size() < 3) return std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(calls.front().method, "beginEdit");
    EXPECT_EQ(calls.front().id, id);
    EXPECT_EQ(calls.back().method, "endEdit");
    double last = std::numeric_limits<double>::quiet_NaN();
    for (size_t i = 1; i + 1 < calls.size(); ++i) {
      EXPECT_EQ(calls[i].method, "performEdit");
      EXPECT_EQ(calls[i].id, id);
      last = calls[i].value;
    }
    return last;
  }
  bool readoutIs(const std::u32string& text) {
    return tickUntil([&] { return readoutShows(picture(), text); });
  }
  void click(int16_t px, int16_t py) {
    x->MovePointer(child, px, py);
    x->Button(1, true);
    x->Button(1, false);
  }
  void key(uint32_t keysym) {
    const uint8_t code = x->KeycodeOf(keysym);
    ASSERT_NE(code, 0) << keysym;
    x->Tap(code);
  }
  void typeText(const std::string& text) {
    for (char c : text) key(static_cast<unsigned char>(c));
  }
  void controlKey(uint32_t keysym) {
    const uint8_t control = x->KeycodeOf(kXkControlL);
    x->Key(control, true);
    key(keysym);
    x->Key(control, false);
  }
  // Plays one block of constant input through the instance's processor.
  void process(float level) {
    testhost::ProcessBuffers buffers(2, 2, 256);
    buffers.FillInput(level);
    ASSERT_EQ(instance->a().process(instance->audio(), buffers.data()), kResultOk);
  }

  std::unique_ptr<x11::XConnection> x;
  std::unique_ptr<testhost::Module> module;
  std::unique_ptr<testhost::Instance> instance;
  testhost::RecordingHandler handler;
  PlugFrame frame;
  xcb_window_t parent = 0;
  xcb_window_t child = 0;
  IPlugView* view = nullptr;
};

TEST_P(CrestlineEditor, ShowsThePanelWithTheReadoutOfTheInputGain) {
  ViewRect size{};
  view = instance->e().createView(instance->controller(), "editor");
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->lpVtbl->getSize(view, &size), kResultOk);
  EXPECT_EQ(size.right - size.left, kWidth);
  EXPECT_EQ(size.bottom - size.top, kHeight);
  view->lpVtbl->release(view);
  view = nullptr;
  open();
  EXPECT_EQ(x->MapState(child), XCB_MAP_STATE_VIEWABLE);
  EXPECT_TRUE(readoutIs(U"Input Gain: -0.1 dB")) << "the default program's input gain";
  EXPECT_FALSE(readoutShows(picture(), U"Input Gain: -0.2 dB"))
      << "the read-back tells digits apart";
  auto title = x->GetProperty(child, XCB_ATOM_WM_NAME);
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(title->bytes, GetParam().className);
}

// Drag, double press, wheel, arrow keys after Tab, and the host's own key
// calls: every change reaches the host as one begin/perform/end gesture,
// and the readout names the control last moved.
TEST_P(CrestlineEditor, PointerWheelAndKeysEditThroughTheHostsHandler) {
  open();
  const double gain0 = value(kInputGain);
  EXPECT_DOUBLE_EQ(gain0, gainNorm(-0.1));

  // Up by 50 units: a quarter of the travel.
  x->MovePointer(child, 117, 200);
  x->Button(1, true);
  x->MovePointer(child, 117, 180);
  x->MovePointer(child, 117, 150);
  x->Button(1, false);
  EXPECT_NEAR(gesture(kInputGain), gain0 + 0.25, 1e-9);
  EXPECT_NEAR(value(kInputGain), gain0 + 0.25, 1e-9);
  EXPECT_TRUE(readoutIs(U"Input Gain: 2.9 dB"));

  // A double press resets to the default.
  x->MovePointer(child, 120, 205);
  x->Button(1, true);
  x->Button(1, false);
  x->Button(1, true);
  x->Button(1, false);
  EXPECT_TRUE(tickUntil([&] { return value(kInputGain) == gain0; }));
  {
    const auto calls = handler.notifications();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.back().method, "endEdit");
    EXPECT_EQ(calls[calls.size() - 2].method, "performEdit");
    EXPECT_EQ(calls[calls.size() - 2].value, gain0) << "the default reached the host";
  }
  handler.clear();

  // One wheel notch on the stage 1 oversampling knob: one of its 15 steps.
  x->MovePointer(child, 311, 141);
  x->Button(4, true);
  x->Button(4, false);
  EXPECT_DOUBLE_EQ(gesture(kStage1Factor), factorNorm(5));
  EXPECT_TRUE(readoutIs(U"Oversampling: 5\u00D7"));

  // The press on the input gain knob focused it; Tab moves on to the stage
  // 1 oversampling knob and Right turns that one step.
  x->Focus(child);
  key(kXkTab);
  key(kXkRight);
  EXPECT_DOUBLE_EQ(gesture(kStage1Factor), factorNorm(6));

  // The output gain knob through the host's key calls (hosts that keep the
  // keyboard): a press on its body without moving focuses it.
  x->Focus(parent);
  frame.Tick(3);
  click(687, 200);
  ASSERT_TRUE(tickUntil([&] { return !handler.notifications().empty(); }));
  frame.Tick(3);
  handler.clear();
  EXPECT_EQ(view->lpVtbl->onKeyDown(view, 0, 13 /* right */, 0), kResultTrue);
  EXPECT_DOUBLE_EQ(gesture(kOutputGain), gainNorm(0) + 0.01);
  EXPECT_TRUE(readoutIs(U"Output Gain: 0.1 dB"));
}

// Typing into a value field: text that parses sets the value, text that
// does not leaves it and closes the box.
TEST_P(CrestlineEditor, TypedValues) {
  open();
  const auto before = picture();
  x->Focus(child);
  click(311, 210);  // the stage 1 oversampling value field
  ASSERT_TRUE(tickUntil([&] { return differing(picture(), before, 266, 200, 90, 20) > 0; }))
      << "the entry box opens";
  typeText("7");
  key(kXkReturn);
  EXPECT_DOUBLE_EQ(gesture(kStage1Factor), factorNorm(7));
  EXPECT_TRUE(readoutIs(U"Oversampling: 7\u00D7"));

  const auto seven = picture();
  click(311, 210);
  ASSERT_TRUE(tickUntil([&] { return differing(picture(), seven, 266, 200, 90, 20) > 0; }));
  typeText("x");
  key(kXkReturn);
  EXPECT_TRUE(tickUntil([&] { return differing(picture(), seven, 0, 0, kWidth, kHeight) == 0; }))
      << "the box closes and the panel is as before";
  frame.Tick(5);
  EXPECT_TRUE(handler.notifications().empty());
  EXPECT_DOUBLE_EQ(value(kStage1Factor), factorNorm(7));

  // Escape closes the box without an edit; losing the keyboard focus (the
  // user clicks into the host) commits what was typed.
  click(311, 210);
  typeText("3");
  key(kXkEscape);
  EXPECT_TRUE(tickUntil([&] { return differing(picture(), seven, 0, 0, kWidth, kHeight) == 0; }));
  EXPECT_TRUE(handler.notifications().empty());
  click(311, 210);
  typeText("2");
  frame.Tick(3);
  x->Focus(parent);
  EXPECT_DOUBLE_EQ(gesture(kStage1Factor), factorNorm(2));

  // The letter x stands for the multiplication sign the field shows.
  x->Focus(child);
  click(311, 210);
  typeText("8x");
  key(kXkReturn);
  EXPECT_DOUBLE_EQ(gesture(kStage1Factor), factorNorm(8));
}

// Keys the panel does not use go on to the host's window (a host's
// shortcuts keep working while the pointer is over the editor).
TEST_P(CrestlineEditor, UnusedKeysReachTheHostWindow) {
  open();
  x->Focus(child);
  click(117, 200);  // the focus is on a knob, not from Tab
  frame.Tick(3);
  for (uint32_t keysym : {uint32_t{' '}, uint32_t{'a'}}) {
    SCOPED_TRACE(keysym);
    const uint8_t code = x->KeycodeOf(keysym);
    ASSERT_NE(code, 0);
    x->Tap(code);
    bool seen = false;
    for (int i = 0; i < 200 && !seen; ++i) {
      frame.Tick();
      seen = x->WaitEvent(
                 [&](const xcb_generic_event_t& e) {
                   const auto& k = reinterpret_cast<const xcb_key_press_event_t&>(e);
                   return (e.response_type & 0x7F) == XCB_KEY_PRESS && k.event == parent &&
                          k.detail == code;
                 },
                 10ms) != nullptr;
    }
    EXPECT_TRUE(seen) << "the host window never saw the key";
  }

  // Back-Tab from the first knob goes round to the Hard Clip button; Space
  // presses it now that the focus came from the keyboard.
  handler.clear();
  const uint8_t shift = x->KeycodeOf(kXkShiftL);
  x->Key(shift, true);
  key(kXkTab);
  x->Key(shift, false);
  key(' ');
  EXPECT_DOUBLE_EQ(gesture(kHardClip), 1);
}

// The entry box copies its selection to the CLIPBOARD; an owner that never
// answers a paste leaves the box working.
TEST_P(CrestlineEditor, CopyFromTheEntryBoxAndASilentOwner) {
  open();
  x->Focus(child);
  frame.Tick(2);
  click(687, 329);  // the output gain value field: "0.0", all selected
  frame.Tick(3);
  controlKey('c');
  x11::ClipboardPeer peer;
  std::optional<x11::XConnection::Property> copied;
  EXPECT_TRUE(x11::WaitUntil([&] {
    copied = peer.Paste(
        "UTF8_STRING", [&] { frame.Tick(); }, 100ms);
    return copied.has_value() && copied->bytes == "0.0";
  }));

  ASSERT_TRUE(peer.Own(x11::ClipboardPeer::Offer::Silent, "5"));
  controlKey('v');
  ASSERT_TRUE(tickUntil([&] { return !peer.Requests().empty(); }));
  frame.Tick(5);
  typeText("4");
  key(kXkReturn);
  EXPECT_DOUBLE_EQ(gesture(kOutputGain), gainNorm(4));
}

// Pasting into a value field: the first line only, trimmed, at most 24 code
// points, control characters dropped.
TEST_P(CrestlineEditor, PastedValues) {
  struct pasteCase {
    const char* name;
    std::string text;
    std::optional<double> dB;  // none: the paste does not parse, no edit
    x11::ClipboardPeer::Offer offer = x11::ClipboardPeer::Offer::Both;
  };
  const pasteCase cases[] = {
      {"first line", "  -3.5 \nthen more", -3.5},
      {"control characters",
       "2\x01.\x7f"
       "5\x02 dB",
       2.5},
      {"24 code points", "3" + std::string(21, ' ') + "dBx", 3.0},
      {"unparsable", "loud", std::nullopt},
      {"STRING only", "-1.5", -1.5, x11::ClipboardPeer::Offer::StringOnly},
  };
  open();
  x->Focus(child);
  frame.Tick(2);
  x11::ClipboardPeer peer;
  for (const pasteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const double old = value(kOutputGain);
    const size_t asked = peer.Requests().size();
    ASSERT_TRUE(peer.Own(c.offer, c.text));
    click(687, 329);  // the output gain value field
    frame.Tick(3);
    controlKey('v');
    // The owner that serves only STRING is asked twice: UTF8_STRING, refused,
    // then STRING. Return must not come before the request that is served.
    const size_t requests = c.offer == x11::ClipboardPeer::Offer::StringOnly ? 2 : 1;
    ASSERT_TRUE(x11::WaitUntil([&] {
      frame.Tick();
      return peer.Requests().size() >= asked + requests;
    })) << "the editor asks the clipboard's owner";
    frame.Tick(5);
    key(kXkReturn);
    if (c.dB) {
      EXPECT_DOUBLE_EQ(gesture(kOutputGain), gainNorm(*c.dB));
    } else {
      frame.Tick(10);
      EXPECT_TRUE(handler.notifications().empty());
      EXPECT_EQ(value(kOutputGain), old);
    }
    handler.clear();
  }
}

// Clipping audio lights the input lamp of the current class, and a press on
// it clears it: it stays dark while the engine's held peak decays and lights
// again at the next clip. The legacy class has no lamps: the same audio
// leaves that part of the plate unchanged.
TEST_P(CrestlineEditor, LampsFollowTheAudioThreadsClipping) {
  open();
  const auto dark = picture();
  const auto inputLampLit = [&] { return differing(picture(), dark, 105, 389, 40, 40) > 200; };
  process(2.0f);
  if (GetParam().legacy) {
    frame.Tick(10);
    EXPECT_EQ(differing(picture(), dark, 100, 385, 340, 50), 0);
    return;
  }
  ASSERT_TRUE(tickUntil(inputLampLit)) << "the input lamp lights";
  click(125, 409);
  EXPECT_TRUE(tickUntil([&] { return differing(picture(), dark, 105, 389, 40, 40) == 0; }))
      << "the press clears the lamp";
  for (int i = 0; i < 20; ++i) {
    process(0);
    frame.Tick();
  }
  EXPECT_EQ(differing(picture(), dark, 105, 389, 40, 40), 0) << "it stays dark";
  process(2.0f);
  EXPECT_TRUE(tickUntil(inputLampLit)) << "the next clip lights it again";
  EXPECT_TRUE(handler.notifications().empty()) << "a lamp press is no edit";
}

// The Hard Clip button: at x 698 in the current class, 476 in the legacy
// one; a press where the other class has it does nothing.
TEST_P(CrestlineEditor, HardClipButtonWhereTheClassPutsIt) {
  open();
  const int16_t here = GetParam().legacy ? 476 : 698;
  const int16_t there = GetParam().legacy ? 698 : 476;
  click(there, 418);
  frame.Tick(10);
  EXPECT_TRUE(handler.notifications().empty());
  EXPECT_EQ(value(kHardClip), 0);
  click(here, 418);
  EXPECT_DOUBLE_EQ(gesture(kHardClip), 1);
  EXPECT_EQ(value(kHardClip), 1);
}

// Factors outside 0.5..8 are refused, and factors that are no scale at all
// are invalid arguments; either way the panel stays as it is.
TEST_P(CrestlineEditor, RefusedContentScalesLeaveThePanel) {
  open();
  const auto before = picture();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::pair<float, tresult> cases[] = {
      {0.25f, kResultFalse},    {0.49f, kResultFalse},     {8.5f, kResultFalse},
      {0.0f, kInvalidArgument}, {-1.0f, kInvalidArgument}, {nan, kInvalidArgument},
      {inf, kInvalidArgument},
  };
  for (const auto& [f, result] : cases) {
    SCOPED_TRACE(f);
    EXPECT_EQ(scale(f), result);
  }
  frame.Tick(5);
  EXPECT_TRUE(frame.resizes.empty());
  ViewRect size{};
  ASSERT_EQ(view->lpVtbl->getSize(view, &size), kResultOk);
  EXPECT_EQ(size.right, kWidth);
  EXPECT_EQ(size.bottom, kHeight);
  auto g = x->GeometrySize(child);
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->first, kWidth);
  EXPECT_EQ(g->second, kHeight);
  EXPECT_EQ(differing(picture(), before, 0, 0, kWidth, kHeight), 0);
}

// A drag the host cuts short (the window closed or the view released while
// the button is still down) still ends its edit at the host, once.
TEST_P(CrestlineEditor, DragCutShortEndsTheEdit) {
  for (const bool release : {false, true}) {
    SCOPED_TRACE(release ? "released" : "removed");
    open();
    x->MovePointer(child, 687, 200);
    x->Button(1, true);
    x->MovePointer(child, 687, 180);
    ASSERT_TRUE(tickUntil([&] {
      for (auto& c : handler.notifications()) {
        if (c.method == "performEdit") return true;
      }
      return false;
    }));
    if (release) {
      view->lpVtbl->release(view);
    } else {
      EXPECT_EQ(view->lpVtbl->removed(view), kResultOk);
      view->lpVtbl->release(view);
    }
    view = nullptr;
    x->Button(1, false);
    const auto calls = handler.notifications();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().method, "beginEdit");
    EXPECT_EQ(calls.back().method, "endEdit");
    EXPECT_EQ(calls.back().id, kOutputGain);
    int ends = 0;
    for (auto& c : calls) ends += c.method == "endEdit";
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(frame.timers.empty());
    EXPECT_TRUE(x11::TreeBelow(parent).empty());
    handler.clear();
  }
}

// Changes the host makes reach the panel within a few ticks and the readout
// names them: automation played through the audio processor, and a value set
// through the controller (the host's own generic editor).
TEST_P(CrestlineEditor, HostChangesReachThePanel) {
  open();
  testhost::ParameterChanges automation;
  automation.Add(kInputGain, 0, gainNorm(4.5));
  testhost::ProcessBuffers buffers(2, 2, 256);
  buffers.inputChanges = automation.changes();
  ASSERT_EQ(instance->a().process(instance->audio(), buffers.data()), kResultOk);
  EXPECT_TRUE(readoutIs(U"Input Gain: 4.5 dB")) << "automation";

  ASSERT_EQ(instance->e().setParamNormalized(instance->controller(), crestline::kStage2Factor,
                                             factorNorm(8)),
            kResultOk);
  EXPECT_TRUE(readoutIs(U"Oversampling: 8\u00D7")) << "the host's generic editor";
  EXPECT_TRUE(handler.notifications().empty()) << "the panel echoes no edit";
}

// At a content scale the panel paints at the window's pixel size and the
// pointer lands on the control under it in logical units.
TEST_P(CrestlineEditor, FollowsTheContentScale) {
  open();
  for (const auto& [f, typed] : {std::pair{1.25, 9}, std::pair{1.5, 3}}) {
    SCOPED_TRACE(f);
    ASSERT_EQ(scale(static_cast<float>(f)), kResultOk);
    const auto w = static_cast<uint16_t>(std::lround(kWidth * f));
    const auto h = static_cast<uint16_t>(std::lround(kHeight * f));
    ASSERT_TRUE(tickUntil([&] {
      auto g = x->GeometrySize(child);
      return g && g->first == w && g->second == h;
    }));
    const double hardClip = value(kHardClip);
    handler.clear();
    const int16_t buttonX = GetParam().legacy ? 476 : 698;
    click(static_cast<int16_t>(std::lround(buttonX * f)),
          static_cast<int16_t>(std::lround(418 * f)));
    EXPECT_DOUBLE_EQ(gesture(kHardClip), 1 - hardClip);
    x->MovePointer(child, static_cast<int16_t>(std::lround(311 * f)),
                   static_cast<int16_t>(std::lround(141 * f)));
    x->Button(4, true);
    x->Button(4, false);
    const double factor = gesture(kStage1Factor);
    const int shown = static_cast<int>(std::lround(factor * 15)) + 1;
    const std::u32string text = U"Oversampling: " + std::u32string(1, U'0' + shown) + U"\u00D7";
    EXPECT_TRUE(tickUntil([&] { return readoutShows(x->GetImage(child, 0, 0, w, h), text, f, w); }))
        << "the readout at scale " << f;
    // The value field under the pointer opens for typing.
    x->Focus(child);
    click(static_cast<int16_t>(std::lround(493 * f)), static_cast<int16_t>(std::lround(210 * f)));
    frame.Tick(3);
    typeText(std::to_string(typed));
    key(kXkReturn);
    EXPECT_DOUBLE_EQ(gesture(crestline::kStage2Factor), factorNorm(typed));
    x->Focus(parent);
    frame.Tick(2);
  }
}

// A factory program selected from the host while audio runs: the host
// hears the new values within a few ticks of the attached editor's timer.
TEST_P(CrestlineEditor, ProgramSelectedWhileAudioRunsReachesTheHost) {
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    testhost::ProcessBuffers buffers(2, 2, 256);
    buffers.FillInput(0.25f);
    while (!stop.load()) instance->a().process(instance->audio(), buffers.data());
  });
  open();
  ASSERT_EQ(instance->e().setParamNormalized(instance->controller(), kProgramParameterID, 1.0),
            kResultOk);
  int ticks = 0;
  const bool told = x11::WaitUntil([&] {
    frame.Tick();
    ++ticks;
    for (auto& c : handler.notifications()) {
      if (c.method == "restartComponent" && (c.id & kParamValuesChanged) != 0) return true;
    }
    return false;
  });
  stop.store(true);
  audio.join();
  EXPECT_TRUE(told) << "no restartComponent(kParamValuesChanged)";
  EXPECT_LE(ticks, 10);
  // The last program ("Rippler") has an output gain of -2 dB.
  EXPECT_TRUE(readoutIs(U"Output Gain: -2.0 dB"));
}

INSTANTIATE_TEST_SUITE_P(Classes, CrestlineEditor, ::testing::ValuesIn(kClasses),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
