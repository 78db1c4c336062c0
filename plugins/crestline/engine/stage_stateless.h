// A stage whose two filters have no sections, one frame at a time: without
// history the sub-samples after the first change nothing and are skipped,
// and the current class's guard (which has nothing to clear) is a mask. The
// results are those of Stage::Run.
#pragma once

#include <emmintrin.h>

#include "crestline/engine/clip.h"
#include "crestline/engine/filter_ops.h"
#include "crestline/engine/stage.h"

namespace kestrel::crestline {

template <bool Legacy>
class StatelessStage {
  using Ops = FilterOps<Legacy>;

 public:
  // Whether the stage (of class Legacy) has no sections.
  static bool Applies(Stage& stage) {
    return Ops::order(stage.upFilter<Legacy>()) == 0 &&
           Ops::order(stage.downFilter<Legacy>()) == 0 && stage.factor() > 0;
  }

  explicit StatelessStage(Stage& stage)
      : up_(stage.upFilter<Legacy>()),
        down_(stage.downFilter<Legacy>()),
        factor_(stage.factorLanes()),
        unitGain_(Ops::unitGain(up_) && Ops::unitGain(down_)) {}

  // Calls body(run), run(x) giving the stage's output for input x, with the
  // choice between unit and other gains made once for the whole loop body.
  template <class Body>
  void Visit(Body&& body) const {
    if (unitGain_) {
      body([this](__m128d x) { return run<true>(x); });
    } else {
      body([this](__m128d x) { return run<false>(x); });
    }
  }

 private:
  template <bool UnitGain>
  __m128d run(__m128d x) const {
    const __m128d tiny = _mm_set1_pd(Stage::tiny());
    if constexpr (UnitGain) {
      const __m128d b = _mm_add_pd(_mm_mul_pd(x, factor_), tiny);
      const __m128d r = _mm_add_pd(clip(Ops::kGuarded ? guard(b) : b), tiny);
      return Ops::kGuarded ? guard(r) : r;
    } else {
      const __m128d b = Ops::alone(up_, _mm_add_pd(_mm_mul_pd(x, factor_), tiny));
      return Ops::alone(down_, _mm_add_pd(clip(b), tiny));
    }
  }

  // The guard of a filter without history at unit gain: 0 below 1e-30,
  // above 10000 and for NaN.
  static __m128d guard(__m128d y) {
    const __m128d m = _mm_andnot_pd(_mm_set1_pd(-0.0), y);
    const __m128d keep =
        _mm_and_pd(_mm_cmpge_pd(m, _mm_set1_pd(1e-30)), _mm_cmple_pd(m, _mm_set1_pd(10000.0)));
    return _mm_and_pd(keep, y);
  }

  typename Ops::Filter& up_;
  typename Ops::Filter& down_;
  __m128d factor_;
  bool unitGain_;
};

}  // namespace kestrel::crestline
