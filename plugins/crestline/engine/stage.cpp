#include "crestline/engine/stage.h"

#include <algorithm>

#include "crestline/engine/clip.h"

namespace kestrel::crestline {

namespace {

// 1.55 × 44100 / π: the legacy filters' cutoff ceiling.
constexpr double kLegacyMaxCutoff = 21758.072270093013;
constexpr double kLegacyRate = 44100;
// Keeps the filters out of subnormal numbers.
constexpr double kTiny = 1e-34;

double run(dsp::ButterworthCut& f, double x) {
  return f.ProcessSample64(x);
}
double run(legacyLowPass& f, double x) {
  return f.sample(x);
}

template <typename F>
double oversample(F& up, F& down, double x, int factor) {
  const double b = run(up, x * factor + kTiny);
  const double r = run(down, clip(b) + kTiny);
  for (int phase = 1; phase < factor; ++phase) {
    const double e = run(up, -kTiny);
    run(down, clip(e) - kTiny);
  }
  return r;
}

}  // namespace

void Stage::Configure(int factor, int order, double width, double rate) {
  if (factor == factor_ && order == order_ && width == width_) return;
  factor_ = factor;
  order_ = order;
  width_ = width;
  double cutoff = ((0.005 * width) * rate) / factor;
  cutoff = std::max(cutoff, 1e-10);
  if (legacy_) {
    cutoff = std::min(cutoff, kLegacyMaxCutoff);
    for (Filters& ch : channels_) {
      ch.oldUp.configure(order, cutoff, kLegacyRate);
      ch.oldDown.configure(order, cutoff, kLegacyRate);
    }
    return;
  }
  for (Filters& ch : channels_) {
    ch.up.Clear();
    ch.down.Clear();
    ch.up.Configure(order, false, cutoff, rate);
    ch.down.Configure(order, false, cutoff, rate);
  }
}

double Stage::Process(double x, int channel) {
  Filters& ch = channels_[channel];
  if (legacy_) return oversample(ch.oldUp, ch.oldDown, x, factor_);
  return oversample(ch.up, ch.down, x, factor_);
}

}  // namespace kestrel::crestline
