/*
 * Computes one low-pass section from the cutoff's angle per sample, with each coefficient divided
 * by a0.
 */
#include "dsp/filter/design/lowpass_rbj.h"

#include <cmath>

namespace kestrel::dsp {

namespace {
Coefficients identity() {
  Coefficients c;
  c.B0 = 1;
  return c;
}
}  // namespace

Coefficients LowpassRBJ(double f, double q, double fs) {
  const bool valid = fs > 0 && std::isfinite(fs) && f > 0 && std::isfinite(f) && f < 0.5 * fs;
  if (!valid) return identity();
  // The negated test also catches NaN, which fails the comparison.
  if (!(q > 0) || std::isinf(q)) q = 0.7071067811865476;
  const double w = (6.283185307179586 * f) / fs;
  const double cw = std::cos(w);
  const double alpha = std::sin(w) / (q + q);
  const double a0 = 1 + alpha;
  if (a0 == 0) return identity();
  Coefficients c;
  // At zero frequency, numerator and denominator both sum to 2·(1 - cw) / a0, so the gain is 1.
  c.B0 = (0.5 * (1 - cw)) / a0;
  c.B1 = (1 - cw) / a0;
  c.B2 = (0.5 * (1 - cw)) / a0;
  c.A1 = (-2 * cw) / a0;
  c.A2 = (1 - alpha) / a0;
  return c;
}

}  // namespace kestrel::dsp
