// One oversampling stage: per channel, zero-stuffing upsampling by the factor,
// an anti-aliasing low-pass, the clamp at the oversampled rate, a
// reconstruction low-pass and decimation to the first sub-sample. Both
// channels run together, channel 0 in the low SSE2 lane and channel 1 in the
// high lane; they share the filter designs and keep their own histories.
#pragma once

#include <emmintrin.h>

#include <array>
#include <cstddef>

#include "crestline/engine/clip.h"
#include "crestline/engine/legacy_lowpass_stereo.h"
#include "dsp/filter/design/butterworth_cut_stereo.h"
#include "dsp/filter/design/stereo_cascade.h"

namespace kestrel::crestline {

// Working memory of Stage::RunBlock, owned by the engine (the audio thread
// allocates nothing).
struct StageScratch {
  // Sub-samples per tile: the kernels' buffer, and the down filter's inputs
  // of the tile in flight and of the next one.
  static constexpr size_t kTileSamples = 256;
  alignas(64) std::array<double, 4 * kTileSamples> tile{};
  __m128d downIn[kTileSamples], downNext[kTileSamples];
  // The history of a filter without samples in a tile.
  std::array<dsp::StereoSection, dsp::StereoButterworthCut::kSections> idle{};
  // d0 and d1 of every section of the up and down filter at a tile's start.
  __m128d savedUp[2 * dsp::StereoButterworthCut::kSections];
  __m128d savedDown[2 * dsp::StereoButterworthCut::kSections];
};

class Stage {
 public:
  explicit Stage(bool legacy) : legacy_(legacy) {}

  // Rebuilds the filters only when factor, order or width differs from the
  // stored values. The current class's filters then restart from silence;
  // the legacy filters do so only when their design changes.
  void Configure(int factor, int order, double width, double rate);

  // One host-rate sample of both channels, for a stage whose class is known
  // to the caller: Legacy must equal legacy().
  template <bool Legacy>
  __m128d Run(__m128d x) {
    if constexpr (Legacy) {
      return oversample<stereoLegacyLowPass, &stereoLegacyLowPass::samplePair>(oldUp_, oldDown_, x);
    } else {
      return oversample<dsp::StereoButterworthCut, &dsp::StereoButterworthCut::ProcessPair>(
          up_, down_, x);
    }
  }

  // The stage over n host-rate frames of both channels, in[i] to out[i] (the
  // two may not overlap), with exactly the results of n calls of Run. The
  // two filters run in the lanes of one kernel call (they share one design):
  // a cascade the fused kernel takes as one group has the down filter a few
  // sub-samples behind the up filter; otherwise the frames are cut into
  // tiles of up to kTileSamples sub-samples and the up filter runs on tile t
  // while the down filter runs on tile t - 1. When an output guard trips,
  // the run or tile pair is run again sample by sample from its start.
  template <bool Legacy>
  void RunBlock(const __m128d* in, __m128d* out, size_t n, const dsp::CascadeKernels& kernels,
                StageScratch& scratch);

  // The class's up and down filters (Legacy must equal legacy()), for the
  // engine's pipelined frame loop, which runs the same per-filter sequence
  // as Run. The two share one design.
  template <bool Legacy>
  auto& upFilter() {
    if constexpr (Legacy) {
      return oldUp_;
    } else {
      return up_;
    }
  }
  template <bool Legacy>
  auto& downFilter() {
    if constexpr (Legacy) {
      return oldDown_;
    } else {
      return down_;
    }
  }
  __m128d factorLanes() const { return factorLanes_; }
  static constexpr double tiny() { return kTiny; }

  bool legacy() const { return legacy_; }
  int factor() const { return factor_; }
  int order() const { return order_; }
  double width() const { return width_; }

 private:
  // Keeps the filters out of subnormal numbers.
  static constexpr double kTiny = 1e-34;

  static void run(dsp::StereoButterworthCut& f, __m128d& x) { x = f.ProcessSample64(x); }
  static void run(stereoLegacyLowPass& f, __m128d& x) { x = f.sample(x); }

  // Sub-sample 0 carries x × factor, the others zero (each with its tiny
  // offset). The up filter's sub-sample p + 1 does not depend on the down
  // filter's sub-sample p, so the two run as a pair.
  template <typename F, void (*Pair)(F&, __m128d&, F&, __m128d&)>
  __m128d oversample(F& up, F& down, __m128d x) {
    const __m128d tiny = _mm_set1_pd(kTiny);
    const __m128d negTiny = _mm_set1_pd(-kTiny);
    __m128d b = _mm_add_pd(_mm_mul_pd(x, factorLanes_), tiny);
    run(up, b);
    __m128d r = _mm_add_pd(clip(b), tiny);
    if (factor_ <= 1) {
      run(down, r);
      return r;
    }
    __m128d e = negTiny;
    Pair(down, r, up, e);
    for (int phase = 2; phase < factor_; ++phase) {
      __m128d d = _mm_sub_pd(clip(e), tiny);
      e = negTiny;
      Pair(down, d, up, e);
    }
    __m128d d = _mm_sub_pd(clip(e), tiny);
    run(down, d);
    return r;
  }

  bool legacy_;
  int factor_ = 0;
  int order_ = 0;
  double width_ = 0;
  __m128d factorLanes_ = _mm_setzero_pd();
  dsp::StereoButterworthCut up_, down_;
  stereoLegacyLowPass oldUp_, oldDown_;
};

}  // namespace kestrel::crestline
