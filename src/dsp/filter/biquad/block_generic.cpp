/*
 * Runs the recursion in plain C++, carrying the history in d0 and d1 from element to element.
 */
#include "dsp/filter/biquad/block.h"

namespace kestrel::dsp {

History processBlockGeneric(const Coefficients& c, double d0, double d1, double* buf,
                            std::size_t n) {
  // Local copies, since a store to buf could otherwise be taken to change c.
  const double b0 = c.B0, b1 = c.B1, b2 = c.B2, a1 = c.A1, a2 = c.A2;
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const double x0 = buf[i];
    const double x1 = buf[i + 1];
    const double y0 = b0 * x0 + d0;
    // Needs the previous d1, so it must come before d1 is overwritten.
    d0 = (b1 * x0 - a1 * y0) + d1;
    d1 = b2 * x0 - a2 * y0;
    const double y1 = b0 * x1 + d0;
    d0 = (b1 * x1 - a1 * y1) + d1;
    d1 = b2 * x1 - a2 * y1;
    buf[i] = y0;
    buf[i + 1] = y1;
  }
  if (i < n) {
    const double x = buf[i];
    const double y = b0 * x + d0;
    d0 = (b1 * x - a1 * y) + d1;
    d1 = b2 * x - a2 * y;
    buf[i] = y;
  }
  return History{d0, d1};
}

}  // namespace kestrel::dsp
