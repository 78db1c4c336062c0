// The push button: a dark bevelled frame and, inside a shadowed gap, a raised
// light-grey key that the panel tints when the button is on.
#include <cmath>

#include "artwork.h"
#include "light.h"

namespace artwork {
namespace {

double roundedBox(double x, double y, double hw, double hh, double r) {
  const double qx = std::fabs(x) - hw + r, qy = std::fabs(y) - hh + r;
  return std::hypot(std::fmax(qx, 0.0), std::fmax(qy, 0.0)) + std::fmin(std::fmax(qx, qy), 0.0) - r;
}

}  // namespace

Raster Button(int width, int height) {
  Raster r(width, height);
  // One logical unit of the panel is this many pixels (the button is drawn 72 wide).
  const double s = width / 72.0;
  const double cx = width / 2.0, cy = height / 2.0;
  const double pi = 3.14159265358979;

  auto body = [&](double x, double y) {
    return roundedBox(x - cx, y - cy, width / 2.0 - 1, height / 2.0 - 1, 9 * s);
  };
  // The key is 52 units square, one unit above the middle.
  auto key = [&](double x, double y) {
    return roundedBox(x - cx, y - cy + s, 26 * s, 26 * s, 4.5 * s);
  };
  auto heightAt = [&](double x, double y) {
    const double db = body(x, y), dk = key(x, y);
    const double frame = 3.5 * s * std::sin(pi / 2 * clamp01(-db / (4.5 * s)));
    if (dk < 0) {
      const double dome =
          1.2 * s * (std::pow((x - cx) / (26 * s), 2) + std::pow((y - cy + s) / (26 * s), 2));
      return 1.0 * s + 4.5 * s * std::sin(pi / 2 * clamp01(-dk / (2.5 * s))) - dome * 0.5;
    }
    // The gap round the key: a well that climbs back to the frame.
    return 1.0 * s + (frame - 1.0 * s) * smooth(0, 2.2 * s, dk);
  };

  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double fx = x + 0.5, fy = y + 0.5;
      const double db = body(fx, fy), dk = key(fx, fy);
      const double alpha = clamp01(0.5 - db);
      if (alpha <= 0) continue;
      const Vec n = normalOf(heightAt, fx, fy, 1.0);
      Colour c;
      if (dk < 0) {
        // Frosted key: soft sheen, a little lighter towards the top.
        c = shade({rgb(196, 196, 190), 0.5, 0.5, 0.25, 14}, n);
        c = c * (1.02 - 0.08 * (fy / height));
      } else {
        c = shade({rgb(44, 46, 50), 0.35, 0.75, 0.45, 20}, n);
        // The gap is in its own shadow.
        c = c * (1 - 0.75 * smooth(2.2 * s, 0, dk));
      }
      r.set(x, y, c, alpha);
    }
  }
  return r;
}

}  // namespace artwork
