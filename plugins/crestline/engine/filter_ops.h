// What the engine's multi-sample loops (the pipelined frame loop and
// Stage::RunBlock) need of a filter class: the bare section cascade, run by
// the kernels, and what ProcessSample64 or sample does around it.
#pragma once

#include <emmintrin.h>

#include "crestline/engine/legacy_lowpass_stereo.h"
#include "dsp/filter/design/butterworth_cut_stereo.h"
#include "dsp/filter/design/stereo_section.h"

namespace kestrel::crestline {

template <bool Legacy>
struct FilterOps;

template <>
struct FilterOps<false> {
  using Filter = dsp::StereoButterworthCut;
  static constexpr bool kGuarded = true;
  static dsp::StereoSection* sections(Filter& f) { return f.Sections(); }
  static int order(const Filter& f) { return f.Order(); }
  static bool unitGain(const Filter& f) { return f.Gain() == 1.0; }
  static __m128d gain(const Filter& f, __m128d x) { return f.ApplyGain(x); }
  static __m128d guard(Filter& f, __m128d y) { return f.Guard(y); }
  static __m128d alone(Filter& f, __m128d x) { return f.ProcessSample64(x); }
};

template <>
struct FilterOps<true> {
  using Filter = stereoLegacyLowPass;
  static constexpr bool kGuarded = false;
  static dsp::StereoSection* sections(Filter& f) { return f.poles.data(); }
  static int order(const Filter& f) { return f.order; }
  static bool unitGain(const Filter&) { return true; }
  static __m128d gain(const Filter&, __m128d x) { return x; }
  static __m128d guard(Filter&, __m128d y) { return y; }
  static __m128d alone(Filter& f, __m128d x) { return f.sample(x); }
};

}  // namespace kestrel::crestline
