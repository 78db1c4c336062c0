// A second-order section in transposed direct form II run for two channels at
// once: channel 0 in the low lane of each SSE2 register, channel 1 in the high
// lane. Both channels share the coefficients (stored in both lanes so that
// they load without a shuffle) and keep their own history. Lane arithmetic is
// plain IEEE double arithmetic, so each lane gives exactly the result of the
// scalar Section.
#pragma once

#include <emmintrin.h>

#include "dsp/filter/biquad/coefficients.h"

namespace kestrel::dsp {

struct StereoSection {
  __m128d b0 = _mm_setzero_pd();
  __m128d b1 = _mm_setzero_pd();
  __m128d b2 = _mm_setzero_pd();
  __m128d a1 = _mm_setzero_pd();
  __m128d a2 = _mm_setzero_pd();
  __m128d d0 = _mm_setzero_pd();
  __m128d d1 = _mm_setzero_pd();

  void SetCoefficients(const Coefficients& c) {
    b0 = _mm_set1_pd(c.B0);
    b1 = _mm_set1_pd(c.B1);
    b2 = _mm_set1_pd(c.B2);
    a1 = _mm_set1_pd(c.A1);
    a2 = _mm_set1_pd(c.A2);
  }
  Coefficients GetCoefficients() const {
    return {_mm_cvtsd_f64(b0), _mm_cvtsd_f64(b1), _mm_cvtsd_f64(b2), _mm_cvtsd_f64(a1),
            _mm_cvtsd_f64(a2)};
  }

  // y = B0·x + d0; d0 = (B1·x - A1·y) + d1; d1 = B2·x - A2·y.
  __m128d Process(__m128d x) {
    const __m128d y = _mm_add_pd(_mm_mul_pd(b0, x), d0);
    d0 = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(b1, x), _mm_mul_pd(a1, y)), d1);
    d1 = _mm_sub_pd(_mm_mul_pd(b2, x), _mm_mul_pd(a2, y));
    return y;
  }

  // The first-order form: y = B0·x + d0; d0 = x·B1 - A1·y (d1 untouched).
  __m128d ProcessFirstOrder(__m128d x) {
    const __m128d y = _mm_add_pd(_mm_mul_pd(b0, x), d0);
    d0 = _mm_sub_pd(_mm_mul_pd(x, b1), _mm_mul_pd(a1, y));
    return y;
  }

  void Reset() {
    d0 = _mm_setzero_pd();
    d1 = _mm_setzero_pd();
  }
  // Clears the history of one channel (0 or 1), keeping the other's.
  void ResetLane(int lane) {
    const __m128d keep = lane == 0 ? _mm_castsi128_pd(_mm_set_epi64x(-1, 0))
                                   : _mm_castsi128_pd(_mm_set_epi64x(0, -1));
    d0 = _mm_and_pd(d0, keep);
    d1 = _mm_and_pd(d1, keep);
  }
};

// The two lanes of a register as doubles: lane 0 (channel 0), lane 1.
inline double Lane0(__m128d v) {
  return _mm_cvtsd_f64(v);
}
inline double Lane1(__m128d v) {
  return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
}

}  // namespace kestrel::dsp
