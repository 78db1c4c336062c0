#include "ui/painter/blender.h"

#include <algorithm>
#include <cmath>

namespace kestrel::painter {

namespace {

// a × b / 255, rounded, exactly for all bytes.
int multiply(int a, int b) {
  int t = a * b + 128;
  return ((t >> 8) + t) >> 8;
}

// p + (q − p) × a / 255, rounded towards p's side symmetrically.
int lerp(int p, int q, int a) {
  int t = (q - p) * a + 128 - (p > q ? 1 : 0);
  return p + (((t >> 8) + t) >> 8);
}

}  // namespace

void BlendPlain(uint8_t* pixel, Rgba colour, unsigned coverage) {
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
  const int r = lerp(multiply(pixel[0], da), colour.r, alpha);
  const int g = lerp(multiply(pixel[1], da), colour.g, alpha);
  const int b = lerp(multiply(pixel[2], da), colour.b, alpha);
  const int a = da + alpha - multiply(da, alpha);
  auto demultiply = [a](int v) { return a == 255 ? v : a == 0 ? 0 : std::min(255, v * 255 / a); };
  pixel[0] = static_cast<uint8_t>(demultiply(r));
  pixel[1] = static_cast<uint8_t>(demultiply(g));
  pixel[2] = static_cast<uint8_t>(demultiply(b));
  pixel[3] = static_cast<uint8_t>(a);
}

void BlendPrecise(uint8_t* pixel, Rgba colour, unsigned coverage) {
  if (colour.a == 255 && coverage == 255) {
    pixel[0] = colour.r;
    pixel[1] = colour.g;
    pixel[2] = colour.b;
    pixel[3] = 255;
    return;
  }
  const double alpha = colour.a * static_cast<double>(coverage) / (255.0 * 255.0);
  if (alpha <= 0) return;
  const double da = pixel[3] / 255.0;
  const double a = da + alpha - da * alpha;
  const uint8_t source[3] = {colour.r, colour.g, colour.b};
  for (int i = 0; i < 3; ++i) {
    const double d = pixel[i] * da;
    const double v = d + (source[i] - d) * alpha;
    const double plain = a > 0 ? v / a : 0;
    pixel[i] = static_cast<uint8_t>(std::clamp(std::floor(plain + 0.5), 0.0, 255.0));
  }
  pixel[3] = static_cast<uint8_t>(std::clamp(std::floor(a * 255.0 + 0.5), 0.0, 255.0));
}

}  // namespace kestrel::painter
