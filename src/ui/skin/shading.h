// The per-pixel shading arithmetic skins build their shapes from.
#pragma once

#include <cstdint>

#include "ui/painter/image.h"

namespace kestrel::skin {

// Signed distance of (x, y) from a box centred at the origin spanning 2 hw by
// 2 hh with corners of radius r: negative inside, 0 on the edge, growing by one
// per unit outside.
double RoundedBox(double x, double y, double hw, double hh, double r);

// clamp(v, 0, 1), with NaN taken as 0.
inline double Clamp01(double v) {
  if (!(v > 0)) return 0;
  return v < 1 ? v : 1;
}

// Mixes `ink` into the pixel's R, G and B at `strength` (clamped to 0..1, in
// steps of 1/256). The pixel's alpha stays; the ink's alpha plays no part
// (skins paint opaque inks on opaque plates). Inline: shading calls it for
// every pixel of a shape.
inline void Blend(uint8_t* pixel, painter::Rgba ink, double strength) {
  const unsigned c = static_cast<unsigned>(Clamp01(strength) * 256 + 0.5);
  const unsigned keep = 256 - c;
  pixel[0] = static_cast<uint8_t>((pixel[0] * keep + ink.r * c + 128) >> 8);
  pixel[1] = static_cast<uint8_t>((pixel[1] * keep + ink.g * c + 128) >> 8);
  pixel[2] = static_cast<uint8_t>((pixel[2] * keep + ink.b * c + 128) >> 8);
}

// t² (3 − 2t) of t clamped to 0..1: the soft edge of shadows and glows.
double Smoothstep(double t);

}  // namespace kestrel::skin
