// The frame kernels with the AVX2 instruction set: VEX forms (three operands,
// no register copies) of the 128-bit operations, and both filters of a stage
// in one 256-bit register. Only the code inside the target region below is
// built for AVX2; reached only through SelectFrameKernel when the processor
// reports AVX2.
#include <immintrin.h>

#include <emmintrin.h>

#include <iterator>
#include <utility>

#include "crestline/engine/engine_class.h"
#include "crestline/engine/frame.h"
#include "crestline/engine/frame_kernel.h"
#include "crestline/engine/stage.h"
#include "crestline/engine/sub_samples.h"
#include "dsp/filter/design/output_guard.h"

#define KERNEL_INLINE inline __attribute__((always_inline))

// GCC and clang name the region differently (the fuzzing build uses clang).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace kestrel::crestline {

namespace {

// The two filters of a stage in one 256-bit register: the up filter's two
// channels in the low half, the down filter's in the high half.
struct TwoFilters {
  __m256d v;
  static KERNEL_INLINE TwoFilters join(__m128d up, __m128d down) {
    return {_mm256_insertf128_pd(_mm256_castpd128_pd256(up), down, 1)};
  }
  static KERNEL_INLINE __m128d up(TwoFilters x) { return _mm256_castpd256_pd128(x.v); }
  static KERNEL_INLINE __m128d down(TwoFilters x) { return _mm256_extractf128_pd(x.v, 1); }
  static KERNEL_INLINE TwoFilters broadcast(const __m128d& c) { return {_mm256_broadcast_pd(&c)}; }
  static KERNEL_INLINE TwoFilters add(TwoFilters a, TwoFilters b) {
    return {_mm256_add_pd(a.v, b.v)};
  }
  static KERNEL_INLINE TwoFilters sub(TwoFilters a, TwoFilters b) {
    return {_mm256_sub_pd(a.v, b.v)};
  }
  static KERNEL_INLINE TwoFilters mul(TwoFilters a, TwoFilters b) {
    return {_mm256_mul_pd(a.v, b.v)};
  }
  static KERNEL_INLINE TwoFilters bitAnd(TwoFilters a, TwoFilters b) {
    return {_mm256_and_pd(a.v, b.v)};
  }
  // ~a & b
  static KERNEL_INLINE TwoFilters bitAndNot(TwoFilters a, TwoFilters b) {
    return {_mm256_andnot_pd(a.v, b.v)};
  }
  static KERNEL_INLINE TwoFilters magnitude(TwoFilters a) {
    return {_mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v)};
  }
  static KERNEL_INLINE TwoFilters atMost(TwoFilters a, double limit) {
    return {_mm256_cmp_pd(a.v, _mm256_set1_pd(limit), _CMP_LE_OS)};
  }
  static KERNEL_INLINE TwoFilters below(TwoFilters a, double limit) {
    return {_mm256_cmp_pd(a.v, _mm256_set1_pd(limit), _CMP_LT_OS)};
  }
  static KERNEL_INLINE bool all(TwoFilters mask) { return _mm256_movemask_pd(mask.v) == 15; }
};

#include "crestline/engine/frame_kernel_body.h"

}  // namespace

FrameKernel Avx2FrameKernel(bool legacy, int order1, int factor1, int order2) {
  return legacy ? pick<LegacyClass>(order1, factor1, order2)
                : pick<CurrentClass>(order1, factor1, order2);
}

}  // namespace kestrel::crestline

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
