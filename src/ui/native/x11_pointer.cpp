// Pointer, wheel and focus events of the X11 backend, and the pointer grab.
#include "ui/native/x11_window.h"

#include <cstdlib>

namespace kestrel::native {

namespace {

// A focus mode; the next two are focus details, so they are compared with a different field.
constexpr uint8_t kNotifyNormal = 0;
constexpr uint8_t kNotifyInferior = 2;
constexpr uint8_t kNotifyPointer = 5;

native::Button buttonOf(uint8_t xButton) {
  switch (xButton) {
    case 1:
      return ButtonLeft;
    case 2:
      return ButtonMiddle;
    case 3:
      return ButtonRight;
    case 8:
      return ButtonX1;
    case 9:
      return ButtonX2;
    default:
      return ButtonNone;
  }
}

// Position and state of a pointer event; motion, button and crossing events share the layout
// of these fields.
template <typename E>
Event pointerEvent(EventKind kind, const E& e) {
  Event event;
  event.Kind = kind;
  event.X = e.event_x;
  event.Y = e.event_y;
  // X reports the state from just before the event: pressing the left button alone shows no left
  // button here, its release does.
  event.Buttons = ButtonsOf(e.state);
  event.Mods = ModifiersOf(e.state);
  event.RawState = e.state;
  return event;
}

}  // namespace

void X11Window::onPointer(const xcb_generic_event_t* raw, uint8_t type) {
  switch (type) {
    case XCB_MOTION_NOTIFY: {
      const auto& e = *reinterpret_cast<const xcb_motion_notify_event_t*>(raw);
      if (known(e.event)) deliver(pointerEvent(EventMove, e));
      return;
    }
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: {
      const auto& e = *reinterpret_cast<const xcb_enter_notify_event_t*>(raw);
      if (known(e.event)) {
        deliver(pointerEvent(type == XCB_ENTER_NOTIFY ? EventEnter : EventLeave, e));
      }
      return;
    }
    default:
      break;
  }
  // dispatch sends five types here, so only button press and release are left, which share one
  // layout.
  const auto& e = *reinterpret_cast<const xcb_button_press_event_t*>(raw);
  if (!known(e.event)) return;
  const bool press = type == XCB_BUTTON_PRESS;
  Event event;
  // X numbers wheel steps as buttons: 4 gives WheelY 1, 5 gives -1, 6 gives WheelX -1 and 7 gives
  // 1.
  if (e.detail >= 4 && e.detail <= 7) {
    if (!press) return;  // a wheel step is its press
    event = pointerEvent(EventWheel, e);
    switch (e.detail) {
      case 4:
        event.WheelY = 1;
        break;
      case 5:
        event.WheelY = -1;
        break;
      case 6:
        event.WheelX = -1;
        break;
      default:
        event.WheelX = 1;
        break;
    }
  } else {
    event = pointerEvent(press ? EventPress : EventRelease, e);
    event.Button = buttonOf(e.detail);
  }
  event.RawButton = e.detail;
  event.Clicks = 1;
  deliver(event);
}

void X11Window::onFocus(const xcb_focus_in_event_t& e, bool in) {
  // Keyboard grabs and their ends produce focus events with other modes, and Inferior means the
  // focus moved between this window and a child of it; neither is reported to the editor.
  if (!known(e.event) || e.mode != kNotifyNormal || e.detail == kNotifyInferior) return;
  Event event;
  if (in) {
    if (input_ == 0 || e.detail == kNotifyPointer) return;
    event.Kind = EventFocusIn;
  } else {
    // NotifyPointer concerns the window under the pointer while the focus lies elsewhere. A window
    // with input ignores it both ways; one without input still reports the loss.
    if (input_ != 0 && e.detail == kNotifyPointer) return;
    event.Kind = EventFocusOut;
  }
  deliver(event);
}

void X11Window::Focus() {
  if (!conn_) return;
  // embedder_ stays 0 until onClientMessage has seen the embedded notice; until then the focus is
  // requested directly from the server.
  if (embedder_ == 0) {
    xcb_set_input_focus(conn_, XCB_INPUT_FOCUS_PARENT, id_, XCB_CURRENT_TIME);
  } else {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = embedder_;
    m.type = atoms_.embed;
    m.data.data32[0] = XCB_CURRENT_TIME;
    m.data.data32[1] = 3;  // XEMBED_REQUEST_FOCUS
    xcb_send_event(conn_, 0, embedder_, 0, reinterpret_cast<const char*>(&m));
  }
  xcb_flush(conn_);
}

bool X11Window::Capture() {
  if (!conn_) return false;
  // owner_events is 0, so events during the grab are reported relative to this window, and only
  // those in the mask: releases, and motion with a button held.
  const auto cookie = xcb_grab_pointer(
      conn_, 0, id_, XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_BUTTON_MOTION,
      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
  xcb_generic_error_t* err = nullptr;
  xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(conn_, cookie, &err);
  // A reply alone is not enough: its status may say that another client holds the grab or that the
  // window is not viewable.
  const bool granted = reply && !err && reply->status == XCB_GRAB_STATUS_SUCCESS;
  std::free(reply);
  std::free(err);
  return granted;
}

void X11Window::ReleaseCapture() {
  if (!conn_) return;
  xcb_ungrab_pointer(conn_, XCB_CURRENT_TIME);
  xcb_flush(conn_);
}

}  // namespace kestrel::native
