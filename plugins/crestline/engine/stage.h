// One oversampling stage: per channel, zero-stuffing upsampling by the factor,
// an anti-aliasing low-pass, the clamp at the oversampled rate, a
// reconstruction low-pass and decimation to the first sub-sample. Both
// channels run together, channel 0 in the low SSE2 lane and channel 1 in the
// high lane; they share the filter designs and keep their own histories.
#pragma once

#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <type_traits>

#include "crestline/engine/legacy_lowpass_stereo.h"
#include "crestline/engine/stage_tile.h"
#include "crestline/engine/sub_samples.h"
#include "dsp/filter/design/butterworth_cut_stereo.h"
#include "dsp/filter/design/stereo_cascade.h"

namespace kestrel::crestline {

// Working memory of Stage::RunBlock, owned by the engine (the audio thread
// allocates nothing).
struct StageScratch {
  // Sub-samples per tile: the kernels' buffer.
  static constexpr size_t kTileSamples = 256;
  alignas(64) std::array<double, 4 * kTileSamples> tile{};
  // The down filter's inputs, the clamped up outputs: a ring that holds a
  // run and the lag before it (the fused kernels), or the tile in flight and
  // the next one.
  static constexpr size_t kQueueSamples = 2 * kTileSamples;
  __m128d queue[kQueueSamples];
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

  // One host-rate sample of both channels, for a stage whose class
  // (engine_class.h) is known to the caller: Class must be legacy()'s.
  template <class Class>
  __m128d Run(__m128d x) {
    return oversample<Class>(upFilter<Class>(), downFilter<Class>(), x);
  }

  // The stage over n host-rate frames of both channels, in[i] to out[i] (the
  // two may not overlap), with exactly the results of n calls of Run. The
  // two filters run in the lanes of one kernel call (they share one design):
  // with the fused kernel the down filter follows the up filter in the same
  // runs, a few sub-samples behind where the kernel takes the cascade as one
  // group, a whole run behind where it takes several; without it the frames
  // are cut into tiles of up to kTileSamples sub-samples and the up filter
  // runs on tile t while the down filter runs on tile t - 1. When an output
  // guard trips, the run or tile pair is run again sample by sample from its
  // start.
  // fused is the tile kernel of the instruction set in use (null: none, the
  // cascade kernels' passes over the tile buffer instead).
  template <class Class>
  void RunBlock(const __m128d* in, __m128d* out, size_t n, const dsp::CascadeKernels& kernels,
                StageTileKernel fused, StageScratch& scratch);

  // The class's up and down filters (Class must be legacy()'s), for the
  // schedules that run the filters themselves with the same per-filter
  // sequence as Run. The two share one design.
  template <class Class>
  typename Class::Filter& upFilter() {
    return filters<typename Class::Filter>()[0];
  }
  template <class Class>
  typename Class::Filter& downFilter() {
    return filters<typename Class::Filter>()[1];
  }
  __m128d factorLanes() const { return factorLanes_; }

  bool legacy() const { return legacy_; }
  int factor() const { return factor_; }
  int order() const { return order_; }
  double width() const { return width_; }

 private:
  // Both filters of one family: the current class's, or the legacy one's.
  template <class Filter>
  std::array<Filter, 2>& filters() {
    if constexpr (std::is_same_v<Filter, dsp::StereoButterworthCut>) {
      return filters_;
    } else {
      return legacyFilters_;
    }
  }

  // Sub-sample 0 carries x × factor, the others zero (sub_samples.h). The up
  // filter's sub-sample p + 1 does not depend on the down filter's
  // sub-sample p, so the two run as a pair.
  template <class Class>
  __m128d oversample(typename Class::Filter& up, typename Class::Filter& down, __m128d x) {
    __m128d b = Class::alone(up, FirstUpInput(x, factorLanes_));
    __m128d r = FirstDownInput(b);
    if (factor_ <= 1) return Class::alone(down, r);
    __m128d e = LaterUpInput();
    Class::pair(down, r, up, e);
    for (int phase = 2; phase < factor_; ++phase) {
      __m128d d = LaterDownInput(e);
      e = LaterUpInput();
      Class::pair(down, d, up, e);
    }
    Class::alone(down, LaterDownInput(e));
    return r;
  }

  bool legacy_;
  int factor_ = 0;
  int order_ = 0;
  double width_ = 0;
  __m128d factorLanes_ = _mm_setzero_pd();
  std::array<dsp::StereoButterworthCut, 2> filters_;  // up, down
  std::array<stereoLegacyLowPass, 2> legacyFilters_;
};

}  // namespace kestrel::crestline
