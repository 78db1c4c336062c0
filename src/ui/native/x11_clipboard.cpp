// CLIPBOARD copy and paste of the X11 backend. A paste never waits on the UI thread for the
// other application: the answer arrives through the pump, or the paste times out.
#include "ui/native/x11_window.h"

#include <cstdlib>

#include "core/utf.h"

namespace kestrel::native {

namespace {

constexpr size_t kMaxClipboardBytes = 65536;
// Property reads are measured in 32-bit units, so 65536 bytes are 16384 units.
constexpr uint32_t kPasteLengthUnits = kMaxClipboardBytes / 4;

// STRING is Latin-1: one byte per character below 256, "?" for the others and for every
// invalid UTF-8 sequence.
std::string toLatin1(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    // The two bytes C3 A9 (U+00E9) become the single byte E9, while the euro sign (U+20AC) lies
    // above 255 and becomes "?".
    const auto [cp, n] = utf::DecodeRune(utf8, i);
    i += n;
    const bool invalid = cp == utf::kReplacement && n == 1;
    out.push_back(!invalid && cp < 256 ? static_cast<char>(cp) : '?');
  }
  return out;
}

std::string latin1ToUTF8(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  // The cast keeps bytes from 0x80 up from turning negative where char is signed: E9 must reach
  // AppendUTF8 as 233.
  for (char c : latin1) utf::AppendUTF8(out, static_cast<uint8_t>(c));
  return out;
}

Event clipboardEvent() {
  Event event;
  event.Kind = EventClipboard;
  return event;
}

}  // namespace

Error X11Window::SetClipboardText(std::string_view text) {
  if (dead_ || !conn_ || text.empty() || text.size() > kMaxClipboardBytes) {
    return Error::New("native: clipboard text empty or too long");
  }
  xcb_set_selection_owner(conn_, id_, atoms_.clipboard, XCB_CURRENT_TIME);
  xcb_generic_error_t* err = nullptr;
  // Taking a selection has no reply of its own, so the server is asked who owns it now.
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, atoms_.clipboard), &err);
  const bool ours = owner && !err && owner->owner == id_;
  std::free(owner);
  std::free(err);
  if (!ours) return Error::New("native: clipboard ownership refused");
  // Stored only once ownership is confirmed, so a refused call leaves the earlier text in place.
  copied_ = text;
  return {};
}

void X11Window::onSelectionRequest(const xcb_selection_request_event_t& e) {
  if (!known(e.owner)) return;
  // Old requestors may leave the property unset; by convention the target's name then serves as
  // the property.
  const xcb_atom_t property = e.property != XCB_NONE ? e.property : e.target;
  bool served = false;
  if (!copied_.empty() && e.selection == atoms_.clipboard && e.target != XCB_NONE) {
    if (e.target == atoms_.targets) {
      const xcb_atom_t offered[] = {atoms_.targets, atoms_.utf8, XCB_ATOM_STRING};
      xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, e.requestor, property, XCB_ATOM_ATOM, 32, 3,
                          offered);
      served = true;
    } else if (e.target == atoms_.utf8) {
      xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, e.requestor, property, atoms_.utf8, 8,
                          static_cast<uint32_t>(copied_.size()), copied_.data());
      served = true;
    } else if (e.target == XCB_ATOM_STRING) {
      const std::string latin1 = toLatin1(copied_);
      xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, e.requestor, property, XCB_ATOM_STRING, 8,
                          static_cast<uint32_t>(latin1.size()), latin1.data());
      served = true;
    }
  }
  // The property has to be written before this notice goes out, because the requestor reads it
  // once the notice arrives.
  xcb_selection_notify_event_t reply{};
  reply.response_type = XCB_SELECTION_NOTIFY;
  reply.time = e.time;
  reply.requestor = e.requestor;
  reply.selection = e.selection;
  reply.target = e.target;
  reply.property = served ? property : XCB_NONE;  // none: refused
  // With an empty event mask the server delivers to the client that created the requestor window,
  // whatever that client selected.
  xcb_send_event(conn_, 0, e.requestor, 0, reinterpret_cast<const char*>(&reply));
  xcb_flush(conn_);
}

