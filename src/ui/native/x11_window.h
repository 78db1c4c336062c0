// The X11 backend: one child window of the host's window with a connection of its own.
// Internal to the native window library; Window is the public face.
#pragma once

#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/native/keymap.h"
#include "ui/native/window.h"

namespace kestrel::native {

// Rows of `stride` bytes that one PutImage request may carry when a request holds at most
// `maxBytes` image bytes; at least one.
int32_t RowsPerRequest(uint32_t maxBytes, int32_t stride);

// How long a paste waits for the selection owner before it is reported as failed.
inline constexpr std::chrono::milliseconds kPasteTimeout{2000};

class X11Window final : public Backend {
 public:
  // Connects, checks the parent, creates and maps the child. On an error nothing is left.
  static Result<std::unique_ptr<X11Window>> Open(Window& window, uint64_t parent,
                                                 const Options& options);
  ~X11Window() override;

  bool Alive() override;
  double BackingScale() override { return 1.0; }
  bool Capture() override;
  void Close() override;
  void Focus() override;
  Error Present(const RgbaView& image) override;
  int Pump(int limit) override;
  void ReleaseCapture() override;
  void RequestClipboardText() override;
  Error Resize(native::Size size) override;
  Error SetClipboardText(std::string_view text) override;
  native::Size Size() override { return {width_, height_}; }
  uint64_t Id() override { return id_; }

 private:
  struct Atoms {
    xcb_atom_t embed = 0;      // _XEMBED
    xcb_atom_t embedInfo = 0;  // _XEMBED_INFO
    xcb_atom_t clipboard = 0;  // CLIPBOARD
    xcb_atom_t utf8 = 0;       // UTF8_STRING
    xcb_atom_t targets = 0;    // TARGETS
    xcb_atom_t paste = 0;      // KESTRL_NATIVE_PASTE
  };
  struct KeyId {
    bool press = false;
    uint8_t code = 0;
    uint32_t time = 0;
    bool operator==(const KeyId&) const = default;
  };
  struct HeldKey {
    bool forwarded = false;
    bool down = false;
    xcb_window_t target = 0;
    xcb_window_t child = 0;
    uint32_t mask = 0;
  };

  X11Window(Window& window, xcb_connection_t* conn) : w_(window), conn_(conn) {}

  // Opening (x11_window.cpp).
  Error checkParent(xcb_window_t parent);
  Error findVisual(const xcb_setup_t* setup, xcb_visualid_t visualId, uint8_t depth);
  void internAtoms();
  Error createChild(xcb_window_t parent, const Options& options);

  // Painting and structure (x11_window.cpp).
  void put(int32_t y0, int32_t y1);
  void dispatch(const xcb_generic_event_t* event);
  void onExpose(const xcb_expose_event_t& e);
  void onClientMessage(const xcb_client_message_event_t& e);
  void onGone(bool destroyed);
  bool known(xcb_window_t id) const { return registered_ && id == id_; }
  bool deliver(const Event& event) { return w_.Deliver(event); }

  // Pointer and focus (x11_pointer.cpp).
  void onPointer(const xcb_generic_event_t* event, uint8_t type);
  void onFocus(const xcb_focus_in_event_t& e, bool in);

  // Keyboard (x11_keyboard.cpp).
  Error loadKeymap();
  void onKey(const xcb_key_press_event_t& e, bool press);
  void keyTarget(HeldKey& key);
  void forwardKey(const xcb_key_press_event_t& e, bool press, const HeldKey& key);
  void resetKeyboard();

  // Clipboard (x11_clipboard.cpp).
  void onSelectionRequest(const xcb_selection_request_event_t& e);
  void onSelectionNotify(const xcb_selection_notify_event_t& e);
  void onSelectionClear(const xcb_selection_clear_event_t& e);
  void convertSelection();
  void finishPaste(Event event);
  void checkPasteTimeout();

  Window& w_;
  xcb_connection_t* conn_ = nullptr;  // null once closed

  // Per connection.
  const xcb_screen_t* screen_ = nullptr;
  Visual visual_;
  xcb_visualid_t visualId_ = 0;
  uint8_t depth_ = 0;
  uint32_t maxRows_ = 0;  // image bytes one PutImage may carry
  Keymap keymap_;
  std::array<HeldKey, 256> keys_{};
  KeyId lastKey_;
  std::vector<KeyId> echoes_;  // forwarded keys, oldest first, at most 8
  Atoms atoms_;

  // The window.
  xcb_window_t id_ = 0;
  xcb_gcontext_t gc_ = 0;
  bool registered_ = false;  // events for id_ are routed here
  int32_t width_ = 0;
  int32_t height_ = 0;
  InputMask input_ = 0;
  bool dead_ = false;
  std::vector<uint8_t> frame_;
  bool frameOK_ = false;
  xcb_window_t embedder_ = 0;

  // Clipboard.
  std::string copied_;
  xcb_window_t pasteRequestor_ = 0;
  xcb_atom_t pasteTarget_ = 0;
  std::chrono::steady_clock::time_point pasteDeadline_{};
};

// Error values for the X client's own failures.
Error ConnectionError(xcb_connection_t* conn);
Error RequestError(const xcb_generic_error_t* error);

}  // namespace kestrel::native
