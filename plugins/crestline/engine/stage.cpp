/*
 * Turns a stage's factor, order and width into one cutoff and gives the same design to its up and
 * down filters.
 */
#include "crestline/engine/stage.h"

#include <algorithm>

namespace kestrel::crestline {

namespace {

// 1.55 × 44100 / π: the legacy filters' cutoff ceiling.
constexpr double kLegacyMaxCutoff = 21758.072270093013;
constexpr double kLegacyRate = 44100;

}  // namespace

void Stage::Configure(int factor, int order, double width, double rate) {
  if (factor == factor_ && order == order_ && width == width_) return;
  factor_ = factor;
  order_ = order;
  width_ = width;
  factorLanes_ = _mm_set1_pd(static_cast<double>(factor));
  // Width 100 at rate 48000 and factor 2 gives 0.5 × 48000 / 2 = 12000.
  double cutoff = ((0.005 * width) * rate) / factor;
  // Keeps the cutoff above zero when width is 0.
  cutoff = std::max(cutoff, 1e-10);
  if (legacy_) {
    cutoff = std::min(cutoff, kLegacyMaxCutoff);
    for (stereoLegacyLowPass& f : legacyFilters_) f.configure(order, cutoff, kLegacyRate);
    return;
  }
  for (dsp::StereoButterworthCut& f : filters_) {
    f.Clear();
    f.Configure(order, false, cutoff, rate);
  }
}

}  // namespace kestrel::crestline
