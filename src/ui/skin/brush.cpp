/*
 * Draws in logical units by scaling to device pixels and handing the work to the compositor or a
 * font face. Sprites, faces and parts are each looked up in a map and built on the first miss. For
 * a part, the caller gets the cached entry from part(), calls refill() before repainting, and ends
 * with show(), which copies it onto the image.
 */
#include "ui/skin/brush.h"

#include <algorithm>
#include <cmath>

#include "ui/skin/compose.h"

namespace kestrel::skin {
namespace {

// Device coordinates stay far inside int even for absurd logical ones.
int deviceCoordinate(double v) {
  // std::clamp lets NaN through, and converting NaN to int is undefined.
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, -1e8, 1e8));
}

}  // namespace

Brush::Brush(double scale, Font font) : scale_(scale), font_(std::move(font)) {}

Rect Brush::DeviceRect(double x, double y, double w, double h) const {
  double x0 = x * scale_, y0 = y * scale_, x1 = (x + w) * scale_, y1 = (y + h) * scale_;
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  // Rounding outwards keeps partly covered pixels: at scale 1.5, x 1 and w 3 span 1.5 to 6, giving
  // 1 to 6.
  return {deviceCoordinate(std::floor(x0)), deviceCoordinate(std::floor(y0)),
          deviceCoordinate(std::ceil(x1)), deviceCoordinate(std::ceil(y1))};
}

const painter::ImageBuffer& Brush::Resized(const painter::ImageBuffer& picture, int width,
                                           int height) {
  auto it = scaled_.find(&picture);
  if (it != scaled_.end()) return it->second;
  painter::ImageBuffer copy(width, height);
  Resample(copy.view(), painter::ReadView(picture), Kernel::CatmullRom);
  // References into an unordered_map survive later insertions, so copies returned earlier stay
  // valid.
  return scaled_.emplace(&picture, std::move(copy)).first->second;
}

void Brush::Sprite(const Surface& image, const painter::ImageBuffer& picture, double x, double y,
                   double w, double h) {
  const int width = std::max(1L, std::lround(w * scale_));
  const int height = std::max(1L, std::lround(h * scale_));
  OverOnto(image, Surface(painter::ReadView(Resized(picture, width, height)),
                          static_cast<int>(std::lround(x * scale_)),
                          static_cast<int>(std::lround(y * scale_))));
}

const Face& Brush::FaceAt(double size) {
  auto it = faces_.find(size);
  if (it == faces_.end()) it = faces_.emplace(size, Face(font_, scale_ * size)).first;
  return it->second;
}

void Brush::Text(const Surface& image, painter::Rgba ink, std::string_view text, double x, double y,
                 double size) {
  if (text.empty()) return;
  const Face& face = FaceAt(size);
  const int64_t advance = face.Advance(text);
  // Text positions count 1/64 pixel. The baseline is rounded to a whole pixel first: y 10,
  // capitals 0.7, size 20 and scale 1 give 17, passed as 1088.
  const int64_t x0 = static_cast<int64_t>(x * scale_ * 64) - advance / 2;
  const int64_t y0 =
      static_cast<int64_t>(std::round((y + font_.capitals() * size / 2) * scale_)) * 64;
  face.Draw(image, ink, text, x0, y0);
}

Brush::CachedPart& Brush::part(uint32_t id, const Surface& plate, double x, double y, double w,
                               double h) {
  // For a known id the plate and coordinates are ignored, so an id must keep to one area.
  auto it = parts_.find(id);
  if (it == parts_.end()) {
    CachedPart p;
    p.rect = DeviceRect(x, y, w, h).intersect(plate.rect());
    p.img = painter::ImageBuffer(p.rect.width(), p.rect.height());
    it = parts_.emplace(id, std::move(p)).first;
  }
  return it->second;
}

void Brush::refill(CachedPart& p, const Surface& plate) {
  // Both surfaces carry device origins, so this fetches just the plate pixels beneath the part and
  // wipes its earlier paint.
  CopyOnto(p.surface(), plate);
}

void Brush::show(const Surface& image, CachedPart& p) {
  CopyOnto(image, p.surface());
}

}  // namespace kestrel::skin
