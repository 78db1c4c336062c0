// Pointer, keys, key forwarding to the host, focus and the pointer grab, with real input
// (XTEST) and synthetic events where XTEST cannot reach (chosen time stamps, echoes).
#include <xcb/xcb.h>

#include "fixture.h"

namespace kestrel::native {
namespace {

using namespace std::chrono_literals;
using x11::XReply;

constexpr uint32_t kXK_a = 0x61, kXK_c = 0x63, kXK_Shift_L = 0xFFE1, kXK_Control_L = 0xFFE3,
                   kXK_Return = 0xFF0D, kXK_Num_Lock = 0xFF7F, kXK_KP_1 = 0xFFB1,
                   kXK_Caps_Lock = 0xFFE5;

bool isKey(const xcb_generic_event_t& e) {
  const uint8_t t = e.response_type & 0x7F;
  return t == XCB_KEY_PRESS || t == XCB_KEY_RELEASE;
}

// A forwarded key as the host received it.
struct Forwarded {
  bool synthetic;
  bool press;
  uint8_t code;
  uint32_t time;
  xcb_window_t event;
  xcb_window_t child;
};

class InputTest : public NativeWindowTest {
 protected:
  // The next key event the host receives.
  std::optional<Forwarded> NextForwarded(std::chrono::milliseconds timeout = x11::kWait) {
    auto e = host->WaitEvent(isKey, timeout);
    if (!e) return std::nullopt;
    const auto& k = *reinterpret_cast<const xcb_key_press_event_t*>(e.get());
    return Forwarded{(k.response_type & 0x80) != 0,
                     (k.response_type & 0x7F) == XCB_KEY_PRESS,
                     k.detail,
                     k.time,
                     k.event,
                     k.child};
  }

  // Pumps until `n` events of `kind` have been recorded.
  bool PumpForCount(EventKind kind, int n) {
    return x11::WaitUntil([&] {
      win->Pump(256);
      return Count(kind) >= n;
    });
  }

