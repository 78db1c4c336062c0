// The AVX cascade kernels: a pair's two filters in one 256-bit register,
// filter a in the low half and filter b in the high half (each half holds the
// two channels as the SSE2 sections do). Compiled with -mavx only; reached
// only through SelectCascadeKernels when the processor reports AVX. Nothing
// here calls an inline function shared with the SSE2 code, so no AVX copy of
// one can be picked by the linker for other callers. Plain multiplies and
// adds in the written order (no fused multiply-add), so every lane equals
// the SSE2 and scalar results.
#include <immintrin.h>

#include "dsp/filter/design/stereo_cascade.h"

#include "dsp/filter/design/cascade_tile.h"
#include "dsp/filter/design/tile_lanes_avx.h"

namespace kestrel::dsp {

namespace {

inline __m256d join(__m128d lo, __m128d hi) {
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(lo), hi, 1);
}

inline __m256d history(const __m128d& a, const __m128d& b) {
  return join(_mm_load_pd(reinterpret_cast<const double*>(&a)),
              _mm_load_pd(reinterpret_cast<const double*>(&b)));
}

inline void store(__m128d& a, __m128d& b, __m256d v) {
  _mm_store_pd(reinterpret_cast<double*>(&a), _mm256_castpd256_pd128(v));
  _mm_store_pd(reinterpret_cast<double*>(&b), _mm256_extractf128_pd(v, 1));
}

// The coefficient in both halves (the pair shares its design; lane 0 of
// filter a's register holds it).
inline __m256d coefficient(const __m128d& c) {
  return _mm256_broadcast_sd(reinterpret_cast<const double*>(&c));
}

// y = B0·x + d0; d0 = (B1·x - A1·y) + d1; d1 = B2·x - A2·y.
inline __m256d section(StereoSection& a, StereoSection& b, __m256d x) {
  const __m256d y = _mm256_add_pd(_mm256_mul_pd(coefficient(a.b0), x), history(a.d0, b.d0));
  const __m256d d0 = _mm256_add_pd(
      _mm256_sub_pd(_mm256_mul_pd(coefficient(a.b1), x), _mm256_mul_pd(coefficient(a.a1), y)),
      history(a.d1, b.d1));
  const __m256d d1 =
      _mm256_sub_pd(_mm256_mul_pd(coefficient(a.b2), x), _mm256_mul_pd(coefficient(a.a2), y));
  store(a.d0, b.d0, d0);
  store(a.d1, b.d1, d1);
  return y;
}

// y = B0·x + d0; d0 = x·B1 - A1·y.
inline __m256d firstOrder(StereoSection& a, StereoSection& b, __m256d x) {
  const __m256d y = _mm256_add_pd(_mm256_mul_pd(coefficient(a.b0), x), history(a.d0, b.d0));
  const __m256d d0 =
      _mm256_sub_pd(_mm256_mul_pd(x, coefficient(a.b1)), _mm256_mul_pd(coefficient(a.a1), y));
  store(a.d0, b.d0, d0);
  return y;
}

inline void split(CascadePair& p, __m256d v) {
  p.xa = _mm256_castpd256_pd128(v);
  p.xb = _mm256_extractf128_pd(v, 1);
}

void pairAvx(CascadePair& p) {
  __m256d x = join(p.xa, p.xb);
  const int pairs = p.order / 2;
  for (int i = pairs - 1; i >= 0; --i) x = section(p.a[i], p.b[i], x);
  if (p.order % 2 != 0) x = firstOrder(p.a[pairs], p.b[pairs], x);
  split(p, x);
}

void quadAvx(CascadePair& p, CascadePair& q) {
  __m256d x = join(p.xa, p.xb);
  __m256d z = join(q.xa, q.xb);
  const int pp = p.order / 2, qp = q.order / 2;
  int i = pp - 1, k = qp - 1;
  for (; i > k; --i) x = section(p.a[i], p.b[i], x);
  for (; k > i; --k) z = section(q.a[k], q.b[k], z);
  for (; i >= 0; --i) {
    x = section(p.a[i], p.b[i], x);
    z = section(q.a[i], q.b[i], z);
  }
  if (p.order % 2 != 0) x = firstOrder(p.a[pp], p.b[pp], x);
  if (q.order % 2 != 0) z = firstOrder(q.a[qp], q.b[qp], z);
  split(p, x);
  split(q, z);
}

void tileAvx(const TileJob& job) {
  tile::run<tile::Lanes4>(job);
}

}  // namespace

const CascadeKernels& AvxCascadeKernels() {
  static const CascadeKernels kernels{"avx", pairAvx, quadAvx, tileAvx};
  return kernels;
}

}  // namespace kestrel::dsp
