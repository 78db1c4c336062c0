// A Butterworth low- or high-pass of order 0 to 64 from cascaded sections
// designed with the bilinear transform (cutoff pre-warped). All 32 sections
// are stored inline; configuring writes coefficients only.
#pragma once

#include <array>

#include "dsp/filter/biquad/section.h"

namespace kestrel::dsp {

class ButterworthCut {
 public:
  static constexpr int kMaxOrder = 64;
  static constexpr int kSections = 32;

  // Designs the filter. The order is clamped to 0..64; the history of all
  // sections is cleared when the order changes and kept otherwise. Order 0,
  // or a cutoff at or above half the sample rate, gives a pass-through (for a
  // high-pass with such a cutoff, silence).
  void Configure(int order, bool highpass, double cutoff, double sampleRate);

  // One sample, through the output guard (output_guard.h): results below its
  // floor in magnitude are returned as 0; a result above its ceiling (or NaN)
  // clears the history and returns 0.
  double ProcessSample64(double x);

  // Clears the history of all sections.
  void Reset();
  // Clears everything: coefficients, history, order and gain.
  void Clear();

  int Order() const { return order_; }
  double Gain() const { return gain_; }
  const Section& Pair(int i) const { return pairs_[i]; }

 private:
  std::array<Section, kSections> pairs_{};
  int order_ = 0;
  double gain_ = 0;
};

// What Configure makes of its arguments, shared by the scalar and the
// stereo filter: the order clamped to 0..64 (the history is cleared when it
// differs from the stored order), the order actually run (0 passes the input
// through, also for a cutoff at or above half the sample rate), the input
// gain (0 for such a high-pass), and the sections: 0 to order/2 - 1
// second-order and, for odd orders, section order/2 first-order.
struct ButterworthDesign {
  int clampedOrder = 0;
  int order = 0;
  double gain = 1;
  std::array<Coefficients, ButterworthCut::kSections> sections{};
};
ButterworthDesign DesignButterworth(int order, bool highpass, double cutoff, double sampleRate);

}  // namespace kestrel::dsp
