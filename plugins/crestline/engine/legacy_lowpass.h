// The 2008 class's low-pass: a cascade of cookbook low-pass sections with
// Butterworth pole qualities, plus a first-order section for odd orders. It
// keeps its history across a reconfiguration that leaves the design as it
// is, restarts from silence when the design changes, and has no output guard.
#pragma once

#include <array>

#include "dsp/filter/biquad/section.h"

namespace kestrel::crestline {

struct legacyLowPass {
  static constexpr int kMaxOrder = 64;
  static constexpr int kSections = 32;

  std::array<dsp::Section, kSections> poles{};
  int order = 0;

  // Sets the design for (order, cutoff, sampleRate). A history made with
  // other coefficients does not belong to the new ones: fed to sections
  // whose poles lie near z = 1 it rings up to thousands of times full scale.
  // So the history is cleared when the order or any coefficient changes, and
  // kept when the design comes out the same.
  void configure(int order, double cutoff, double sampleRate);
  double sample(double x);
};

// The legacy design: writes the coefficients of the sections an order (clamped
// to 0..64) uses, sections 0 to order/2 - 1 from the cookbook low-pass with
// Butterworth pole qualities and, for odd orders, the first-order section
// order/2. Returns the clamped order.
int legacyDesign(int order, double cutoff, double sampleRate,
                 std::array<dsp::Coefficients, legacyLowPass::kSections>& poles);

// Whether two designs of the legacy low-pass compute the same filter: the same
// order and, bit for bit, the same coefficients in every section it uses.
bool sameLegacyDesign(int orderA, const std::array<dsp::Coefficients, legacyLowPass::kSections>& a,
                      int orderB, const std::array<dsp::Coefficients, legacyLowPass::kSections>& b);

}  // namespace kestrel::crestline
