/*
 * Configures and clears the stereo filter and holds the slow path of its output guard. Its
 * coefficients come from the same DesignButterworth as the scalar filter's.
 */
#include "dsp/filter/design/butterworth_cut_stereo.h"

#include <cmath>

#include "dsp/filter/design/butterworth_cut.h"

namespace kestrel::dsp {

void StereoButterworthCut::Configure(int order, bool highpass, double cutoff, double fs) {
  const ButterworthDesign design = DesignButterworth(order, highpass, cutoff, fs);
  if (design.clampedOrder != order_) Reset();
  order_ = design.order;
  gain_ = _mm_set1_pd(design.gain);
  // Only the sections in use are written; later ones keep older coefficients that the cascade does
  // not reach.
  for (int i = 0; i < (order_ + 1) / 2; ++i) pairs_[i].SetCoefficients(design.sections[i]);
}

__m128d StereoButterworthCut::guardEachChannel(__m128d y) {
  double v[2] = {Lane0(y), Lane1(y)};
  for (int ch = 0; ch < 2; ++ch) {
    const double m = std::fabs(v[ch]);
    if (m < kGuardFloor) {
      // Negated so that NaN is caught too. Only this channel's history is cleared; the other plays
      // on.
      v[ch] = 0;
    } else if (!(m <= kGuardCeiling)) {
      ResetChannel(ch);
      v[ch] = 0;
    }
  }
  // _mm_set_pd takes the high lane first.
  return _mm_set_pd(v[1], v[0]);
}

void StereoButterworthCut::Reset() {
  for (StereoSection& s : pairs_) s.Reset();
}

void StereoButterworthCut::ResetChannel(int channel) {
  for (StereoSection& s : pairs_) s.ResetLane(channel);
}

void StereoButterworthCut::Clear() {
  pairs_.fill(StereoSection{});
  order_ = 0;
  gain_ = _mm_setzero_pd();
}

}  // namespace kestrel::dsp
