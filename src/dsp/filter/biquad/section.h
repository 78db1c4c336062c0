// One second-order section in transposed direct form II.
#pragma once

#include "dsp/filter/biquad/coefficients.h"

namespace kestrel::dsp {

struct Section {
  Coefficients coefficients;
  double d0 = 0;
  double d1 = 0;

  // y = B0·x + d0; d0 = (B1·x - A1·y) + d1; d1 = B2·x - A2·y.
  double Process(double x) {
    const Coefficients& c = coefficients;
    const double y = c.B0 * x + d0;
    d0 = (c.B1 * x - c.A1 * y) + d1;
    d1 = c.B2 * x - c.A2 * y;
    return y;
  }

  // The first-order form (B2 = A2 = 0): y = B0·x + d0; d0 = x·B1 - A1·y.
  double ProcessFirstOrder(double x) {
    const Coefficients& c = coefficients;
    const double y = c.B0 * x + d0;
    d0 = x * c.B1 - c.A1 * y;
    return y;
  }

  void Reset() {
    d0 = 0;
    d1 = 0;
  }
};

}  // namespace kestrel::dsp
