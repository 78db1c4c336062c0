// One oversampling stage: per channel, zero-stuffing upsampling by the factor,
// an anti-aliasing low-pass, the clamp at the oversampled rate, a
// reconstruction low-pass and decimation to the first sub-sample.
#pragma once

#include <array>

#include "crestline/engine/legacy_lowpass.h"
#include "dsp/filter/design/butterworth_cut.h"

namespace kestrel::crestline {

class Stage {
 public:
  static constexpr int kChannels = 2;

  explicit Stage(bool legacy) : legacy_(legacy) {}

  // Rebuilds the filters only when factor, order or width differs from the
  // stored values. The current class's filters then restart from silence;
  // the legacy filters keep their history.
  void Configure(int factor, int order, double width, double rate);

  // One host-rate sample of a channel (0 or 1).
  double Process(double x, int channel);

  int factor() const { return factor_; }
  int order() const { return order_; }
  double width() const { return width_; }

 private:
  struct Filters {
    dsp::ButterworthCut up, down;
    legacyLowPass oldUp, oldDown;
  };

  bool legacy_;
  int factor_ = 0;
  int order_ = 0;
  double width_ = 0;
  std::array<Filters, kChannels> channels_{};
};

}  // namespace kestrel::crestline
