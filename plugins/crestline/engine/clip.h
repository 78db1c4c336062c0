// The clamp used by the stages and by Hard Clip. Always inlined: a file
// built for a wider instruction set keeps no copy of its own that the linker
// could pick for other callers.
#pragma once

#include <emmintrin.h>

#include <cmath>

namespace kestrel::crestline {

// 0.5 × (|1 + v| - |v - 1|), in exactly this form: v limited to -1..1, with
// results on the absolute precision grid of numbers near 1 (so |v| below
// about 5.6e-17 gives 0).
[[gnu::always_inline]] inline double clip(double v) {
  return 0.5 * (std::fabs(1 + v) - std::fabs(v - 1));
}

// clip for both lanes of a register, with the same operations per lane.
[[gnu::always_inline]] inline __m128d clip(__m128d v) {
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d above = _mm_andnot_pd(sign, _mm_add_pd(one, v));
  const __m128d below = _mm_andnot_pd(sign, _mm_sub_pd(v, one));
  return _mm_mul_pd(_mm_set1_pd(0.5), _mm_sub_pd(above, below));
}

}  // namespace kestrel::crestline
