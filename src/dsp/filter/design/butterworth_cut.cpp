/*
 * Designs Butterworth filters and runs the scalar one. DesignButterworth turns the request into
 * coefficients, Configure copies them beside the stored histories, and ProcessSample64 runs the
 * sections in series and guards the result. Until Configure is called, and after Clear, the gain
 * is 0 and the output is silence.
 */
#include "dsp/filter/design/butterworth_cut.h"

#include <algorithm>
#include <cmath>

#include "dsp/filter/design/output_guard.h"

namespace kestrel::dsp {

namespace {
constexpr double kPi = 3.141592653589793;
}  // namespace

ButterworthDesign DesignButterworth(int requested, bool highpass, double cutoff, double fs) {
  ButterworthDesign design;
  const int order = std::clamp(requested, 0, ButterworthCut::kMaxOrder);
  design.clampedOrder = order;
  if (order == 0) return design;
  if (cutoff >= 0.5 * fs) {
    if (highpass) design.gain = 0;
    return design;
  }
  design.order = order;
  std::array<Coefficients, ButterworthCut::kSections>& sections = design.sections;
  const double k = std::tan((cutoff * kPi) / fs);
  const double k2 = k * k;
  const int pairs = order / 2;
  for (int i = 0; i < pairs; ++i) {
    // Damping of this pair: for order 4, about 0.383 for section 0 and 0.924 for section 1.
    const double s =
        std::sin((static_cast<double>(2 * i + 1) * kPi) / static_cast<double>(2 * order));
    const double t = (k + k) * s;
    // Low-pass of order 2 at a quarter of fs: k = 1, t = 1.414 and c = 0.293, so B0 = 0.293, A1 =
    // 0 and A2 = 0.172.
    const double c = 1 / ((1 + t) + k2);
    const double d = highpass ? c : k2 * c;
    Coefficients& co = sections[i];
    co.B0 = d;
    co.B1 = highpass ? -2 * d : 2 * d;
    co.B2 = d;
    co.A1 = ((k2 - 1) * 2) * c;
    co.A2 = ((1 + k2) - t) * c;
  }
  if (order % 2 != 0) {
    Coefficients& co = sections[pairs];
    co = Coefficients{};
    const double c = 1 / (1 + k);
    const double d = highpass ? c : k * c;
    co.B0 = d;
    co.B1 = highpass ? -d : d;
    co.A1 = (k - 1) * c;
  }
  return design;
}

void ButterworthCut::Configure(int order, bool highpass, double cutoff, double fs) {
  const ButterworthDesign design = DesignButterworth(order, highpass, cutoff, fs);
  // Compares the clamped request with the order last run, which is 0 after a cutoff at or above
  // half of fs.
  if (design.clampedOrder != order_) Reset();
  order_ = design.order;
  gain_ = design.gain;
  for (int i = 0; i < (order_ + 1) / 2; ++i) pairs_[i].coefficients = design.sections[i];
}

double ButterworthCut::ProcessSample64(double x) {
  x = x * gain_;
  const int pairs = order_ / 2;
  for (int i = pairs - 1; i >= 0; --i) x = pairs_[i].Process(x);
  if (order_ % 2 != 0) x = pairs_[pairs].ProcessFirstOrder(x);
  const double m = std::fabs(x);
  if (m < kGuardFloor) return 0;
  if (m <= kGuardCeiling) return x;
  // NaN fails both comparisons above and also ends here; without the reset it would stay in the
  // history.
  Reset();
  return 0;
}

void ButterworthCut::Reset() {
  for (Section& s : pairs_) s.Reset();
}

void ButterworthCut::Clear() {
  pairs_.fill(Section{});
  order_ = 0;
  gain_ = 0;
}

}  // namespace kestrel::dsp
