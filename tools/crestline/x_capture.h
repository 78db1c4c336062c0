// A window of the tool's own on the X display named by DISPLAY, for an
// editor to embed itself in, and the read-back of what the server shows in
// it. The window is redirected to off-screen storage (Composite) and kept off
// the visible screen, so its whole content can be read at any size, even one
// larger than the screen, and nothing flashes on the user's desktop. Without
// Composite the window is read from the screen, which then must hold it.
//
// Thread contract: one thread (the tool's main thread).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

// An opaque picture, 8-bit red, green, blue per pixel, rows top to bottom.
struct RgbPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3

  bool operator==(const RgbPicture&) const = default;
};

class CaptureWindow {
 public:
  // Connects to the display and makes the window (not shown yet); throws
  // Failure when DISPLAY is unset, the display cannot be reached or the
  // window cannot be made.
  CaptureWindow();
  ~CaptureWindow();
  CaptureWindow(const CaptureWindow&) = delete;
  CaptureWindow& operator=(const CaptureWindow&) = delete;

  xcb_window_t window() const { return window_; }
  // Shows the window at `width` x `height`; throws Failure when the display
  // cannot hold that size.
  void Show(int32_t width, int32_t height);
  // Resizes the window (the host's side of a resize request); false when the
  // size cannot be shown (SizeProblem says why).
  bool Resize(int32_t width, int32_t height);
  // Why the window cannot take `width` x `height`, or empty when it can.
  std::string SizeProblem(int32_t width, int32_t height) const;
  // What the server shows in the window's top-left `width` x `height` pixels,
  // the embedded windows included. Throws Failure when it cannot be read.
  RgbPicture Read(int32_t width, int32_t height);

 private:
  void sync();
  void place(int32_t width, int32_t height);

  xcb_connection_t* conn_ = nullptr;
  const xcb_screen_t* screen_ = nullptr;
  xcb_window_t window_ = 0;
  bool offscreen_ = false;  // Composite redirection in place
};

}  // namespace kestrel::tools
