// The editor's own window inside the host's window, behind a small Window object with an
// exchangeable backend. The one backend is an X11 child window with its own connection.
//
// Thread contract: a Window and everything it calls (handlers included) belong to the one
// thread that drives the editor, the host's UI thread. Nothing here takes a lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/error.h"
#include "ui/native/event.h"
#include "ui/native/pixfmt.h"

namespace kestrel::native {

// The host window system a parent id belongs to; only this one is supported.
inline constexpr std::string_view kPlatformX11 = "X11EmbedWindowID";

extern const Error ErrUnsupported;  // "native: unsupported"
extern const Error ErrParentGone;   // "native: parent window is gone"
extern const Error ErrClosed;       // "native: window closed"

struct Size {
  int32_t Width = 0;
  int32_t Height = 0;
  bool operator==(const Size&) const = default;
};

// The input kinds a window wants. Only empty (no keyboard or pointer input) versus
// non-empty matters to the X11 backend.
using InputMask = uint8_t;

class Window;

// Returns whether the event was used. Called only inside Pump (or a window operation that
// dispatches, such as RequestClipboardText failing at once), on the window's thread, while
// the window is not closed. A handler may Close its window but must not destroy the object.
using Handler = std::function<bool(Window&, const Event&)>;

struct Options {
  native::Size Size;
  std::string Title;  // WM_NAME; may be empty
  InputMask Input = 0;
  native::Handler Handler;
};

// The operations a window system backend offers, in the order the Window uses them.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual bool Alive() = 0;
  virtual double BackingScale() = 0;
  virtual bool Capture() = 0;
  virtual void Close() = 0;
  virtual void Focus() = 0;
  virtual Error Present(const RgbaView& image) = 0;
  virtual int Pump(int limit) = 0;
  virtual void ReleaseCapture() = 0;
  virtual void RequestClipboardText() = 0;
  virtual Error Resize(native::Size size) = 0;
  virtual Error SetClipboardText(std::string_view text) = 0;
  virtual native::Size Size() = 0;
  // The window system's id of the window (the X window id).
  virtual uint64_t Id() = 0;
};

class Window {
 public:
  // Opens a child of `parent` (an X window id for kPlatformX11), mapped when this returns.
  // Errors: "native: invalid parent or size", ErrUnsupported, ErrParentGone, the parent and
  // visual checks ("native: X11 ..."), and the X client's own errors, passed on unchanged.
  static Result<std::unique_ptr<Window>> Open(std::string_view platform, uint64_t parent,
                                              Options options);

  // Closes the window (and its connection) if Close has not been called.
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // 0 x 0 once closed.
  native::Size Size() const;
  // 1 once closed; always 1 for X11.
  double BackingScale() const;
  // Each side of Size() times BackingScale(), rounded.
  native::Size BackingSize() const;
  // ErrClosed once closed, "native: invalid size" for a side of 0 or less, ErrParentGone
  // after the server destroyed the window. Sends nothing when the size is unchanged; the
  // caller presents a new image after a change.
  Error Resize(native::Size size);
  // Shows an RGBA image of the window's size. Nothing once closed; ErrParentGone after the
  // server destroyed the window; the conversion errors of Visual::Convert.
  Error Present(const RgbaView& image);
  // Takes at most `limit` entries of the event queue without waiting for new ones and hands
  // the events to the handler; stops early when a handler closes the window. Returns the
  // number of entries taken (0 once closed).
  int Pump(int limit);
  // False once closed, after the server destroyed the window, or when the server no longer
  // answers for it.
  bool Alive() const;
  // Destroys the window and closes its connection; later calls do nothing or are refused.
  void Close();
  bool Closed() const { return closed_; }

  // Grabs the pointer for this window; true when the server granted the grab.
  bool Capture();
  void ReleaseCapture();
  // Asks for the keyboard focus (through the embedder once it announced itself); the focus
  // arrives later as EventFocusIn.
  void Focus();
  // Offers text (1 to 65536 bytes of UTF-8) as the CLIPBOARD selection. ErrClosed once
  // closed; "native: clipboard text empty or too long"; "native: clipboard ownership refused".
  Error SetClipboardText(std::string_view text);
  // Starts a paste; the text arrives later as EventClipboard (Ok, Text), or at once with
  // Ok false when the paste cannot start. Never waits for the other application.
  void RequestClipboardText();

  // The window system's id of the window; 0 once closed.
  uint64_t NativeId() const;

  // For backends: hands an event to the handler. False (unused) when the window is closed
  // or has no handler.
  bool Deliver(const Event& event);

 private:
  explicit Window(native::Handler handler) : handler_(std::move(handler)) {}

  std::unique_ptr<Backend> backend_;
  native::Handler handler_;
  bool closed_ = false;
};

}  // namespace kestrel::native