void X11Window::onSelectionClear(const xcb_selection_clear_event_t& e) {
  // Another client owns the clipboard now; with copied_ empty, a late request is refused.
  if (known(e.owner) && e.selection == atoms_.clipboard) copied_.clear();
}

void X11Window::RequestClipboardText() {
  if (dead_ || !conn_) {
    deliver(clipboardEvent());
    return;
  }
  // A new paste replaces one still pending, and the handler gets no event for the replaced one.
  if (pasteRequestor_ != 0) xcb_destroy_window(conn_, pasteRequestor_);
  pasteRequestor_ = 0;
  pasteTarget_ = 0;

  // The answer is a property on a window of ours; a window of its own per paste lets an
  // answer to an abandoned paste be told apart.
  const xcb_window_t paste = xcb_generate_id(conn_);
  const uint32_t values[] = {0, 0};
  const auto cookie = xcb_create_window_checked(conn_, depth_, paste, id_, 0, 0, 1, 1, 0,
                                                XCB_WINDOW_CLASS_INPUT_OUTPUT, visualId_,
                                                XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL, values);
  xcb_generic_error_t* err = xcb_request_check(conn_, cookie);
  if (err || xcb_connection_has_error(conn_)) {
    std::free(err);
    deliver(clipboardEvent());
    return;
  }
  // Set only after the server accepted the window: on failure it stays 0, so checkPasteTimeout
  // does not report the same paste again.
  pasteRequestor_ = paste;
  pasteTarget_ = atoms_.utf8;
  convertSelection();
}

// Used for the first try and for the STRING retry, each of which gets the full kPasteTimeout.
void X11Window::convertSelection() {
  xcb_convert_selection(conn_, pasteRequestor_, atoms_.clipboard, pasteTarget_, atoms_.paste,
                        XCB_CURRENT_TIME);
  xcb_flush(conn_);
  pasteDeadline_ = std::chrono::steady_clock::now() + kPasteTimeout;
}

void X11Window::onSelectionNotify(const xcb_selection_notify_event_t& e) {
  if (pasteRequestor_ == 0 || e.requestor != pasteRequestor_) return;
  if (e.selection != atoms_.clipboard || e.target != pasteTarget_) return;
  // A refusal of STRING does not enter here, as the target is no longer UTF-8; it falls through to
  // the failed event.
  if (e.property == XCB_NONE && e.target == atoms_.utf8) {
    pasteTarget_ = XCB_ATOM_STRING;  // an older owner may offer Latin-1 only
    convertSelection();
    return;
  }
  Event event = clipboardEvent();
  if (e.property != XCB_NONE && e.property == atoms_.paste) {
    // The delete flag lets the server remove the property once it is read to its end. 65536 bytes
    // just fit; 65537 leave bytes_after at 1. An owner that answers in pieces (type INCR) fails
    // the type test.
    xcb_get_property_reply_t* value =
        xcb_get_property_reply(conn_,
                               xcb_get_property(conn_, 1, pasteRequestor_, e.property,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, kPasteLengthUnits),
                               nullptr);
    // Anything left over means the text is longer than we take; it is refused, not cut.
    if (value && value->type == e.target && value->format == 8 && value->bytes_after == 0) {
      const std::string_view bytes(static_cast<const char*>(xcb_get_property_value(value)),
                                   xcb_get_property_value_length(value));
      event.Text = e.target == XCB_ATOM_STRING ? latin1ToUTF8(bytes) : std::string(bytes);
      event.Ok = true;
    }
    std::free(value);
  }
  finishPaste(std::move(event));
}

void X11Window::finishPaste(Event event) {
  xcb_destroy_window(conn_, pasteRequestor_);
  xcb_flush(conn_);
  // Cleared before the event goes out, since the handler may start another paste, whose state must
  // not be wiped.
  pasteRequestor_ = 0;
  pasteTarget_ = 0;
  deliver(event);
}

// No timer runs: Pump calls this after its events, so an overdue paste is reported by the first
// Pump that gets here.
void X11Window::checkPasteTimeout() {
  if (pasteRequestor_ != 0 && std::chrono::steady_clock::now() >= pasteDeadline_) {
    finishPaste(clipboardEvent());  // the owner never answered
  }
}

}  // namespace kestrel::native