  void TearDown() override {
    // Leave no key or button held for the next test.
    for (uint32_t sym : {kXK_Shift_L, kXK_Control_L}) {
      if (uint8_t code = host ? host->KeycodeOf(sym) : 0) host->Key(code, false);
    }
    NativeWindowTest::TearDown();
  }
};

TEST_F(InputTest, PointerMotionCrossingAndButtons) {
  Open({100, 100});
  // From outside the window, so the move in crosses its border wherever an
  // earlier test left the pointer (one left inside gets its Enter at the map).
  host->MovePointer(parent, 130, 130);
  host->MovePointer(id, 10, 20);
  ASSERT_TRUE(PumpFor(EventMove));
  EXPECT_GE(Count(EventEnter), 1);
  EXPECT_EQ(Last(EventMove)->X, 10.0);
  EXPECT_EQ(Last(EventMove)->Y, 20.0);

  // Button 1 pressed while button 3 is held: the state word shows button 3 only.
  host->Button(3, true);
  host->Button(1, true);
  ASSERT_TRUE(PumpForCount(EventPress, 2));
  const Event& press = *Last(EventPress);
  EXPECT_EQ(press.Button, ButtonLeft);
  EXPECT_EQ(press.RawButton, 1u);
  EXPECT_EQ(press.Buttons, 8);
  EXPECT_EQ(press.Clicks, 1);
  EXPECT_EQ(press.X, 10.0);
  host->Button(1, false);
  ASSERT_TRUE(PumpFor(EventRelease));
  EXPECT_EQ(Last(EventRelease)->Buttons, 2 | 8);  // the release still shows button 1
  host->Button(3, false);
  ASSERT_TRUE(PumpForCount(EventRelease, 2));
  EXPECT_EQ(Last(EventRelease)->Button, ButtonRight);

  host->MovePointer(parent, 130, 130);  // outside our window
  ASSERT_TRUE(PumpFor(EventLeave));
}

TEST_F(InputTest, WheelAndExtraButtons) {
  Open({100, 100});
  host->MovePointer(id, 5, 6);
  struct Case {
    uint8_t xButton;
    EventKind kind;
    native::Button button;
    double wheelX, wheelY;
  };
  const Case cases[] = {
      {4, EventWheel, ButtonNone, 0, 1},   {5, EventWheel, ButtonNone, 0, -1},
      {6, EventWheel, ButtonNone, -1, 0},  {7, EventWheel, ButtonNone, 1, 0},
      {2, EventPress, ButtonMiddle, 0, 0}, {8, EventPress, ButtonX1, 0, 0},
      {9, EventPress, ButtonX2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "X button " << int(c.xButton));
    events.clear();
    host->Button(c.xButton, true);
    host->Button(c.xButton, false);
    host->SendExpose(id, 0);  // marker: the press and release are before it
    ASSERT_TRUE(PumpFor(EventExpose));
    std::vector<Event> seen;
    for (const Event& e : events) {
      if (e.Kind != EventMove && e.Kind != EventEnter && e.Kind != EventLeave) seen.push_back(e);
    }
    // A wheel step is its press alone; a button gives press and release.
    ASSERT_EQ(seen.size(), c.kind == EventWheel ? 2u : 3u);
    EXPECT_EQ(seen[0].Kind, c.kind);
    EXPECT_EQ(seen[0].Button, c.button);
    EXPECT_EQ(seen[0].RawButton, c.xButton);
    EXPECT_EQ(seen[0].WheelX, c.wheelX);
    EXPECT_EQ(seen[0].WheelY, c.wheelY);
    EXPECT_EQ(seen[0].Clicks, 1);
    EXPECT_EQ(seen[0].X, 5.0);
    if (c.kind != EventWheel) {
      EXPECT_EQ(seen[1].Kind, EventRelease);
    }
  }
}

TEST_F(InputTest, WindowWithoutInputGetsNoPlainMotion) {
  Open({100, 100}, 0);
  host->MovePointer(id, 30, 30);
  host->MovePointer(id, 40, 40);
  host->Button(1, true);
  host->MovePointer(id, 50, 50);  // a drag is reported
  host->Button(1, false);
  ASSERT_TRUE(PumpFor(EventRelease));
  EXPECT_EQ(Count(EventEnter), 0);
  ASSERT_EQ(Count(EventMove), 1);
  EXPECT_EQ(Last(EventMove)->X, 50.0);
  EXPECT_EQ(Last(EventMove)->Buttons, 2);
}

TEST_F(InputTest, KeysThroughTheKeymap) {
  Open();
  host->Focus(id);
  const uint8_t a = host->KeycodeOf(kXK_a), c = host->KeycodeOf(kXK_c);
  const uint8_t shift = host->KeycodeOf(kXK_Shift_L), control = host->KeycodeOf(kXK_Control_L);
  const uint8_t enter = host->KeycodeOf(kXK_Return);
  ASSERT_TRUE(a && c && shift && control && enter);

  host->Key(shift, true);
  host->Tap(a);
  host->Key(shift, false);
  host->Key(control, true);
  host->Tap(c);
  host->Key(control, false);
  host->Tap(enter);
  ASSERT_TRUE(PumpForCount(EventKeyUp, 5));

  std::vector<Event> downs;
  for (const Event& e : events) {
    if (e.Kind == EventKeyDown) downs.push_back(e);
  }
  ASSERT_EQ(downs.size(), 5u);
  const Event& shiftA = downs[1];
  EXPECT_EQ(shiftA.RawKey, 0x41u);
  EXPECT_EQ(shiftA.Rune, 'A');
  EXPECT_EQ(shiftA.Mods, ModShift);
  EXPECT_EQ(shiftA.Key, KeyNone);
  EXPECT_EQ(shiftA.X11Keycode(), a);
  EXPECT_EQ(shiftA.X, 0.0);
  EXPECT_EQ(shiftA.Buttons, 0);
  const Event& controlC = downs[3];
  EXPECT_EQ(controlC.RawKey, 0x63u);
  EXPECT_EQ(controlC.Rune, 0);
  EXPECT_EQ(controlC.Key, KeyNone);
  EXPECT_EQ(controlC.Mods, ModControl);
  const Event& ret = downs[4];
  EXPECT_EQ(ret.Key, KeyEnter);
  EXPECT_EQ(ret.Rune, 0);
  EXPECT_EQ(ret.Mods, 0);
}

// The server's own locks: Caps Lock and Num Lock as the user toggles them.
TEST_F(InputTest, LockedModifiersOfTheServer) {
  Open();
  host->Focus(id);
  const uint8_t a = host->KeycodeOf(kXK_a), kp1 = host->KeycodeOf(kXK_KP_1);
  const uint8_t caps = host->KeycodeOf(kXK_Caps_Lock), num = host->KeycodeOf(kXK_Num_Lock);
  const uint8_t shift = host->KeycodeOf(kXK_Shift_L);
  ASSERT_TRUE(a && kp1 && caps && num && shift);

  host->Tap(caps);
  host->Tap(a);
  host->Tap(caps);
  host->Tap(num);
  host->Tap(kp1);
  host->Key(shift, true);
  host->Tap(kp1);
  host->Key(shift, false);
  host->Tap(num);
  ASSERT_TRUE(PumpForCount(EventKeyUp, 8));
  std::vector<Event> downs;
  for (const Event& e : events) {
    if (e.Kind == EventKeyDown && (e.X11Keycode() == a || e.X11Keycode() == kp1)) {
      downs.push_back(e);
    }
  }
  ASSERT_EQ(downs.size(), 3u);
  EXPECT_EQ(downs[0].RawKey, 0x41u);  // Caps Lock a
  EXPECT_EQ(downs[0].Rune, 'A');
  EXPECT_TRUE(downs[0].Mods & ModCapsLock);
  EXPECT_EQ(downs[1].RawKey, kXK_KP_1);  // Num Lock KP_1
  EXPECT_EQ(downs[1].Rune, '1');
  EXPECT_EQ(downs[2].RawKey, 0xFF9Cu);  // Shift with Num Lock: KP_End
  EXPECT_EQ(downs[2].Key, KeyEnd);
  EXPECT_EQ(downs[2].Rune, 0);
}

TEST_F(InputTest, KeymapChangesAreFollowed) {
  Open();
  const xcb_setup_t* setup = xcb_get_setup(host->conn());
  const uint8_t code = setup->max_keycode;  // unused in the default map
  XReply<xcb_get_keyboard_mapping_reply_t> before(xcb_get_keyboard_mapping_reply(
      host->conn(), xcb_get_keyboard_mapping(host->conn(), code, 1), nullptr));
  ASSERT_NE(before, nullptr);
  const int per = before->keysyms_per_keycode;
  std::vector<xcb_keysym_t> old(xcb_get_keyboard_mapping_keysyms(before.get()),
                                xcb_get_keyboard_mapping_keysyms(before.get()) + per);
  std::vector<xcb_keysym_t> mapped(per, 0);
  mapped[0] = 0xFFC2;  // F5
  xcb_change_keyboard_mapping(host->conn(), 1, code, static_cast<uint8_t>(per), mapped.data());
  host->Sync();
  host->SendKey(id, code, true, 10);
  ASSERT_TRUE(PumpFor(EventKeyDown));
  xcb_change_keyboard_mapping(host->conn(), 1, code, static_cast<uint8_t>(per), old.data());
  host->Sync();
  EXPECT_EQ(Last(EventKeyDown)->Key, KeyF1 + 4);
}

TEST_F(InputTest, UnusedKeysGoToTheHost) {
  Open();
  host->Focus(id);
  const uint8_t a = host->KeycodeOf(kXK_a), c = host->KeycodeOf(kXK_c);

  // Unused press: press and release reach the host's window, even though the handler uses
  // the release.
  onEvent = [](Window&, const Event& e) { return e.Kind == EventKeyUp; };
  host->Tap(a);
  ASSERT_TRUE(PumpFor(EventKeyUp));
  auto press = NextForwarded();
  ASSERT_TRUE(press.has_value());
  EXPECT_TRUE(press->synthetic);
  EXPECT_TRUE(press->press);
  EXPECT_EQ(press->code, a);
  EXPECT_EQ(press->event, parent);
  EXPECT_EQ(press->child, id);
  auto release = NextForwarded();
  ASSERT_TRUE(release.has_value());
  EXPECT_FALSE(release->press);
  EXPECT_EQ(release->code, a);

  // A used press is kept, and so is its release; the unused key after it is the next thing
  // the host sees.
  onEvent = [a](Window&, const Event& e) { return e.X11Keycode() == a; };
  host->Tap(a);
  host->Tap(c);
  ASSERT_TRUE(PumpForCount(EventKeyUp, 3));
  auto next = NextForwarded();
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->code, c);
  EXPECT_TRUE(next->press);
}

TEST_F(InputTest, KeysSentBackByTheHostAreDropped) {
  Open();
  const uint8_t a = host->KeycodeOf(kXK_a);
  host->SendKey(id, a, true, 1000);
  ASSERT_TRUE(PumpFor(EventKeyDown));
  auto forwarded = NextForwarded();
  ASSERT_TRUE(forwarded.has_value());
  EXPECT_EQ(forwarded->time, 1000u);

  // The host hands the key back (as some hosts do with keys they do not want).
  host->SendKey(id, a, true, 1000);
  host->SendKey(id, a, false, 1001);  // a new event: it is handled
  ASSERT_TRUE(PumpFor(EventKeyUp));
  EXPECT_EQ(Count(EventKeyDown), 1);
  auto release = NextForwarded();
  ASSERT_TRUE(release.has_value());
  EXPECT_FALSE(release->press);

  // Only the last 8 forwarded keys are remembered.
  for (uint32_t t = 2000; t < 2009; ++t) {
    host->SendKey(id, a, true, t);
    host->SendKey(id, a, false, t);
  }
  ASSERT_TRUE(PumpForCount(EventKeyUp, 10));
  events.clear();
  host->SendKey(id, a, false, 2008);  // among the last 8: dropped
  host->SendKey(id, a, true, 2000);   // pushed out: handled again
  ASSERT_TRUE(PumpFor(EventKeyDown));
  EXPECT_EQ(Count(EventKeyUp), 0);
  EXPECT_EQ(Last(EventKeyDown)->X11Keycode(), a);
}

TEST_F(InputTest, AutoRepeatKeepsTheFirstTarget) {
  // host window (selects keys) > middle window (selects nothing yet) > editor window
  parent = host->CreateHostWindow(200, 200);
  x11::WindowOptions options;
  options.width = 160;
  options.height = 160;
  const xcb_window_t middle = host->CreateWindow(options, parent);
  OpenIn(middle);
  const uint8_t a = host->KeycodeOf(kXK_a);

  host->SendKey(id, a, true, 100);
  ASSERT_TRUE(PumpFor(EventKeyDown));
  auto first = NextForwarded();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->event, parent);
  EXPECT_EQ(first->child, middle);

