// Knob caps: a knurled skirt, a polished chamfer and a spun-finish top, lit
// as a relief from the upper left.
#include <cmath>
#include <vector>

#include "artwork.h"
#include "light.h"

namespace artwork {
namespace {

struct Style {
  Colour skirt, face, spun, chamfer;
  int ridges;
  double insert;  // radius of a spun aluminium centre insert, 0 for none
};

Style styleOf(Cap kind) {
  switch (kind) {
    case Cap::Gain:
      return {rgb(24, 24, 27), rgb(30, 30, 33), rgb(150, 150, 156), rgb(190, 192, 196), 72, 0.30};
    case Cap::Blue:
      return {rgb(20, 24, 32), rgb(34, 70, 128), rgb(120, 160, 220), rgb(175, 185, 200), 48, 0};
    case Cap::Sage:
      return {rgb(22, 26, 24), rgb(74, 98, 80), rgb(160, 190, 165), rgb(180, 188, 182), 48, 0};
  }
  return {};
}

constexpr double kTop = 0.74;      // edge of the top face
constexpr double kChamfer = 0.80;  // foot of the chamfer, top of the skirt

}  // namespace

Raster KnobCap(int width, int height, Cap kind, double fill) {
  const Style st = styleOf(kind);
  Raster r(width, height);
  // Normalised coordinates: the cap's edge is at radius 1 on both axes.
  const double sx = 2.0 / (width * fill), sy = 2.0 / (height * fill);
  const double px = std::fmax(sx, sy);

  auto height_at = [&](double u, double v) {
    const double rho = std::hypot(u, v);
    const double theta = std::atan2(v, u);
    if (rho < kTop) {
      double h = 0.34 - 0.05 * rho * rho;  // a faint dome
      if (st.insert > 0 && rho < st.insert + 0.02) {
        // The insert sits in a shallow recess with a rounded lip.
        h -= 0.02 * smooth(st.insert + 0.02, st.insert - 0.01, rho);
      }
      return h;
    }
    const double top = 0.34 - 0.05 * kTop * kTop;
    if (rho < kChamfer) return top - (rho - kTop) * 1.1;
    const double foot = top - (kChamfer - kTop) * 1.1;
    const double knurl =
        0.0065 * std::sin(st.ridges * theta) * smooth(kChamfer, kChamfer + 0.03, rho);
    return foot - (rho - kChamfer) * 0.9 - 0.8 * std::pow(std::fmax(0.0, rho - 0.93), 2) * 20 +
           knurl;
  };

  // Lathe rings about a pixel and a half wide, their depth varying at random.
  Noise rings(static_cast<uint64_t>(kind) + 11);
  std::vector<double> ringNoise(static_cast<size_t>(1 / px) + 4);
  for (double& n : ringNoise) n = rings.gauss();
  auto ringAt = [&](double rho) {
    const double i = rho / (1.5 * px);
    const size_t k = static_cast<size_t>(i);
    if (k + 1 >= ringNoise.size()) return 0.0;
    return ringNoise[k] + (ringNoise[k + 1] - ringNoise[k]) * (i - k);
  };
  const double lightAngle = std::atan2(kLight.y, kLight.x);

  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = ((x + 0.5) / width * 2 - 1) / fill;
      const double v = ((y + 0.5) / height * 2 - 1) / fill;
      const double rho = std::hypot(u, v);
      const double alpha = clamp01((1 - rho) / px + 0.5);
      if (alpha <= 0) continue;
      const Vec n = normalOf(height_at, u, v, px);
      const double theta = std::atan2(v, u);
      Colour c;
      if (rho < kTop) {
        const bool insert = st.insert > 0 && rho < st.insert;
        Material m{insert ? rgb(120, 122, 126) : st.face, 0.45, 0.55, 0.25, 24};
        c = shade(m, n);
        // Spun finish: fine concentric rings and the bow-tie highlight that a
        // lathe-turned surface throws towards and away from the light.
        const double ring = ringAt(rho);
        const double bow = std::pow(std::fabs(std::cos(theta - lightAngle)), 8);
        const double spread = insert ? 0.55 : 0.32;
        c = c * (1 + 0.04 * ring) +
            (insert ? rgb(230, 232, 236) : st.spun) *
                (spread * bow * (0.25 + 0.75 * rho / kTop) * (1 + 0.15 * ring));
        // The soft reflection of the light on the upper left of the face.
        const double glow = std::exp(-(std::pow(u + 0.32, 2) + std::pow(v + 0.42, 2)) / 0.09);
        c = c + st.spun * (0.16 * glow);
        if (!insert && st.insert > 0) c = c * (1 - 0.35 * smooth(st.insert + 0.05, st.insert, rho));
      } else if (rho < kChamfer) {
        c = shade({st.chamfer * 0.55, 0.15, 0.9, 1.1, 16}, n);
      } else {
        c = shade({st.skirt, 0.5, 0.8, 0.35, 18}, n);
        c = c * (1 - 0.45 * smooth(0.9, 1.0, rho));  // the skirt's foot falls into shadow
      }
      r.set(x, y, c, alpha);
    }
  }
  return r;
}

}  // namespace artwork
