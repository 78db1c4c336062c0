// The one mapping from a parameter's normalised value to the plain value the
// clipper runs. The engine's settings, the host's plain values and texts of
// the stepped parameters, and the panel all ask it, so that what is shown is
// what is heard.
#pragma once

#include <cstdint>

namespace kestrel::crestline {

struct ParameterRow;

// The nearest integer, halves to the even one (2.5 is 2, -3.5 is -4), with
// the sign of v (-0.25 is -0); independent of the floating-point rounding
// mode. Infinities and integers beyond 2^52 come back unchanged, NaN as a
// quiet NaN.
double RoundHalfEven(double v);

// The nearest 32-bit float, widened back (halves to even; beyond the largest
// finite float the result is infinite exactly where the float conversion is).
double roundToFloat(double v);

// The plain value of parameter `row` at normalised value `normalized` (0..1):
// min + normalized × (max − min) rounded to 32-bit float precision, and for a
// stepped parameter then to the nearest step, halves to the even one (so 0.5
// on an oversampling factor of 1..16 is 8, not 9).
double Quantize(const ParameterRow& row, double normalized);

}  // namespace kestrel::crestline
