// Four double lanes in one 256-bit register: the lane type of the tile
// schedule (cascade_tile.h) for files compiled with -mavx, filter a's two
// channels in the low half and filter b's in the high half. Include only
// from such files: every function here is an AVX instruction sequence, and
// its type is not used by any file compiled without AVX.
#pragma once

#include <immintrin.h>

namespace kestrel::dsp::tile {

struct Lanes4 {
  __m256d v;
  static Lanes4 coefficient(const double* c) { return {_mm256_load_pd(c)}; }
  static Lanes4 history(const __m128d& a, const __m128d& b) {
    const __m128d lo = _mm_load_pd(reinterpret_cast<const double*>(&a));
    const __m128d hi = _mm_load_pd(reinterpret_cast<const double*>(&b));
    return {_mm256_insertf128_pd(_mm256_castpd128_pd256(lo), hi, 1)};
  }
  static void storeHistory(__m128d& a, __m128d& b, Lanes4 x) {
    _mm_store_pd(reinterpret_cast<double*>(&a), _mm256_castpd256_pd128(x.v));
    _mm_store_pd(reinterpret_cast<double*>(&b), _mm256_extractf128_pd(x.v, 1));
  }
  static Lanes4 zero() { return {_mm256_setzero_pd()}; }
  static Lanes4 load(const double* p) { return {_mm256_loadu_pd(p)}; }
  static void store(double* p, Lanes4 x) { _mm256_storeu_pd(p, x.v); }
  static Lanes4 mul(Lanes4 x, Lanes4 y) { return {_mm256_mul_pd(x.v, y.v)}; }
  static Lanes4 add(Lanes4 x, Lanes4 y) { return {_mm256_add_pd(x.v, y.v)}; }
  static Lanes4 sub(Lanes4 x, Lanes4 y) { return {_mm256_sub_pd(x.v, y.v)}; }
};

}  // namespace kestrel::dsp::tile