  // Now the middle window selects keys too; auto-repeat keeps the earlier target.
  const uint32_t keys[] = {XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE};
  xcb_change_window_attributes(host->conn(), middle, XCB_CW_EVENT_MASK, keys);
  host->Sync();
  host->SendKey(id, a, false, 200);
  host->SendKey(id, a, true, 200);
  host->SendKey(id, a, false, 300);
  ASSERT_TRUE(PumpForCount(EventKeyUp, 2));
  for (bool press : {false, true, false}) {
    auto f = NextForwarded();
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->press, press);
    EXPECT_EQ(f->event, parent);
  }
  // A new press searches again and finds the middle window.
  host->SendKey(id, a, true, 400);
  ASSERT_TRUE(PumpForCount(EventKeyDown, 3));
  auto fresh = NextForwarded();
  ASSERT_TRUE(fresh.has_value());
  EXPECT_EQ(fresh->event, middle);
  EXPECT_EQ(fresh->child, id);
}

TEST_F(InputTest, ForwardingTargetWhenNoAncestorSelectsKeys) {
  // No ancestor selects keys: the key goes to the direct parent with mask 0, which delivers it
  // to the parent's creator (the host connection) all the same.
  x11::WindowOptions plain;
  plain.width = 200;
  plain.height = 200;
  parent = host->CreateWindow(plain);
  OpenIn(parent);
  const uint8_t a = host->KeycodeOf(kXK_a);
  host->SendKey(id, a, true, 10);
  ASSERT_TRUE(PumpFor(EventKeyDown));
  auto f = NextForwarded();
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->event, parent);
  EXPECT_EQ(f->child, id);
}

