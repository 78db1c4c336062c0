// A pixel view placed in device coordinates. Skins paint in absolute device
// pixels; an image that holds only part of the panel (a cached part) carries
// its own origin, and every operation clips to the rectangle it covers.
#pragma once

#include "ui/painter/image.h"

namespace kestrel::skin {

// A device rectangle, x0 <= x < x1, y0 <= y < y1.
struct Rect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  bool empty() const { return x1 <= x0 || y1 <= y0; }
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
  Rect intersect(const Rect& o) const {
    Rect r{x0 > o.x0 ? x0 : o.x0, y0 > o.y0 ? y0 : o.y0, x1 < o.x1 ? x1 : o.x1,
           y1 < o.y1 ? y1 : o.y1};
    return r.empty() ? Rect{} : r;
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Surface {
  painter::Image pixels;
  // Device position of the view's top left pixel.
  int x = 0;
  int y = 0;

  Surface() = default;
  // A view whose top left pixel is device pixel (0, 0).
  Surface(painter::Image image) : pixels(image) {}  // NOLINT(google-explicit-constructor)
  Surface(painter::Image image, int originX, int originY) : pixels(image), x(originX), y(originY) {}

  // The device rectangle the view covers (empty for an empty view).
  Rect rect() const {
    if (pixels.empty()) return {};
    return {x, y, x + pixels.width(), y + pixels.height()};
  }
  // The four bytes of device pixel (dx, dy), which must lie inside rect().
  uint8_t* pixel(int dx, int dy) const { return pixels.pixel(dx - x, dy - y); }
};

}  // namespace kestrel::skin
