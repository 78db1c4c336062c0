// Keys of the X11 backend: the keymap, key events, and keys the editor does not use sent on
// to the host's window.
#include "ui/native/x11_window.h"

#include <algorithm>
#include <cstdlib>
#include <span>

namespace kestrel::native {

namespace {
constexpr size_t kMaxEchoes = 8;
}

Error X11Window::loadKeymap() {
  const xcb_setup_t* setup = xcb_get_setup(conn_);
  const uint8_t first = setup->min_keycode;
  // A setup with keycodes 8 to 255 gives 248; the request takes the count in one byte.
  const auto count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  xcb_generic_error_t* err = nullptr;
  xcb_get_keyboard_mapping_reply_t* mapping =
      xcb_get_keyboard_mapping_reply(conn_, xcb_get_keyboard_mapping(conn_, first, count), &err);
  if (!mapping) {
    Error e = err ? RequestError(err) : ConnectionError(conn_);
    std::free(err);
    return e;
  }
  // Installed before the modifiers are asked for, so a failure further down comes too late to undo
  // it.
  keymap_.SetKeysyms(first, mapping->keysyms_per_keycode,
                     std::span<const uint32_t>(xcb_get_keyboard_mapping_keysyms(mapping),
                                               xcb_get_keyboard_mapping_keysyms_length(mapping)));
  std::free(mapping);

  xcb_get_modifier_mapping_reply_t* modifiers =
      xcb_get_modifier_mapping_reply(conn_, xcb_get_modifier_mapping(conn_), &err);
  if (!modifiers) {
    Error e = err ? RequestError(err) : ConnectionError(conn_);
    std::free(err);
    return e;
  }
  keymap_.SetModifiers(
      std::span<const uint8_t>(xcb_get_modifier_mapping_keycodes(modifiers),
                               xcb_get_modifier_mapping_keycodes_length(modifiers)),
      modifiers->keycodes_per_modifier);
  std::free(modifiers);
  return {};
}

// Offers a key to the handler and passes it on to the host when the handler does not use it. The
// decision is made at the first press and kept in keys_ per keycode, so that repeats and the
// release go the same way as the press.
void X11Window::onKey(const xcb_key_press_event_t& e, bool press) {
  if (!known(e.event)) return;
  const KeyId id{press, e.detail, e.time};
  // A key we forwarded that the host sent back.
  if (auto echo = std::find(echoes_.begin(), echoes_.end(), id); echo != echoes_.end()) {
    echoes_.erase(echo);
    return;
  }

  const uint32_t sym = keymap_.Lookup(e.detail, e.state);
  Event event;
  event.Kind = press ? EventKeyDown : EventKeyUp;
  event.Key = KeyOfKeysym(sym);
  event.Mods = ModifiersOf(e.state);
  event.RawKey = sym;
  event.x11Keycode_ = e.detail;
  event.RawState = e.state;
  event.Rune = (e.state & kStateControl) ? 0 : KeysymRune(sym);
  const bool used = deliver(event);

  const KeyId previous = lastKey_;
  lastKey_ = id;
  if (!conn_) return;  // the handler closed the window
  const bool mayForward = !dead_ && !w_.Closed();
  HeldKey& key = keys_[e.detail];
  // Only down is cleared: a repeat press that follows still needs forwarded and the target.
  if (!press) {
    if (key.forwarded && key.down && mayForward) forwardKey(e, false, key);
    key.down = false;
    return;
  }
  if (!key.down) {
    // The server reports auto-repeat as a release and a press with the same time stamp;
    // a repeat keeps the decision and the target of the first press.
    const bool repeat =
        e.time != 0 && !previous.press && previous.code == e.detail && previous.time == e.time;
    // A release and a press of code 38, both at time 5000, count as a repeat; a press at 5090 is
    // decided anew.
    if (!repeat) {
      key = HeldKey{};
      key.forwarded = !used;
      if (key.forwarded && mayForward) keyTarget(key);
    }
  }
  key.down = true;
  if (key.forwarded && mayForward) forwardKey(e, true, key);
}

// Climbs from the editor's window towards the root, much as the server propagates a key, to find
// the ancestor that selects key presses. When a query fails or a window blocks propagation, a
// fresh key's target stays 0 and forwardKey sends nothing. Each level costs up to two round trips,
// so onKey runs this for a fresh press only.
void X11Window::keyTarget(HeldKey& key) {
  xcb_window_t current = id_;
  xcb_window_t first = 0;
  for (;;) {
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(conn_, xcb_query_tree(conn_, current), nullptr);
    if (!tree) return;
    const xcb_window_t parent = tree->parent;
    const xcb_window_t root = tree->root;
    std::free(tree);
    // first is still 0 when the editor's parent is the root itself, and then no key is forwarded.
    if (parent == 0 || parent == root) {
      // Nobody on the way selects keys: the direct parent's creator gets them.
      key.target = first;
      key.child = id_;
      key.mask = 0;
      return;
    }
    if (first == 0) first = parent;
    xcb_get_window_attributes_reply_t* attrs =
        xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, parent), nullptr);
    if (!attrs) return;
    const uint32_t selected = attrs->all_event_masks;
    const uint16_t blocked = attrs->do_not_propagate_mask;
    std::free(attrs);
    if (selected & XCB_EVENT_MASK_KEY_PRESS) {
      key.target = parent;
      // The child field names the window just below the target on the path to the editor.
      key.child = current;
      key.mask = 1;
      return;
    }
    if (blocked & XCB_EVENT_MASK_KEY_PRESS) return;
    current = parent;
  }
}

void X11Window::forwardKey(const xcb_key_press_event_t& e, bool press, const HeldKey& key) {
  if (key.target == 0) return;
  // The event's position must be relative to the window it is sent to. The call also fails when
  // the target has vanished, and the key is then dropped.
  xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
      conn_, xcb_translate_coordinates(conn_, id_, key.target, e.event_x, e.event_y), nullptr);
  if (!at) return;
  xcb_key_press_event_t out = e;
  out.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
  out.event = key.target;
  out.child = key.child;
  out.event_x = at->dst_x;
  out.event_y = at->dst_y;
  std::free(at);
  uint32_t mask = 0;
  // Mask 0 reaches the creator of the target even if it selected no keys.
  if (key.mask != 0) mask = press ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
  xcb_send_event(conn_, 0, key.target, mask, reinterpret_cast<const char*>(&out));
  xcb_flush(conn_);
  if (echoes_.size() >= kMaxEchoes) echoes_.erase(echoes_.begin());
  // onKey matches on these three values and removes the entry, so each one swallows a single
  // returned event. Past eight entries the oldest is forgotten.
  echoes_.push_back({press, e.detail, e.time});
}

void X11Window::resetKeyboard() {
  // Releases may never arrive for a window that is gone or unmapped; a key left down would make
  // its next press look like a held one.
  keys_.fill(HeldKey{});
  lastKey_ = KeyId{};
  echoes_.clear();
}

}  // namespace kestrel::native
