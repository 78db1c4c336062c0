// The brushed-steel plate: grain drawn out along x (the brushing direction),
// uncorrelated from row to row, under a broad soft sheen.
#include "artwork.h"

#include <cmath>
#include <vector>

#include "light.h"

namespace artwork {
namespace {

// White noise smoothed along the row in both directions with an exponential
// of `length` pixels, scaled back to unit deviation.
std::vector<double> streaks(Noise& noise, int width, double length) {
  const int pad = static_cast<int>(4 * length);
  std::vector<double> v(width + 2 * pad);
  for (double& s : v) s = noise.gauss();
  const double a = 1 / length;
  for (size_t i = 1; i < v.size(); ++i) v[i] = v[i - 1] + a * (v[i] - v[i - 1]);
  for (size_t i = v.size() - 1; i-- > 0;) v[i] = v[i + 1] + a * (v[i] - v[i + 1]);
  std::vector<double> out(v.begin() + pad, v.begin() + pad + width);
  double mean = 0, var = 0;
  for (double s : out) mean += s;
  mean /= width;
  for (double s : out) var += (s - mean) * (s - mean);
  const double dev = std::sqrt(var / width);
  for (double& s : out) s = (s - mean) / dev;
  return out;
}

// A countersunk hex-socket screw of radius `r` pixels centred at (cx, cy),
// drawn over the plate.
void screw(Raster& plate, double cx, double cy, double r, double turn) {
  const double cs = std::cos(turn), sn = std::sin(turn);
  auto hexagon = [&](double x, double y, double size) {
    // Distance of a hexagon with flats at `size`, turned by `turn`.
    const double ax = std::fabs(x * cs - y * sn), ay = std::fabs(x * sn + y * cs);
    return std::fmax(ax * 0.8660254 + ay * 0.5, ay) - size;
  };
  auto head = [&](double x, double y) {
    const double rho = std::hypot(x - cx, y - cy) / r;
    double h = rho < 1 ? 0.35 * r * std::sqrt(1 - rho * rho * 0.85) : 0;
    if (hexagon(x - cx, y - cy, 0.42 * r) < 0) h -= 0.4 * r;  // the socket
    return h;
  };
  const Material steel{rgb(150, 152, 156), 0.35, 0.7, 0.7, 24};
  for (int y = static_cast<int>(cy - r - 3); y <= static_cast<int>(cy + r + 3); ++y) {
    for (int x = static_cast<int>(cx - r - 3); x <= static_cast<int>(cx + r + 3); ++x) {
      if (x < 0 || y < 0 || x >= plate.width() || y >= plate.height()) continue;
      const double fx = x + 0.5, fy = y + 0.5;
      const double d = std::hypot(fx - cx, fy - cy);
      // The countersink: a dark ring where the head meets the plate.
      const double sink = smooth(r + 2.5, r, d) * (1 - smooth(r, r - 1.5, d));
      Colour c = plate.colour(x, y) * (1 - 0.55 * sink);
      const double cover = clamp01(r - d + 0.5);
      if (cover > 0) {
        Colour h = shade(steel, normalOf(head, fx, fy, 0.5));
        // The socket is dark, its lower wall catching a little light.
        const double socket = clamp01(0.5 - hexagon(fx - cx, fy - cy, 0.42 * r));
        h = mix(h, rgb(28, 29, 31) + rgb(40, 40, 42) * clamp01((fy - cy) / (0.42 * r)), socket);
        c = mix(c, h, cover);
      }
      plate.set(x, y, c);
    }
  }
}

}  // namespace

Raster Plate(int width, int height) {
  Raster r(width, height);
  Noise noise(1977);
  const Colour tint{0.965, 0.98, 1.0};
  for (int y = 0; y < height; ++y) {
    const std::vector<double> lng = streaks(noise, width, 120);
    const std::vector<double> mid = streaks(noise, width, 22);
    const std::vector<double> fine = streaks(noise, width, 3);
    const double row = noise.gauss();
    // Now and then a deeper hairline scratch along part of the row.
    double scratch = 0, from = 0, to = 0;
    if (noise.uniform() < 1.0 / 45) {
      scratch = (noise.uniform() < 0.7 ? -1 : 1) * (1.2 + noise.uniform());
      from = noise.uniform() * width;
      to = from + 150 + noise.uniform() * 700;
    }
    const double fy = static_cast<double>(y) / height;
    for (int x = 0; x < width; ++x) {
      const double fx = static_cast<double>(x) / width;
      double grain = 0.45 * lng[x] + 0.35 * mid[x] + 0.3 * fine[x] + 0.55 * row;
      if (scratch != 0 && x > from && x < to) {
        grain += scratch * smooth(from, from + 60, x) * (1 - smooth(to - 60, to, x));
      }
      // Broad light: brighter towards the top, a soft diagonal sheen, darker corners.
      const double sheen = std::exp(-std::pow((fx * 0.55 + fy - 0.42) / 0.32, 2));
      const double vignette = 1 - 0.06 * (std::pow(2 * fx - 1, 2) + std::pow(2 * fy - 1, 2));
      const double level = (0.60 + 0.05 * (1 - fy) + 0.07 * sheen) * vignette + 0.024 * grain;
      r.set(x, y, tint * level);
    }
  }
  // Four screws hold the plate, 14 panel units in from each corner.
  const double unit = width / 804.0, inset = 14 * unit, radius = 7 * unit;
  double turn = 0.3;
  for (double cx : {inset, width - inset}) {
    for (double cy : {inset, height - inset}) screw(r, cx, cy, radius, turn += 0.7);
  }
  return r;
}

}  // namespace artwork
