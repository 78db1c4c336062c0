// Blending one colour with a coverage into a pixel of the image.
#pragma once

#include <algorithm>
#include <cstdint>

#include "ui/painter/image.h"

namespace kestrel::painter {

// The plain blender, in 8-bit integer arithmetic: the destination is
// premultiplied by its alpha, moved towards the colour by the colour's alpha
// times the coverage, and divided by the new alpha again. On an opaque
// destination with an opaque colour every channel becomes
// lerp(destination, colour, coverage) and the alpha stays 255.
// Inline: it runs once per edge pixel of every fill.
inline void BlendPlain(uint8_t* pixel, Rgba colour, unsigned coverage);

// The same blend computed in double precision and rounded once at the end,
// for callers that stack many translucent layers.
void BlendPrecise(uint8_t* pixel, Rgba colour, unsigned coverage);

namespace blend {

// a × b / 255, rounded, exactly for all bytes.
inline int multiply(int a, int b) {
  int t = a * b + 128;
  return ((t >> 8) + t) >> 8;
}

// p + (q − p) × a / 255, rounded symmetrically on either side of p.
inline int lerp(int p, int q, int a) {
  int t = (q - p) * a + 128 - (p > q ? 1 : 0);
  return p + (((t >> 8) + t) >> 8);
}

}  // namespace blend

inline void BlendPlain(uint8_t* pixel, Rgba colour, unsigned coverage) {
  using blend::lerp;
  using blend::multiply;
  if (colour.a == 255 && coverage == 255) {
    pixel[0] = colour.r;
    pixel[1] = colour.g;
    pixel[2] = colour.b;
    pixel[3] = 255;
    return;
  }
  const int alpha = multiply(colour.a, static_cast<int>(coverage));
  if (alpha == 0) return;
  const int da = pixel[3];
  if (da == 255) {  // the usual case: an opaque picture underneath
    pixel[0] = static_cast<uint8_t>(lerp(pixel[0], colour.r, alpha));
    pixel[1] = static_cast<uint8_t>(lerp(pixel[1], colour.g, alpha));
    pixel[2] = static_cast<uint8_t>(lerp(pixel[2], colour.b, alpha));
    return;
  }
  const int r = lerp(multiply(pixel[0], da), colour.r, alpha);
  const int g = lerp(multiply(pixel[1], da), colour.g, alpha);
  const int b = lerp(multiply(pixel[2], da), colour.b, alpha);
  const int a = da + alpha - multiply(da, alpha);
  auto demultiply = [a](int v) { return a == 0 ? 0 : std::min(255, v * 255 / a); };
  pixel[0] = static_cast<uint8_t>(demultiply(r));
  pixel[1] = static_cast<uint8_t>(demultiply(g));
  pixel[2] = static_cast<uint8_t>(demultiply(b));
  pixel[3] = static_cast<uint8_t>(a);
}

}  // namespace kestrel::painter
