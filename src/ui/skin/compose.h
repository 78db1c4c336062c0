// Compositing and resampling of premultiplied RGBA surfaces. pixman
// composites; the resampling kernels are evaluated here, so that filtered
// pixels are clamped to valid premultiplied values (a cubic's lobes overshoot)
// and whole-image resizes run as two separable passes. Every operation clips
// to the target surface's rectangle.
#pragma once

#include <cstdint>

#include "ui/skin/surface.h"

namespace kestrel::skin {

// The resampling kernels. Both widen by the reduction factor when an axis
// shrinks, so a reduced picture is filtered rather than point-sampled.
enum class Kernel {
  CatmullRom,  // the cubic with B = 0, C = 0.5, support 2
  Bilinear,    // the triangle, support 1
};

// x' = xx x + xy y + x0, y' = yx x + yy y + y0 (pixel coordinates, source to target).
struct Affine {
  double xx = 1, xy = 0, x0 = 0;
  double yx = 0, yy = 1, y0 = 0;
};

// Replaces the target's pixels under `source` placed at its own origin.
void CopyOnto(const Surface& target, const Surface& source);

// Porter-Duff source-over of `source` (at its own origin) onto the target,
// through a uniform coverage of `coverage` / 255.
void OverOnto(const Surface& target, const Surface& source, uint8_t coverage = 255);

// Resamples the whole of `source` onto the whole of `target`, replacing it
// (the source's edge pixels extend past it).
void Resample(const Surface& target, const painter::Image& source, Kernel kernel);

// Maps `source` through `transform` (source pixel coordinates to device
// coordinates) and blends it over the target.
void TransformOnto(const Surface& target, const painter::Image& source, const Affine& transform,
                   Kernel kernel);

}  // namespace kestrel::skin
