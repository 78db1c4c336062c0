// The Butterworth low- or high-pass of ButterworthCut for a stereo pair: both
// channels share one design and each keeps its own history, channel 0 in the
// low SSE2 lane and channel 1 in the high lane. Every lane computes exactly
// what a scalar ButterworthCut with the same configuration computes for that
// channel, including the output guard, which acts on each channel alone.
#pragma once

#include <emmintrin.h>

#include <array>

#include "dsp/filter/design/output_guard.h"
#include "dsp/filter/design/stereo_section.h"

namespace kestrel::dsp {

class StereoButterworthCut {
 public:
  static constexpr int kMaxOrder = 64;
  static constexpr int kSections = 32;

  // As ButterworthCut::Configure, for both channels.
  void Configure(int order, bool highpass, double cutoff, double sampleRate);

  // One sample of each channel, through the output guard (output_guard.h),
  // which acts on each channel alone.
  __m128d ProcessSample64(__m128d x) {
    x = _mm_mul_pd(x, gain_);
    const int pairs = order_ / 2;
    for (int i = pairs - 1; i >= 0; --i) x = pairs_[i].Process(x);
    if (order_ % 2 != 0) x = pairs_[pairs].ProcessFirstOrder(x);
    return guard(x);
  }

  // One sample of each of two distinct filters, a with input xa and b with
  // input xb, replaced by the outputs. Filters of the same order run their
  // sections in lockstep so that the two independent recursions overlap; the
  // results are those of a.ProcessSample64(xa) and b.ProcessSample64(xb).
  static void ProcessPair(StereoButterworthCut& a, __m128d& xa, StereoButterworthCut& b,
                          __m128d& xb) {
    if (a.order_ != b.order_) {
      xa = a.ProcessSample64(xa);
      xb = b.ProcessSample64(xb);
      return;
    }
    __m128d ya = _mm_mul_pd(xa, a.gain_);
    __m128d yb = _mm_mul_pd(xb, b.gain_);
    const int pairs = a.order_ / 2;
    for (int i = pairs - 1; i >= 0; --i) {
      ya = a.pairs_[i].Process(ya);
      yb = b.pairs_[i].Process(yb);
    }
    if (a.order_ % 2 != 0) {
      ya = a.pairs_[pairs].ProcessFirstOrder(ya);
      yb = b.pairs_[pairs].ProcessFirstOrder(yb);
    }
    xa = a.guard(ya);
    xb = b.guard(yb);
  }

  // Clears the history of all sections, of both channels or of one (0 or 1).
  void Reset();
  void ResetChannel(int channel);
  // Clears everything: coefficients, history, order and gain.
  void Clear();

  int Order() const { return order_; }
  double Gain() const { return _mm_cvtsd_f64(gain_); }
  const StereoSection& Pair(int i) const { return pairs_[i]; }

  // The pieces of ProcessSample64 for callers that run the section cascade
  // themselves (dsp::CascadeKernels): the input gain, the sections, and the
  // output guard. ProcessSample64(x) is Guard(cascade(ApplyGain(x))).
  __m128d ApplyGain(__m128d x) const { return _mm_mul_pd(x, gain_); }
  StereoSection* Sections() { return pairs_.data(); }
  __m128d Guard(__m128d y) { return guard(y); }

 private:
  // The output guard. The common case, both channels at most at the ceiling,
  // needs no branch per channel.
  __m128d guard(__m128d y) {
    const __m128d m = Magnitude(y);
    if (_mm_movemask_pd(GuardKeeps(m)) == 3) return GuardFloor(m, y);
    return guardEachChannel(y);
  }
  // The guard written out per channel, for when a channel is out of range.
  __m128d guardEachChannel(__m128d y);

  std::array<StereoSection, kSections> pairs_{};
  int order_ = 0;
  __m128d gain_ = _mm_setzero_pd();
};

}  // namespace kestrel::dsp
