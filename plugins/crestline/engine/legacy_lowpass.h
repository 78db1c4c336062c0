// The 2008 class's low-pass: a cascade of cookbook low-pass sections with
// Butterworth pole qualities, plus a first-order section for odd orders. It
// keeps its history across every reconfiguration and has no output guard.
#pragma once

#include <array>

#include "dsp/filter/biquad/section.h"

namespace kestrel::crestline {

struct legacyLowPass {
  static constexpr int kMaxOrder = 64;

  std::array<dsp::Section, 32> poles{};
  int order = 0;

  void configure(int order, double cutoff, double sampleRate);
  double sample(double x);
};

}  // namespace kestrel::crestline
