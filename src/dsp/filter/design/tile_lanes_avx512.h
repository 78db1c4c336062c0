// The lane types of the paired tile schedule (cascade_tile_paired.h) for
// files compiled for AVX-512 (F, DQ, VL): four double lanes in a 256-bit
// register, as Lanes4 (filter a's two channels low, filter b's high), and
// eight in a 512-bit register, two sections' four lanes each. Include only
// from such files: every function here is an AVX-512 instruction sequence,
// and neither type is used by a file compiled without AVX-512.
#pragma once

#include <immintrin.h>

namespace kestrel::dsp::tile {

struct Lanes4x {
  __m256d v;
  static Lanes4x load(const double* p) { return {_mm256_loadu_pd(p)}; }
  static void store(double* p, Lanes4x x) { _mm256_storeu_pd(p, x.v); }
  static Lanes4x zero() { return {_mm256_setzero_pd()}; }
};

struct Lanes8 {
  __m512d v;
  using Half = Lanes4x;
  using Mask = __mmask8;
  // Lanes 0-3 (low) and 4-7 (high) as masks.
  static constexpr Mask kLow = 0x0F, kHigh = 0xF0, kAll = 0xFF;

  static Lanes8 coefficient(const double* c) { return {_mm512_load_pd(c)}; }
  // Lane 0 of c to the four doubles at to (32-byte aligned).
  static void spread(double* to, const __m128d& c) {
    _mm256_store_pd(to, _mm256_broadcastsd_pd(c));
  }
  static Lanes8 zero() { return {_mm512_setzero_pd()}; }
  static Lanes8 join(Half lo, Half hi) {
    return {_mm512_insertf64x4(_mm512_zextpd256_pd512(lo.v), hi.v, 1)};
  }
  static Half low(Lanes8 x) { return {_mm512_castpd512_pd256(x.v)}; }
  static Half high(Lanes8 x) { return {_mm512_extractf64x4_pd(x.v, 1)}; }
  // The two channels of four filters' sections: a and b of the low section,
  // c and d of the high one.
  static Lanes8 history(const __m128d& a, const __m128d& b, const __m128d& c, const __m128d& d) {
    const __m256d lo = _mm256_insertf128_pd(
        _mm256_castpd128_pd256(_mm_load_pd(reinterpret_cast<const double*>(&a))),
        _mm_load_pd(reinterpret_cast<const double*>(&b)), 1);
    const __m256d hi = _mm256_insertf128_pd(
        _mm256_castpd128_pd256(_mm_load_pd(reinterpret_cast<const double*>(&c))),
        _mm_load_pd(reinterpret_cast<const double*>(&d)), 1);
    return join({lo}, {hi});
  }
  // Lanes 2i and 2i + 1 (i = 0..3).
  template <int I>
  static __m128d pairOf(Lanes8 x) {
    return _mm512_extractf64x2_pd(x.v, I);
  }
  static Lanes8 mul(Lanes8 x, Lanes8 y) { return {_mm512_mul_pd(x.v, y.v)}; }
  // c × x, x + y and x - y as single instructions that the compiler neither
  // moves past one another nor merges: a step written in these runs in the
  // order written (c is read as a memory operand or from a register, as
  // the compiler chooses).
  static Lanes8 mulInOrder(const double* c, Lanes8 x) {
    __m512d r;
    asm volatile("vmulpd %2, %1, %0"
                 : "=v"(r)
                 : "v"(x.v), "vm"(*reinterpret_cast<const __m512d*>(c)));
    return {r};
  }
  static Lanes8 addInOrder(Lanes8 x, Lanes8 y) {
    __m512d r;
    asm volatile("vaddpd %2, %1, %0" : "=v"(r) : "v"(x.v), "v"(y.v));
    return {r};
  }
  static Lanes8 subInOrder(Lanes8 x, Lanes8 y) {
    __m512d r;
    asm volatile("vsubpd %2, %1, %0" : "=v"(r) : "v"(x.v), "v"(y.v));
    return {r};
  }
  static Lanes8 add(Lanes8 x, Lanes8 y) { return {_mm512_add_pd(x.v, y.v)}; }
  static Lanes8 sub(Lanes8 x, Lanes8 y) { return {_mm512_sub_pd(x.v, y.v)}; }
  // x + y in the lanes of m, x itself in the others.
  static Lanes8 addWhere(Mask m, Lanes8 x, Lanes8 y) {
    return {_mm512_mask_add_pd(x.v, m, x.v, y.v)};
  }
  // y in the lanes of m, x in the others.
  static Lanes8 select(Mask m, Lanes8 x, Lanes8 y) { return {_mm512_mask_blend_pd(m, x.v, y.v)}; }
};

}  // namespace kestrel::dsp::tile
