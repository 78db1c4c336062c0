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
  return r;
}

}  // namespace artwork
