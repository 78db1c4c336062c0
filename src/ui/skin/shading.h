// The per-pixel shading arithmetic skins build their shapes from.
#pragma once

#include <cstdint>

#include "ui/painter/image.h"

namespace kestrel::skin {

// Signed distance of (x, y) from a box centred at the origin spanning 2 hw by
// 2 hh with corners of radius r: negative inside, 0 on the edge, growing by one
// per unit outside.
double RoundedBox(double x, double y, double hw, double hh, double r);

// Mixes `ink` into the pixel's R, G and B at `strength` (clamped to 0..1, in
// steps of 1/256). The pixel's alpha stays; the ink's alpha plays no part
// (skins paint opaque inks on opaque plates).
void Blend(uint8_t* pixel, painter::Rgba ink, double strength);

// clamp(v, 0, 1), with NaN taken as 0.
double Clamp01(double v);

// t² (3 − 2t) of t clamped to 0..1: the soft edge of shadows and glows.
double Smoothstep(double t);

}  // namespace kestrel::skin
