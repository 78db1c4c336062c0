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

double Smoothstep(double t) {
  t = Clamp01(t);
  return t * t * (3 - 2 * t);
}

}  // namespace kestrel::skin