TEST_F(InputTest, ForwardingStopsAtAWindowThatBlocksKeys) {
  // host window (selects keys) > blocker (does not propagate KeyPress) > editor window
  parent = host->CreateHostWindow(200, 200);
  x11::WindowOptions options;
  options.width = 160;
  options.height = 160;
  options.doNotPropagate = XCB_EVENT_MASK_KEY_PRESS;
  const xcb_window_t blocker = host->CreateWindow(options, parent);
  OpenIn(blocker);
  const uint8_t a = host->KeycodeOf(kXK_a), c = host->KeycodeOf(kXK_c);
  host->SendKey(id, a, true, 10);
  host->SendKey(id, a, false, 11);
  ASSERT_TRUE(PumpFor(EventKeyUp));
  // The blocker lets keys through again; the next key is the first the host sees.
  const uint32_t none[] = {0};
  xcb_change_window_attributes(host->conn(), blocker, XCB_CW_DONT_PROPAGATE, none);
  host->Sync();
  host->SendKey(id, c, true, 20);
  ASSERT_TRUE(PumpForCount(EventKeyDown, 2));
  auto f = NextForwarded();
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->code, c);
}

TEST_F(InputTest, UnmapForgetsHeldKeys) {
  Open();
  const uint8_t a = host->KeycodeOf(kXK_a), c = host->KeycodeOf(kXK_c);
  host->SendKey(id, a, true, 10);
  ASSERT_TRUE(PumpFor(EventKeyDown));
  ASSERT_TRUE(NextForwarded().has_value());
  xcb_unmap_window(host->conn(), id);
  host->Sync();
  ASSERT_TRUE(PumpFor(EventFocusOut));
  xcb_map_window(host->conn(), id);
  host->Sync();
  // The release of the key that was down is not sent to the host.
  host->SendKey(id, a, false, 20);
  host->SendKey(id, c, true, 30);
  ASSERT_TRUE(PumpForCount(EventKeyDown, 2));
  auto f = NextForwarded();
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->code, c);
  EXPECT_TRUE(f->press);
}

