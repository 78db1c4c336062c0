// The legacy low-pass for a stereo pair: one design shared by both channels,
// each channel with its own history (channel 0 in the low SSE2 lane, channel
// 1 in the high lane). Each lane computes exactly what a legacyLowPass with
// the same configuration computes for that channel; like it, the history is
// kept while the design stays the same, cleared when it changes, and there is
// no output guard.
#pragma once

#include <emmintrin.h>

#include <array>

#include "crestline/engine/legacy_lowpass.h"
#include "dsp/filter/design/stereo_section.h"

namespace kestrel::crestline {

struct stereoLegacyLowPass {
  std::array<dsp::StereoSection, legacyLowPass::kSections> poles{};
  int order = 0;

  // As legacyLowPass::configure, for both channels.
  void configure(int order, double cutoff, double sampleRate);

  // One sample of each channel.
  __m128d sample(__m128d x) {
    const int pairs = order / 2;
    for (int i = pairs - 1; i >= 0; --i) x = poles[i].Process(x);
    if (order % 2 != 0) x = poles[pairs].ProcessFirstOrder(x);
    return x;
  }

  // One sample of each of two distinct filters (inputs replaced by the
  // outputs), with the sections of filters of the same order run in lockstep
  // so that the two recursions overlap.
  static void samplePair(stereoLegacyLowPass& a, __m128d& xa, stereoLegacyLowPass& b, __m128d& xb) {
    if (a.order != b.order) {
      xa = a.sample(xa);
      xb = b.sample(xb);
      return;
    }
    const int pairs = a.order / 2;
    for (int i = pairs - 1; i >= 0; --i) {
      xa = a.poles[i].Process(xa);
      xb = b.poles[i].Process(xb);
    }
    if (a.order % 2 != 0) {
      xa = a.poles[pairs].ProcessFirstOrder(xa);
      xb = b.poles[pairs].ProcessFirstOrder(xb);
    }
  }
};

}  // namespace kestrel::crestline
