// The frame kernels for the baseline instruction set (SSE2).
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

namespace kestrel::crestline {

namespace {

// The two filters of a stage in two SSE2 registers.
struct TwoFilters {
  // Each register holds one filter's two channels, channel 0 in the low lane.
  __m128d u, d;
  static KERNEL_INLINE TwoFilters join(__m128d up, __m128d down) { return {up, down}; }
  static KERNEL_INLINE __m128d up(TwoFilters v) { return v.u; }
  static KERNEL_INLINE __m128d down(TwoFilters v) { return v.d; }
  // The coefficient c already has a lane per channel; both filters take the same copy because a
  // stage's up and down filters share one design.
  static KERNEL_INLINE TwoFilters broadcast(const __m128d& c) { return {c, c}; }
  static KERNEL_INLINE TwoFilters add(TwoFilters a, TwoFilters b) {
    return {_mm_add_pd(a.u, b.u), _mm_add_pd(a.d, b.d)};
  }
  static KERNEL_INLINE TwoFilters sub(TwoFilters a, TwoFilters b) {
    return {_mm_sub_pd(a.u, b.u), _mm_sub_pd(a.d, b.d)};
  }
  static KERNEL_INLINE TwoFilters mul(TwoFilters a, TwoFilters b) {
    return {_mm_mul_pd(a.u, b.u), _mm_mul_pd(a.d, b.d)};
  }
  static KERNEL_INLINE TwoFilters bitAnd(TwoFilters a, TwoFilters b) {
    return {_mm_and_pd(a.u, b.u), _mm_and_pd(a.d, b.d)};
  }
  // ~a & b
  static KERNEL_INLINE TwoFilters bitAndNot(TwoFilters a, TwoFilters b) {
    return {_mm_andnot_pd(a.u, b.u), _mm_andnot_pd(a.d, b.d)};
  }
  static KERNEL_INLINE TwoFilters magnitude(TwoFilters a) {
    const __m128d sign = _mm_set1_pd(-0.0);
    return {_mm_andnot_pd(sign, a.u), _mm_andnot_pd(sign, a.d)};
  }
  // The comparison is false for NaN, so a NaN lane gets a zero mask and tick clears that lane's
  // output and histories just as for one above the ceiling.
  static KERNEL_INLINE TwoFilters atMost(TwoFilters a, double limit) {
    const __m128d l = _mm_set1_pd(limit);
    return {_mm_cmple_pd(a.u, l), _mm_cmple_pd(a.d, l)};
  }
  static KERNEL_INLINE TwoFilters below(TwoFilters a, double limit) {
    const __m128d l = _mm_set1_pd(limit);
    return {_mm_cmplt_pd(a.u, l), _mm_cmplt_pd(a.d, l)};
  }
  // True only when all four lanes are set. If just the down filter's channel 1 fails, the AND
  // leaves movemask 1, not 3, and tick then clears that one lane through the full mask.
  static KERNEL_INLINE bool all(TwoFilters mask) {
    return _mm_movemask_pd(_mm_and_pd(mask.u, mask.d)) == 3;
  }
};

#include "crestline/engine/frame_kernel_body.h"

}  // namespace

FrameKernel BaselineFrameKernel(bool legacy, int order1, int factor1, int order2) {
  // pick's default Loops = true fills the loop entries too, so orders past the unrolled ones
  // resolve here: orders 12 and 0 with factor 4 give k[9][0][0], a LoopStage followed by an order
  // 0 FixedStage.
  return legacy ? pick<LegacyClass>(order1, factor1, order2)
                : pick<CurrentClass>(order1, factor1, order2);
}

}  // namespace kestrel::crestline
