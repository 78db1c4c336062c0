/*
 * Designs a cascade of low-pass sections and runs it one sample at a time. configure has
 * legacyDesign build the candidate coefficients and sameLegacyDesign compare them with those in
 * use, which decides whether the histories survive. sample then runs just the sections that the
 * stored order selects.
 */
#include "crestline/engine/legacy_lowpass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/filter/design/lowpass_rbj.h"

namespace kestrel::crestline {

namespace {
constexpr double kPi = 3.141592653589793;
}  // namespace

int legacyDesign(int newOrder, double cutoff, double fs,
                 std::array<dsp::Coefficients, legacyLowPass::kSections>& poles) {
  // The parameter range keeps the order within 0..64; the clamp only protects
  // the 32 inline sections from other callers.
  const int order = std::clamp(newOrder, 0, legacyLowPass::kMaxOrder);
  const int pairs = order / 2;
  for (int i = 0; i < pairs; ++i) {
    // Order 4 gives sin(π/8) and sin(3π/8), so qualities of about 1.307 and 0.541: section 0 is
    // the sharpest.
    const double s =
        std::sin((static_cast<double>(2 * i + 1) * kPi) / static_cast<double>(2 * order));
    poles[i] = dsp::LowpassRBJ(cutoff, 1 / (s + s), fs);
  }
  if (order % 2 != 0) {
    // At cutoff = fs / 4, g is 1 and a is 0.5, so B0 = B1 = 0.5 and A1 = 0.
    const double g = std::tan((cutoff * kPi) / fs);
    const double a = 1 / (1 + g);
    dsp::Coefficients& c = poles[pairs];
    c.B0 = g * a;
    c.B1 = g * a;
    c.B2 = 0;
    c.A1 = (g - 1) * a;
    c.A2 = 0;
  }
  return order;
}

bool sameLegacyDesign(int orderA, const std::array<dsp::Coefficients, legacyLowPass::kSections>& a,
                      int orderB,
                      const std::array<dsp::Coefficients, legacyLowPass::kSections>& b) {
  if (orderA != orderB) return false;
  // Rounds up to count the first-order section: order 5 uses 3. Entries past these may be
  // uninitialised, so they must stay out of the comparison.
  const size_t used = static_cast<size_t>((orderA + 1) / 2);
  return std::memcmp(a.data(), b.data(), used * sizeof(dsp::Coefficients)) == 0;
}

void legacyLowPass::configure(int newOrder, double cutoff, double fs) {
  std::array<dsp::Coefficients, kSections> design, current;
  const int next = legacyDesign(newOrder, cutoff, fs, design);
  // order is still the old one here.
  for (int i = 0; i < (order + 1) / 2; ++i) current[i] = poles[i].coefficients;
  if (!sameLegacyDesign(order, current, next, design)) {
    for (dsp::Section& s : poles) s.Reset();
  }
  order = next;
  for (int i = 0; i < (order + 1) / 2; ++i) poles[i].coefficients = design[i];
}

double legacyLowPass::sample(double x) {
  const int pairs = order / 2;
  // Runs backwards, so the sharpest section comes last of the pairs.
  for (int i = pairs - 1; i >= 0; --i) x = poles[i].Process(x);
  if (order % 2 != 0) x = poles[pairs].ProcessFirstOrder(x);
  return x;
}

}  // namespace kestrel::crestline
