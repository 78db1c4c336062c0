/*
 * Owns an X connection and one window, and copies the window's pixels into an RGB picture. The
 * constructor decides once whether Composite is usable, and that choice then governs the size
 * limit, the window's position and the drawable Read takes its pixels from. Show has to come
 * before Read, because the server supplies contents only for a mapped window. Requests are queued
 * by xcb, so the methods that change the window end with sync, which waits until the server has
 * handled them.
 */
#include "x_capture.h"

#include <xcb/composite.h>

#include <bit>
#include <cstdlib>
#include <memory>
#include <string>

#include "../common/failure.h"

namespace kestrel::tools {

namespace {

// xcb allocates replies and errors with malloc, so they must go back through free rather than
// delete.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

const xcb_visualtype_t* visualOf(const xcb_screen_t* screen, xcb_visualid_t id) {
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
      if (v.data->visual_id == id) return v.data;
    }
  }
  return nullptr;
}

// Depth and storage size differ: pixels of depth 24 commonly occupy 32 bits, and only this table
// tells. Null when the server lists no format for the depth.
const xcb_format_t* formatOf(const xcb_setup_t* setup, uint8_t depth) {
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
    if (f.data->depth == depth) return f.data;
  }
  return nullptr;
}

// One colour channel of a pixel value, by the visual's mask, widened or
// narrowed to 8 bits.
uint8_t channel(uint32_t pixel, uint32_t mask) {
  // An empty mask would make the shift count 32, which is undefined for a 32-bit value.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const uint32_t v = (pixel & mask) >> shift;
  // Wide channels keep their top 8 bits: a 10-bit 1023 becomes 255.
  if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
  // Narrow channels are scaled so that full stays full: under mask 0xF800 a field of 31 gives 255
  // and 16 gives 131.
  return static_cast<uint8_t>(v * 255 / ((1u << bits) - 1));
}

std::string sizeText(int32_t w, int32_t h) {
  return std::to_string(w) + "x" + std::to_string(h);
}

}  // namespace

CaptureWindow::CaptureWindow() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == 0) {
    Fail("snapshot needs an X display to show the editor in: DISPLAY is not set");
  }
  int screenNumber = 0;
  conn_ = xcb_connect(nullptr, &screenNumber);
  // xcb_connect returns an object even on failure, and that object still has to be disconnected.
  if (xcb_connection_has_error(conn_)) {
    xcb_disconnect(conn_);
    conn_ = nullptr;
    Fail(std::string("cannot connect to the X display \"") + display + "\"");
  }
  auto roots = xcb_setup_roots_iterator(xcb_get_setup(conn_));
  // Steps to the screen the display name selects, for example the second one for ":0.1".
  for (int i = 0; i < screenNumber && roots.rem; ++i) xcb_screen_next(&roots);
  screen_ = roots.data;

  // This reply belongs to the connection's cache and must not be freed, hence the plain pointer.
  const xcb_query_extension_reply_t* composite = xcb_get_extension_data(conn_, &xcb_composite_id);
  if (composite != nullptr && composite->present) {
    // The version must be asked for before the extension is used.
    Reply<xcb_composite_query_version_reply_t> version(xcb_composite_query_version_reply(
        conn_, xcb_composite_query_version(conn_, 0, 4), nullptr));
    // Naming a window's pixmap, which Read depends on, came with Composite 0.2. A server at 0.1
    // therefore takes the on-screen path, while 0.4 or 1.0 goes off-screen.
    offscreen_ = version != nullptr && (version->major_version > 0 || version->minor_version >= 2);
  }

  window_ = xcb_generate_id(conn_);
  // Override-redirect: no window manager moves, decorates or reparents it.
  const uint32_t values[] = {screen_->black_pixel, 1};
  // X refuses a window of zero size, so it starts at 1x1 and Show sets the real size. The values
  // must stand in the order of their mask bits, the back pixel before override-redirect.
  const xcb_void_cookie_t made =
      xcb_create_window_checked(conn_, XCB_COPY_FROM_PARENT, window_, screen_->root, 0, 0, 1, 1, 0,
                                XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                                XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  // The checked request waits for the server's verdict. The error is its own allocation, so its
  // code can still be read after the disconnect.
  if (Reply<xcb_generic_error_t> err{xcb_request_check(conn_, made)}) {
    xcb_disconnect(conn_);
    Fail("cannot create a window on the X display: X error " + std::to_string(err->error_code));
  }
  static const char title[] = "crestline snapshot";
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      sizeof title - 1, title);
  if (offscreen_) {
    xcb_composite_redirect_window(conn_, window_, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
  }
  sync();
}

void CaptureWindow::Show(int32_t width, int32_t height) {
  if (!fits(width, height)) {
    Fail("the X display has no Composite extension and its screen (" +
         sizeText(screen_->width_in_pixels, screen_->height_in_pixels) +
         ") cannot hold a picture of " + sizeText(width, height));
  }
  // Sized and moved before mapping, so the window never appears at its initial size in the
  // screen's corner.
  place(width, height);
  xcb_map_window(conn_, window_);
  sync();
}