TEST_F(InputTest, FocusEvents) {
  for (InputMask input : {InputMask{6}, InputMask{0}}) {
    SCOPED_TRACE(testing::Message() << "input " << int(input));
    Open({80, 80}, input);
    host->Focus(id);
    host->Focus(parent);  // the focus moves to our parent: detail Ancestor
    ASSERT_TRUE(PumpFor(EventFocusOut));
    EXPECT_EQ(Count(EventFocusIn), input != 0 ? 1 : 0);
    win.reset();
    host->Destroy(parent);
    parent = 0;
    events.clear();
  }
}

TEST_F(InputTest, FocusRequest) {
  Open();
  host->Focus(host->root());
  // Before the embedder announced itself the window takes the focus itself.
  win->Focus();
  EXPECT_TRUE(x11::WaitUntil([&] {
    XReply<xcb_get_input_focus_reply_t> f(
        xcb_get_input_focus_reply(host->conn(), xcb_get_input_focus(host->conn()), nullptr));
    return f && f->focus == id;
  }));
  ASSERT_TRUE(PumpFor(EventFocusIn));

  // After it, the embedder is asked.
  host->SendXEmbed(id, 0, 0, parent);
  win->Pump(256);
  win->Focus();
  const xcb_atom_t xembed = host->Atom("_XEMBED");
  auto request = host->WaitEvent([&](const xcb_generic_event_t& e) {
    return (e.response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
           reinterpret_cast<const xcb_client_message_event_t&>(e).type == xembed;
  });
  ASSERT_NE(request, nullptr);
  const auto& m = *reinterpret_cast<const xcb_client_message_event_t*>(request.get());
  EXPECT_EQ(m.window, parent);
  EXPECT_EQ(m.format, 32);
  EXPECT_EQ(m.data.data32[1], 3u);  // XEMBED_REQUEST_FOCUS
}

TEST_F(InputTest, PointerGrab) {
  Open();
  host->MovePointer(id, 10, 10);
  EXPECT_TRUE(win->Capture());
  win->ReleaseCapture();

  // While another client holds the pointer the grab is refused.
  XReply<xcb_grab_pointer_reply_t> held(xcb_grab_pointer_reply(
      host->conn(),
      xcb_grab_pointer(host->conn(), 0, parent, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                       XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
      nullptr));
  ASSERT_TRUE(held && held->status == XCB_GRAB_STATUS_SUCCESS);
  EXPECT_FALSE(win->Capture());
  xcb_ungrab_pointer(host->conn(), XCB_CURRENT_TIME);
  host->Sync();
  EXPECT_TRUE(win->Capture());
  win->ReleaseCapture();
}

}  // namespace
}  // namespace kestrel::native
