// The output guard of the Butterworth filters, and of every kernel that runs
// their cascades: per channel, an output below kGuardFloor in magnitude
// leaves as 0; one above kGuardCeiling, or NaN, clears that channel's
// history and leaves as 0. Every other output keeps its bits. The lane
// tests below are the guard's pieces for SSE2 registers, always inlined so
// that a file built for a wider instruction set keeps no copy of its own
// that the linker could pick for other callers.
#pragma once

#include <emmintrin.h>

namespace kestrel::dsp {

inline constexpr double kGuardFloor = 1e-30;
inline constexpr double kGuardCeiling = 10000;

[[gnu::always_inline]] inline __m128d Magnitude(__m128d y) {
  return _mm_andnot_pd(_mm_set1_pd(-0.0), y);
}

// The lanes of magnitude m whose history the guard keeps: at most
// kGuardCeiling (not NaN).
[[gnu::always_inline]] inline __m128d GuardKeeps(__m128d m) {
  return _mm_cmple_pd(m, _mm_set1_pd(kGuardCeiling));
}

// The lanes that trip the guard: above kGuardCeiling, or NaN.
[[gnu::always_inline]] inline __m128d GuardTrips(__m128d m) {
  return _mm_cmpnle_pd(m, _mm_set1_pd(kGuardCeiling));
}

// y with the lanes of magnitude m below kGuardFloor made 0: the guard's
// result for lanes it keeps.
[[gnu::always_inline]] inline __m128d GuardFloor(__m128d m, __m128d y) {
  return _mm_andnot_pd(_mm_cmplt_pd(m, _mm_set1_pd(kGuardFloor)), y);
}

// The whole guard of a filter without history (nothing to clear): 0 below
// the floor, above the ceiling and for NaN.
[[gnu::always_inline]] inline __m128d GuardWithoutHistory(__m128d y) {
  const __m128d m = Magnitude(y);
  return _mm_and_pd(GuardFloor(m, y), GuardKeeps(m));
}

}  // namespace kestrel::dsp
