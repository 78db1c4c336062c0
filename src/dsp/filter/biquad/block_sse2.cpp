// Compiled with -msse2. Only records and intrinsics are included here, so no
// inline code shared with other translation units is emitted with this
// instruction set.
#include <emmintrin.h>

#include "dsp/filter/biquad/block.h"

namespace kestrel::dsp {

History processBlockSSE2(const Coefficients& c, double d0, double d1, double* buf, std::size_t n) {
  const __m128d b0 = _mm_set1_pd(c.B0);
  const __m128d b1 = _mm_set1_pd(c.B1);
  const __m128d b2 = _mm_set1_pd(c.B2);
  // (A1, A2) in one register: both feedback products of an output at once.
  const __m128d a12 = _mm_set_pd(c.A2, c.A1);
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128d x = _mm_loadu_pd(buf + i);
    // Feed-forward products of both elements: (B0·x, B1·x, B2·x).
    const __m128d p0 = _mm_mul_pd(b0, x);
    const __m128d p1 = _mm_mul_pd(b1, x);
    const __m128d p2 = _mm_mul_pd(b2, x);
    // Element 0: (B1·x0, B2·x0) - (A1·y0, A2·y0).
    const double y0 = _mm_cvtsd_f64(p0) + d0;
    __m128d ff = _mm_unpacklo_pd(p1, p2);
    __m128d t = _mm_sub_pd(ff, _mm_mul_pd(a12, _mm_set1_pd(y0)));
    d0 = _mm_cvtsd_f64(t) + d1;
    d1 = _mm_cvtsd_f64(_mm_unpackhi_pd(t, t));
    // Element 1.
    const double y1 = _mm_cvtsd_f64(_mm_unpackhi_pd(p0, p0)) + d0;
    ff = _mm_unpackhi_pd(p1, p2);
    t = _mm_sub_pd(ff, _mm_mul_pd(a12, _mm_set1_pd(y1)));
    d0 = _mm_cvtsd_f64(t) + d1;
    d1 = _mm_cvtsd_f64(_mm_unpackhi_pd(t, t));
    _mm_storeu_pd(buf + i, _mm_set_pd(y1, y0));
  }
  if (i < n) {
    const double x = buf[i];
    const double y = c.B0 * x + d0;
    d0 = (c.B1 * x - c.A1 * y) + d1;
    d1 = c.B2 * x - c.A2 * y;
    buf[i] = y;
  }
  return History{d0, d1};
}

}  // namespace kestrel::dsp
