#include "crestline/quantize.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "crestline/tables.h"

namespace kestrel::crestline {

double RoundHalfEven(double v) {
  // From 2^52 on every double is an integer; adding zero leaves such a value
  // and the infinities alone and quiets a signalling NaN, as libm's rounding
  // functions do.
  const double a = std::fabs(v);
  if (!(a < 0x1p52)) return v + 0.0;
  // The conversion truncates whatever the rounding mode, the integer part
  // converts back exactly and the fraction a - whole is exact as well: the
  // choice below rounds no intermediate value.
  const auto whole = static_cast<int64_t>(a);
  const double fraction = a - static_cast<double>(whole);
  const bool up = fraction > 0.5 || (fraction == 0.5 && (whole & 1) != 0);
  return std::copysign(static_cast<double>(whole + (up ? 1 : 0)), v);
}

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

double Quantize(const ParameterRow& row, double normalized) {
  const double plain = roundToFloat(row.min + normalized * (row.max - row.min));
  return row.steps > 0 ? RoundHalfEven(plain) : plain;
}

}  // namespace kestrel::crestline
