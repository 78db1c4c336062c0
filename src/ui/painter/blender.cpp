#include "ui/painter/blender.h"

#include <algorithm>
#include <cmath>

namespace kestrel::painter {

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
