#include "ui/skin/shading.h"

#include <algorithm>
#include <cmath>

namespace kestrel::skin {

double RoundedBox(double x, double y, double hw, double hh, double r) {
  double qx = std::fabs(x) - hw + r;
  double qy = std::fabs(y) - hh + r;
  // sqrt rather than hypot: shading calls this per pixel, and panel distances
  // are far from overflow.
  const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

double Clamp01(double v) {
  if (!(v > 0)) return 0;
  return v < 1 ? v : 1;
}

double Smoothstep(double t) {
  t = Clamp01(t);
  return t * t * (3 - 2 * t);
}

void Blend(uint8_t* pixel, painter::Rgba ink, double strength) {
  const unsigned c = static_cast<unsigned>(Clamp01(strength) * 256 + 0.5);
  const unsigned keep = 256 - c;
  pixel[0] = static_cast<uint8_t>((pixel[0] * keep + ink.r * c + 128) >> 8);
  pixel[1] = static_cast<uint8_t>((pixel[1] * keep + ink.g * c + 128) >> 8);
  pixel[2] = static_cast<uint8_t>((pixel[2] * keep + ink.b * c + 128) >> 8);
}

}  // namespace kestrel::skin
