#include "ui/painter/context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/painter/blender.h"

namespace kestrel::painter {

namespace {

// Vertices farther out than this are pulled in before clipping, so that the
// clipper's intersection products stay finite; a shape of that size covers
// any image that exists whole anyway.
constexpr double kCoordinateLimit = 16777216.0;

double limited(double v) {
  return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
}

}  // namespace

Context::Context(Image image, ContextOptions options) : image_(image), options_(options) {
  rasterizer_.SetClipBox(0, 0, image_.width(), image_.height());
}

void Context::SetColor(Rgba colour) {
  SetFillColor(colour);
  SetLineColor(colour);
}

void Context::SetFillColor(Rgba colour) {
  // Master alpha 1: 255 × 1 / 255 leaves the alpha as it is.
  fillColour_ = colour;
}

void Context::FillPath() {
  if (image_.empty()) return;
  const auto& vertices = path_.vertices();
  for (const auto& v : vertices) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return;
  }
  rasterizer_.Reset();
  for (const auto& v : vertices) {
    switch (v.command) {
      case Path::Command::MoveTo:
        rasterizer_.MoveTo(limited(v.x), limited(v.y));
        break;
      case Path::Command::LineTo:
        rasterizer_.LineTo(limited(v.x), limited(v.y));
        break;
      case Path::Command::Close:
        rasterizer_.ClosePolygon();
        break;
    }
  }
  if (options_.highPrecision) {
    sweepInto([](uint8_t* p, Rgba c, unsigned cover) { BlendPrecise(p, c, cover); });
  } else {
    sweepInto([](uint8_t* p, Rgba c, unsigned cover) { BlendPlain(p, c, cover); });
  }
}

template <typename Blend>
void Context::sweepInto(Blend blend) {
  const Rgba colour = fillColour_;
  const int height = image_.height();
  const uint8_t solid[4] = {colour.r, colour.g, colour.b, 255};
  rasterizer_.Sweep([&](int y, const Span* spans, std::size_t count) {
    if (y < 0 || y >= height) return;
    for (std::size_t i = 0; i < count; ++i) {
      const Span& span = spans[i];
      uint8_t* p = image_.pixel(span.x, y);
      if (span.covers != nullptr) {
        for (int k = 0; k < span.length; ++k, p += 4) blend(p, colour, span.covers[k]);
      } else if (colour.a == 255 && span.cover == 255) {
        for (int k = 0; k < span.length; ++k, p += 4) std::memcpy(p, solid, 4);
      } else {
        for (int k = 0; k < span.length; ++k, p += 4) blend(p, colour, span.cover);
      }
    }
  });
}

void Context::FillRectangle(double x, double y, double width, double height) {
  path_.Reset();
  path_.AddRectangle(x, y, width, height);
  FillPath();
}

void Context::FillRoundedRectangle(double x, double y, double width, double height, double radius) {
  path_.Reset();
  path_.AddRoundedRectangle(x, y, x + width, y + height, radius);
  FillPath();
}

std::unique_ptr<Context> NewContextForImageWithOptions(const Image& image, ContextOptions options) {
  if (image.empty()) return nullptr;
  return std::make_unique<Context>(image, options);
}

}  // namespace kestrel::painter
