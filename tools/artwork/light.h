// Lighting of height fields: every object is a relief lit from the upper left,
// seen from straight above.
#pragma once

#include <cmath>

#include "raster.h"

namespace artwork {

struct Vec {
  double x = 0, y = 0, z = 0;
};

inline Vec normalise(Vec v) {
  const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / n, v.y / n, v.z / n};
}
inline double dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Image y runs down: the light comes from the upper left, in front.
inline const Vec kLight = normalise({-0.55, -0.8, 1.0});
inline const Vec kHalf = normalise({kLight.x, kLight.y, kLight.z + 1});

struct Material {
  Colour albedo;
  double ambient = 0.35;
  double diffuse = 0.65;
  double specular = 0.3;
  double shininess = 30;
  Colour sheen{1, 1, 1};
};

inline Colour shade(const Material& m, Vec n) {
  const double d = std::fmax(0.0, dot(n, kLight));
  const double s = std::pow(std::fmax(0.0, dot(n, kHalf)), m.shininess);
  return m.albedo * (m.ambient + m.diffuse * d) + m.sheen * (m.specular * s);
}

// Normal of a height field h (heights in the same units as x and y).
template <class H>
Vec normalOf(const H& h, double x, double y, double step) {
  const double dx = (h(x + step, y) - h(x - step, y)) / (2 * step);
  const double dy = (h(x, y + step) - h(x, y - step)) / (2 * step);
  return normalise({-dx, -dy, 1});
}

inline double clamp01(double v) {
  return v < 0 ? 0 : v > 1 ? 1 : v;
}
inline double smooth(double e0, double e1, double x) {
  const double t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

}  // namespace artwork
