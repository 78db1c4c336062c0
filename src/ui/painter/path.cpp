#include "ui/painter/path.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace kestrel::painter {

void Path::AddRectangle(double x, double y, double width, double height) {
  MoveTo(x, y);
  LineTo(x + width, y);
  LineTo(x + width, y + height);
  LineTo(x, y + height);
  Close();
}

void Path::AddRoundedRectangle(double x1, double y1, double x2, double y2, double radius) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  double r = radius > 0 ? radius : 0;  // also drops NaN
  if (r > 0) {
    double k = 1;
    k = std::min(k, (y2 - y1) / (2 * r));
    k = std::min(k, (x2 - x1) / (2 * r));
    if (k < 1) r *= k;
  }
  constexpr double pi = std::numbers::pi;
  // Approximation scale 1: chords within 1/8 pixel of the arc.
  const double step = r > 0 ? 2 * std::acos(r / (r + 0.125)) : pi;
  bool first = true;
  auto arc = [&](double cx, double cy, double from, double to) {
    auto emit = [&](double angle) {
      double x = cx + r * std::cos(angle);
      double y = cy + r * std::sin(angle);
      if (first) {
        MoveTo(x, y);
        first = false;
      } else {
        LineTo(x, y);
      }
    };
    emit(from);
    for (double a = from + step; a < to - step / 4; a += step) emit(a);
    emit(to);
  };
  arc(x1 + r, y1 + r, pi, pi + pi / 2);
  arc(x2 - r, y1 + r, pi + pi / 2, 2 * pi);
  arc(x2 - r, y2 - r, 0, pi / 2);
  arc(x1 + r, y2 - r, pi / 2, pi);
  Close();
}

}  // namespace kestrel::painter
