// A drawing context bound to one image: fills rectangles and rounded
// rectangles, anti-aliased by exact pixel area, in one solid colour.
// Coordinates are device pixels (doubles), origin at the top left, y down.
// The context keeps its path, cells and row buffers for every fill, so make
// one per target image, not per shape. It is not thread-safe; one thread
// draws through it at a time.
#pragma once

#include <memory>

#include "ui/painter/image.h"
#include "ui/painter/path.h"
#include "ui/painter/rasterizer.h"

namespace kestrel::painter {

struct ContextOptions {
  // Blend in double precision instead of the plain 8-bit blender.
  bool highPrecision = false;
};

class Context {
 public:
  explicit Context(Image image, ContextOptions options = {});

  const Image& image() const { return image_; }
  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  double lineWidth() const { return lineWidth_; }

  // Sets the colour of fills and of lines (no gradient).
  void SetColor(Rgba colour);
  void SetFillColor(Rgba colour);
  void SetLineColor(Rgba colour) { lineColour_ = colour; }
  Rgba fillColor() const { return fillColour_; }
  Rgba lineColor() const { return lineColour_; }

  void ResetPath() { path_.Reset(); }
  void MoveTo(double x, double y) { path_.MoveTo(x, y); }
  void LineTo(double x, double y) { path_.LineTo(x, y); }
  void ClosePolygon() { path_.Close(); }
  // Fills the current path under the non-zero winding rule, clipped to the
  // image. A path with a coordinate that is not finite draws nothing.
  void FillPath();

  // Each replaces the current path with the shape and fills it at once.
  void FillRectangle(double x, double y, double width, double height);
  void FillRoundedRectangle(double x, double y, double width, double height, double radius);

 private:
  template <typename Blend>
  void sweepInto(Blend blend);

  Image image_;
  ContextOptions options_;
  double lineWidth_ = 1;
  Rgba fillColour_{0, 0, 0, 255};
  Rgba lineColour_{0, 0, 0, 255};
  Path path_;
  Rasterizer rasterizer_;
};

// A context for the image, or null when the image is empty.
std::unique_ptr<Context> NewContextForImageWithOptions(const Image& image, ContextOptions options);

}  // namespace kestrel::painter
