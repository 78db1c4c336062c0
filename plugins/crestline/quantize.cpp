#include "crestline/quantize.h"

#include <cfloat>
#include <cmath>

namespace kestrel::crestline {

namespace {

// Nearest integer, halves to the even neighbour (independent of the
// floating-point rounding mode).
double roundHalfEven(double v) {
  const double r = std::round(v);
  if (std::fabs(v - std::trunc(v)) == 0.5) return 2 * std::round(v / 2);
  return r;
}

}  // namespace

double roundToFloat(double v) {
  // Beyond FLT_MAX the conversion is not defined by the language; do what
  // IEEE rounding does: up to half an ulp above FLT_MAX rounds down, from
  // the halfway point on (a tie, to the even infinity) it overflows.
  constexpr double kOverflow = 0x1.ffffffp127;
  if (std::isfinite(v) && std::fabs(v) > FLT_MAX) {
    const double mag = std::fabs(v) >= kOverflow ? INFINITY : FLT_MAX;
    return std::copysign(mag, v);
  }
  return static_cast<double>(static_cast<float>(v));
}

double Quantize(ControlID id, double normalized) {
  const Control& row = controls[id];
  const double plain = roundToFloat(row.min + normalized * (row.max - row.min));
  return row.steps > 0 ? roundHalfEven(plain) : plain;
}

}  // namespace kestrel::crestline
