// Compiled with -mavx2. Only records and intrinsics are included here, so no
// inline code shared with other translation units is emitted with this
// instruction set.
#include <immintrin.h>

#include "dsp/filter/biquad/block.h"

namespace kestrel::dsp {

namespace {

// One element of the recursion from its precomputed feed-forward products.
inline double step(double p0, double p1, double p2, double a1, double a2, double& d0, double& d1) {
  const double y = p0 + d0;
  d0 = (p1 - a1 * y) + d1;
  d1 = p2 - a2 * y;
  return y;
}

}  // namespace

History processBlockAVX2(const Coefficients& c, double d0, double d1, double* buf, std::size_t n) {
  const __m256d b0 = _mm256_set1_pd(c.B0);
  const __m256d b1 = _mm256_set1_pd(c.B1);
  const __m256d b2 = _mm256_set1_pd(c.B2);
  const double a1 = c.A1, a2 = c.A2;
  alignas(32) double p0[4];
  alignas(32) double p1[4];
  alignas(32) double p2[4];
  alignas(32) double y[4];
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    // Feed-forward products of four elements at once.
    const __m256d x = _mm256_loadu_pd(buf + i);
    _mm256_store_pd(p0, _mm256_mul_pd(b0, x));
    _mm256_store_pd(p1, _mm256_mul_pd(b1, x));
    _mm256_store_pd(p2, _mm256_mul_pd(b2, x));
    y[0] = step(p0[0], p1[0], p2[0], a1, a2, d0, d1);
    y[1] = step(p0[1], p1[1], p2[1], a1, a2, d0, d1);
    y[2] = step(p0[2], p1[2], p2[2], a1, a2, d0, d1);
    y[3] = step(p0[3], p1[3], p2[3], a1, a2, d0, d1);
    _mm256_storeu_pd(buf + i, _mm256_load_pd(y));
  }
  for (; i < n; ++i) {
    const double x = buf[i];
    buf[i] = step(c.B0 * x, c.B1 * x, c.B2 * x, a1, a2, d0, d1);
  }
  _mm256_zeroupper();
  return History{d0, d1};
}

}  // namespace kestrel::dsp
