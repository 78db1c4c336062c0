// Clip lamps: a chrome bezel ring around a domed red lens.
#include <cmath>

#include "artwork.h"
#include "light.h"

namespace artwork {
namespace {

constexpr double kLens = 0.72;   // lens radius (half the picture's side is 1)
constexpr double kBezel = 0.95;  // outer edge of the bezel

double lampHeight(double u, double v) {
  const double rho = std::hypot(u, v);
  if (rho < kLens) return 0.18 * std::sqrt(1 - std::pow(rho / kLens, 2)) + 0.05;
  // The bezel: a rounded ring, highest a little outside its middle.
  const double t = (rho - kLens) / (kBezel - kLens);
  return 0.16 * std::sin(3.14159265358979 * std::pow(t, 0.8));
}

}  // namespace

Raster Lamp(int width, int height, bool lit) {
  Raster r(width, height);
  const double px = std::fmax(2.0 / width, 2.0 / height);
  const Colour red{1.0, 0.16, 0.06};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = (x + 0.5) / width * 2 - 1;
      const double v = (y + 0.5) / height * 2 - 1;
      const double rho = std::hypot(u, v);
      const Vec n = normalOf(lampHeight, u, v, px);
      const double lens = clamp01((kLens - rho) / px + 0.5);
      const double body = clamp01((kBezel - rho) / px + 0.5);

      // Chrome: dark where it faces away, bright streaks where it catches the light.
      Colour chrome = shade({rgb(70, 72, 76), 0.25, 0.6, 1.1, 16}, n);
      chrome = chrome + Colour{1, 1, 1} * (0.35 * std::pow(clamp01(-n.y * 1.6), 3));
      // The seat of the lens is a dark groove.
      chrome = chrome * (1 - 0.75 * smooth(kLens + 0.06, kLens, rho));

      Colour glass;
      if (lit) {
        // The filament's light: a hot core fading to deep red at the rim.
        const double t = rho / kLens;
        glass = mix(Colour{1.0, 0.95, 0.78}, red, smooth(0.0, 0.55, t));
        glass = mix(glass, Colour{0.75, 0.05, 0.02}, smooth(0.6, 1.0, t));
        chrome = chrome + red * (0.55 * std::exp(-(rho - kLens) / 0.05));
      } else {
        // Unlit red glass: dark, a little depth towards the middle.
        const double t = rho / kLens;
        glass = mix(rgb(92, 14, 12), rgb(34, 4, 5), smooth(0.1, 1.0, t));
        glass = glass * (0.7 + 0.3 * clamp01(0.5 - (u + v) * 0.6));
      }
      // Glass reflects the light whether lit or not: a sharp window highlight
      // at the upper left and a faint one below.
      const double specular = std::pow(std::fmax(0.0, dot(n, kHalf)), 90);
      glass = glass + Colour{1, 1, 1} * (0.9 * specular);
      glass =
          glass + Colour{1, 0.9, 0.9} * (0.06 * smooth(0.5, 0.68, std::hypot(u - 0.18, v - 0.22)) *
                                         (1 - smooth(0.68, 0.72, rho)) * (u + v > 0.5));

      Colour c = mix(chrome, glass, lens);
      double a = body;
      if (lit && rho >= kBezel - px) {
        // A red halo around the bezel on the plate.
        const double halo = 0.5 * std::exp(-(rho - kBezel) / 0.07);
        c = mix(red, c, body);
        a = body + (1 - body) * halo;
      }
      if (a > 0) r.set(x, y, c, a);
    }
  }
  return r;
}

}  // namespace artwork
