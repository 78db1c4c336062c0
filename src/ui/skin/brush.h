// The skin brush: a skin's drawing primitives at one paint scale. A skin works
// in logical panel units; the brush turns them into device pixels and keeps
// what a steady paint must not redo (font faces, resized sprites, cached
// parts). One skin uses a brush on the editor's thread; it is not locked.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "ui/painter/image.h"
#include "ui/skin/font.h"
#include "ui/skin/shading.h"
#include "ui/skin/surface.h"

namespace kestrel::skin {

class Brush {
 public:
  // `scale` is device pixels per logical unit; a new scale wants a new brush.
  Brush(double scale, Font font);

  double Scale() const { return scale_; }
  const Font& font() const { return font_; }

  // The device rectangle of a logical one: floor of the top left corner to
  // ceil of the bottom right (corners put in order).
  Rect DeviceRect(double x, double y, double w, double h) const;

  // Blends `ink` into every device pixel of the logical rectangle (clipped to
  // the image) at strength(px, py), the logical position of the pixel's
  // centre; pixels whose strength is not above 0 stay as they are.
  template <class Strength>
  void Shade(const Surface& image, painter::Rgba ink, Strength&& strength, double x, double y,
             double w, double h) const;

  // Draws `picture` resized to w by h logical units, over the image, its top
  // left corner at (x, y). A size that rounds to no pixel still draws one.
  // The picture must outlive the brush (its address keys the resize cache).
  void Sprite(const Surface& image, const painter::ImageBuffer& picture, double x, double y,
              double w, double h);

  // The picture resampled (Catmull-Rom) to width by height device pixels.
  // Cached by picture alone: a later call returns the first copy whatever
  // size it asks for, since a skin draws each picture at one size per scale.
  const painter::ImageBuffer& Resized(const painter::ImageBuffer& picture, int width, int height);

  // Writes the text in the brush's font at `size` points per logical unit,
  // centred horizontally on x with its capitals centred vertically on y.
  void Text(const Surface& image, painter::Rgba ink, std::string_view text, double x, double y,
            double size);

  // The face of the brush's font at `size` logical points (Scale × size
  // device pixels), made on first use.
  const Face& FaceAt(double size);

  // A cached area of the logical rectangle: on first use its device
  // rectangle (clipped to the plate) is fixed. When `shown` differs from the
  // value the part last showed (another type, or unequal: a value holding NaN
  // is never equal), the part is refilled from the plate and paint(surface)
  // draws into it in device coordinates, clipped to the part. Then the part
  // is copied onto the image.
  template <class T, class Paint>
  void Part(const Surface& image, const Surface& plate, uint32_t id, const T& shown, Paint&& paint,
            double x, double y, double w, double h);

 private:
  struct ShownBase {
    virtual ~ShownBase() = default;
  };
  template <class T>
  struct Shown : ShownBase {
    explicit Shown(T v) : value(std::move(v)) {}
    T value;
  };
  struct CachedPart {
    Rect rect;
    painter::ImageBuffer img;
    std::unique_ptr<ShownBase> shown;  // null: nothing shown yet
    Surface surface() { return Surface(img.view(), rect.x0, rect.y0); }
  };

  CachedPart& part(uint32_t id, const Surface& plate, double x, double y, double w, double h);
  static void refill(CachedPart& p, const Surface& plate);
  static void show(const Surface& image, CachedPart& p);

  double scale_;
  Font font_;
  std::map<double, Face> faces_;
  std::unordered_map<const painter::ImageBuffer*, painter::ImageBuffer> scaled_;
  std::unordered_map<uint32_t, CachedPart> parts_;
};

template <class Strength>
void Brush::Shade(const Surface& image, painter::Rgba ink, Strength&& strength, double x, double y,
                  double w, double h) const {
  const Rect r = DeviceRect(x, y, w, h).intersect(image.rect());
  if (r.empty()) return;
  for (int j = r.y0; j < r.y1; ++j) {
    const double py = (j + 0.5) / scale_;
    uint8_t* p = image.pixel(r.x0, j);
    for (int i = r.x0; i < r.x1; ++i, p += 4) {
      const double s = strength((i + 0.5) / scale_, py);
      if (s > 0) Blend(p, ink, s);
    }
  }
}

template <class T, class Paint>
void Brush::Part(const Surface& image, const Surface& plate, uint32_t id, const T& shown,
                 Paint&& paint, double x, double y, double w, double h) {
  CachedPart& p = part(id, plate, x, y, w, h);
  const auto* was = dynamic_cast<const Shown<T>*>(p.shown.get());
  if (was == nullptr || !(was->value == shown)) {
    refill(p, plate);
    paint(p.surface());
    p.shown = std::make_unique<Shown<T>>(shown);
  }
  show(image, p);
}

}  // namespace kestrel::skin
