// The inputs of an oversampling stage's two filters, sub-sample by
// sub-sample, as every schedule makes them (Stage::Run, the overlapped
// frames, the blocks, the tiles and the frame kernel), so that they agree
// to the bit. Always inlined: a file built for a wider instruction set keeps
// no copy of its own that the linker could pick for other callers.
#pragma once

#include <emmintrin.h>

#include "crestline/engine/clip.h"

namespace kestrel::crestline {

// The offset every filter input carries: it keeps the filters' inputs and
// histories far from subnormal numbers (whose arithmetic is slow), so that
// no input of a filter is ever subnormal.
inline constexpr double kTiny = 1e-34;

// The up filter's input for sub-sample 0 of a frame whose stage input is x:
// x × factor (zero-stuffing keeps the level), plus the offset.
[[gnu::always_inline]] inline __m128d FirstUpInput(__m128d x, __m128d factor) {
  return _mm_add_pd(_mm_mul_pd(x, factor), _mm_set1_pd(kTiny));
}

// The up filter's input for the other sub-samples: the stuffed zero, minus
// the offset.
[[gnu::always_inline]] inline __m128d LaterUpInput() {
  return _mm_set1_pd(-kTiny);
}

// The down filter's input from the up filter's output u for sub-sample 0
// (clamped, plus the offset) and for the others (clamped, minus it).
[[gnu::always_inline]] inline __m128d FirstDownInput(__m128d u) {
  return _mm_add_pd(clip(u), _mm_set1_pd(kTiny));
}
[[gnu::always_inline]] inline __m128d LaterDownInput(__m128d u) {
  return _mm_sub_pd(clip(u), _mm_set1_pd(kTiny));
}

}  // namespace kestrel::crestline
