// The generator's canvas: straight (not premultiplied) colour and coverage
// per pixel in floating point, written out as 8-bit PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace artwork {

struct Colour {
  double r = 0, g = 0, b = 0;
};

inline Colour operator*(Colour c, double k) {
  return {c.r * k, c.g * k, c.b * k};
}
inline Colour operator+(Colour a, Colour b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Colour mix(Colour a, Colour b, double t) {
  return a * (1 - t) + b * t;
}
// An 8-bit colour.
inline Colour rgb(int r, int g, int b) {
  return {r / 255.0, g / 255.0, b / 255.0};
}

class Raster {
 public:
  Raster(int width, int height) : w_(width), h_(height), px_(size_t(width) * height) {}
  int width() const { return w_; }
  int height() const { return h_; }
  void set(int x, int y, Colour c, double alpha = 1) { px_[size_t(y) * w_ + x] = {c, alpha}; }
  Colour colour(int x, int y) const { return px_[size_t(y) * w_ + x].c; }
  double alpha(int x, int y) const { return px_[size_t(y) * w_ + x].a; }

  // 8-bit straight-alpha pixels, RGBA or (without alpha) RGB, rows packed.
  std::vector<uint8_t> bytes(bool withAlpha) const;
  // Writes an 8-bit PNG, RGB when `withAlpha` is false; throws on failure.
  void write(const std::string& path, bool withAlpha) const;
  // The largest channel difference from the PNG at `path` (read as RGBA or
  // RGB); 256 when it cannot be read or differs in size.
  int differenceFrom(const std::string& path, bool withAlpha) const;

 private:
  struct Px {
    Colour c;
    double a = 0;
  };
  int w_, h_;
  std::vector<Px> px_;
};

// Reproducible noise: the same seed gives the same numbers on every machine.
class Noise {
 public:
  explicit Noise(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  // Uniform in [0, 1).
  double uniform();
  // Roughly normal, mean 0, deviation 1 (sum of uniforms).
  double gauss();

 private:
  uint64_t s_;
};

}  // namespace artwork