// On a 1920x1080 screen 2000x500 fits only with Composite. The first test holds in both modes and
// keeps the casts to unsigned in place from seeing zero or negative sizes.
bool CaptureWindow::fits(int32_t width, int32_t height) const {
  if (width < 1 || height < 1 || width > 32767 || height > 32767) return false;
  return offscreen_ || (width <= screen_->width_in_pixels && height <= screen_->height_in_pixels);
}

CaptureWindow::~CaptureWindow() {
  if (conn_ == nullptr) return;
  xcb_destroy_window(conn_, window_);
  // Lets the server finish destroying the window before the connection closes.
  sync();
  xcb_disconnect(conn_);
}

// Any request with a reply forces the server through everything sent before it. The answer itself
// is unused and freed at once.
void CaptureWindow::sync() {
  Reply<xcb_get_input_focus_reply_t>(
      xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
}

// Expects a size that has passed fits, and only queues the request, so callers follow it with
// sync. On a 1920 pixel wide screen the off-screen x is 1936.
void CaptureWindow::place(int32_t width, int32_t height) {
  // Redirected, the window keeps all its pixels beside the screen's right
  // edge; otherwise it must stand on the screen.
  const int32_t x = offscreen_ ? screen_->width_in_pixels + 16 : 0;
  const uint32_t values[] = {static_cast<uint32_t>(x), 0, static_cast<uint32_t>(width),
                             static_cast<uint32_t>(height)};
  xcb_configure_window(conn_, window_,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT,
                       values);
}

bool CaptureWindow::Resize(int32_t width, int32_t height) {
  if (!fits(width, height)) return false;
  place(width, height);
  sync();
  return true;
}

// The requested rectangle must lie within the window's current size, otherwise the server answers
// with an error and this throws.
RgbPicture CaptureWindow::Read(int32_t width, int32_t height) {
  const xcb_drawable_t source = offscreen_ ? xcb_generate_id(conn_) : window_;
  // Named afresh for each read, because the server gives a resized window new storage and an older
  // name would keep showing the old contents.
  if (offscreen_) xcb_composite_name_window_pixmap(conn_, window_, source);
  xcb_generic_error_t* error = nullptr;
  Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
      conn_,
      xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, source, 0, 0, static_cast<uint16_t>(width),
                    static_cast<uint16_t>(height), ~0u),
      &error));
  Reply<xcb_generic_error_t> failed(error);
  // Drops only this name, not the window's storage, and does so before the failure check so both
  // outcomes free it.
  if (offscreen_) xcb_free_pixmap(conn_, source);
  if (!image) {
    Fail("cannot read the editor's pixels back from the X server: X error " +
         std::to_string(failed ? failed->error_code : 0));
  }

  const xcb_setup_t* setup = xcb_get_setup(conn_);
  const xcb_format_t* format = formatOf(setup, image->depth);
  // The window was created with the root visual, so its masks describe these pixels.
  const xcb_visualtype_t* visual = visualOf(screen_, screen_->root_visual);
  if (format == nullptr || visual == nullptr ||
      (format->bits_per_pixel != 16 && format->bits_per_pixel != 24 &&
       format->bits_per_pixel != 32) ||
      visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR) {
    Fail("the X display's pixel format (depth " + std::to_string(image->depth) +
         ") is not a true-colour format of 16, 24 or 32 bits per pixel");
  }
  const int bytesPerPixel = format->bits_per_pixel / 8;
  const int pad = format->scanline_pad;
  // Rows are padded to a multiple of `pad` bits: 3 pixels of 24 bits are 72 bits, which a pad of
  // 32 rounds up to 96, or 12 bytes.
  const size_t stride =
      static_cast<size_t>((int64_t{width} * format->bits_per_pixel + pad - 1) / pad * pad / 8);
  const size_t length = static_cast<size_t>(xcb_get_image_data_length(image.get()));
  // Checked before the loop, which relies on `height` full rows being present.
  if (length < stride * static_cast<size_t>(height)) {
    Fail("the X server sent a short picture (" + std::to_string(length) + " bytes for " +
         sizeText(width, height) + ")");
  }
  const uint8_t* data = xcb_get_image_data(image.get());
  const bool msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;

  RgbPicture out;
  out.width = width;
  out.height = height;
  // The cast makes the whole product size_t; 32767 x 32767 x 3 would overflow int32_t.
  out.rgb.resize(static_cast<size_t>(width) * height * 3);
  uint8_t* dst = out.rgb.data();
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = data + static_cast<size_t>(y) * stride;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + static_cast<size_t>(x) * bytesPerPixel;
      uint32_t pixel = 0;
      for (int i = 0; i < bytesPerPixel; ++i) {
        // Collects bytes from most to least significant in either order: an LSB-first 33 22 11 00
        // becomes 0x00112233, independent of the host's own byte order.
        const int at = msbFirst ? i : bytesPerPixel - 1 - i;
        pixel = (pixel << 8) | p[at];
      }
      *dst++ = channel(pixel, visual->red_mask);
      *dst++ = channel(pixel, visual->green_mask);
      *dst++ = channel(pixel, visual->blue_mask);
    }
  }
  return out;
}

}  // namespace kestrel::tools
