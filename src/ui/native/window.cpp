/*
 * Forwards calls on an editor window to its backend and keeps them away from it once the window is
 * closed. Open builds the Window first and hands it to the backend, which sends events back
 * through Deliver to the handler. Close sets one flag that is tested before the backend is
 * touched, so queries then give neutral values and requests are refused or ignored.
 */
#include "ui/native/window.h"

#include "ui/native/x11_window.h"

namespace kestrel::native {

const Error ErrUnsupported = Error::New("native: unsupported");
const Error ErrParentGone = Error::New("native: parent window is gone");
const Error ErrClosed = Error::New("native: window closed");

Result<std::unique_ptr<Window>> Window::Open(std::string_view platform, uint64_t parent,
                                             Options options) {
  if (parent == 0 || options.Size.Width <= 0 || options.Size.Height <= 0) {
    return Error::New("native: invalid parent or size");
  }
  if (platform != kPlatformX11) return ErrUnsupported;
  // The constructor is private, so make_unique cannot reach it. Only the handler is moved out;
  // size, title and input are still intact for the backend below.
  std::unique_ptr<Window> window(new Window(std::move(options.Handler)));
  auto backend = X11Window::Open(*window, parent, options);
  if (!backend.ok()) return backend.err;
  window->backend_ = std::move(backend.value);
  return window;
}

Window::~Window() {
  Close();
}

Size Window::Size() const {
  return closed_ ? native::Size{} : backend_->Size();
}

double Window::BackingScale() const {
  return closed_ ? 1.0 : backend_->BackingScale();
}

Size Window::BackingSize() const {
  const native::Size s = Size();
  const double scale = BackingScale();
  // Adding 0.5 before the cast rounds: 101 at scale 1.5 gives 151.5, then 152.
  return {static_cast<int32_t>(s.Width * scale + 0.5),
          static_cast<int32_t>(s.Height * scale + 0.5)};
}

Error Window::Resize(native::Size size) {
  if (closed_) return ErrClosed;
  if (size.Width <= 0 || size.Height <= 0) return Error::New("native: invalid size");
  return backend_->Resize(size);
}

Error Window::Present(const RgbaView& image) {
  if (closed_) return {};
  return backend_->Present(image);
}

int Window::Pump(int limit) {
  return closed_ ? 0 : backend_->Pump(limit);
}

bool Window::Alive() const {
  return !closed_ && backend_->Alive();
}

void Window::Close() {
  // backend_ is still null when Open failed, because the destructor comes through here too. The
  // backend object stays allocated after closing, since a handler may close the window from inside
  // the backend's own Pump.
  if (closed_ || !backend_) return;
  closed_ = true;
  backend_->Close();
}

bool Window::Capture() {
  return !closed_ && backend_->Capture();
}

void Window::ReleaseCapture() {
  if (!closed_) backend_->ReleaseCapture();
}

void Window::Focus() {
  if (!closed_) backend_->Focus();
}

Error Window::SetClipboardText(std::string_view text) {
  if (closed_) return ErrClosed;
  return backend_->SetClipboardText(text);
}

void Window::RequestClipboardText() {
  if (!closed_) backend_->RequestClipboardText();
}

uint64_t Window::NativeId() const {
  return closed_ ? 0 : backend_->Id();
}

bool Window::Deliver(const Event& event) {
  if (closed_ || !handler_) return false;
  return handler_(*this, event);
}

}  // namespace kestrel::native
