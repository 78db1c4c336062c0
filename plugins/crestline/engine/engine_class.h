// What sets the two classes apart in the engine, as one type each: the
// filter family its stages run, whether those filters guard their outputs
// (dsp/filter/design/output_guard.h), and whether the engine meters. Every
// schedule is a template over one of these; the engine picks the type once
// per call from its class (VisitClass).
#pragma once

#include <emmintrin.h>

#include <utility>

#include "crestline/engine/frame.h"
#include "crestline/engine/legacy_lowpass_stereo.h"
#include "dsp/filter/design/butterworth_cut_stereo.h"
#include "dsp/filter/design/stereo_section.h"

namespace kestrel::crestline {

// The current class: Butterworth filters with the output guard, and the
// three peak meters.
struct CurrentClass {
  using Filter = dsp::StereoButterworthCut;
  static constexpr bool kGuarded = true;
  // The peaks of a call, in registers from the call's start to its end.
  using Peaks = PeakLanes;

  // The bare section cascade, for the kernels; and what ProcessSample64 does
  // around it.
  static dsp::StereoSection* sections(Filter& f) { return f.Sections(); }
  static int order(const Filter& f) { return f.Order(); }
  static bool unitGain(const Filter& f) { return f.Gain() == 1.0; }
  static __m128d gain(const Filter& f, __m128d x) { return f.ApplyGain(x); }
  static __m128d guard(Filter& f, __m128d y) { return f.Guard(y); }
  // One sample through one filter, and through two filters in lockstep.
  static __m128d alone(Filter& f, __m128d x) { return f.ProcessSample64(x); }
  static void pair(Filter& a, __m128d& xa, Filter& b, __m128d& xb) {
    Filter::ProcessPair(a, xa, b, xb);
  }
};

// The legacy class: the 2008 low-pass, no output guard, no meters.
struct LegacyClass {
  using Filter = stereoLegacyLowPass;
  static constexpr bool kGuarded = false;
  using Peaks = NoPeaks;

  static dsp::StereoSection* sections(Filter& f) { return f.poles.data(); }
  static int order(const Filter& f) { return f.order; }
  static bool unitGain(const Filter&) { return true; }
  static __m128d gain(const Filter&, __m128d x) { return x; }
  static __m128d guard(Filter&, __m128d y) { return y; }
  static __m128d alone(Filter& f, __m128d x) { return f.sample(x); }
  static void pair(Filter& a, __m128d& xa, Filter& b, __m128d& xb) {
    Filter::samplePair(a, xa, b, xb);
  }
};

// f(CurrentClass{}) or f(LegacyClass{}).
template <class F>
decltype(auto) VisitClass(bool legacy, F&& f) {
  if (legacy) return std::forward<F>(f)(LegacyClass{});
  return std::forward<F>(f)(CurrentClass{});
}

}  // namespace kestrel::crestline
