// A stage whose two filters have no sections, one frame at a time: without
// history the sub-samples after the first change nothing and are skipped,
// and the current class's guard (which has nothing to clear) is a mask. The
// results are those of Stage::Run.
#pragma once

#include <emmintrin.h>

#include "crestline/engine/engine_class.h"
#include "crestline/engine/stage.h"
#include "crestline/engine/sub_samples.h"
#include "dsp/filter/design/output_guard.h"

namespace kestrel::crestline {

template <class Class>
class StatelessStage {
 public:
  // Whether the stage (of class Class) has no sections.
  static bool Applies(Stage& stage) {
    return Class::order(stage.upFilter<Class>()) == 0 &&
           Class::order(stage.downFilter<Class>()) == 0 && stage.factor() > 0;
  }

  explicit StatelessStage(Stage& stage)
      : up_(stage.upFilter<Class>()),
        down_(stage.downFilter<Class>()),
        factor_(stage.factorLanes()),
        unitGain_(Class::unitGain(up_) && Class::unitGain(down_)) {}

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
    if constexpr (UnitGain) {
      const __m128d b = FirstUpInput(x, factor_);
      const __m128d r = FirstDownInput(guard(b));
      return guard(r);
    } else {
      const __m128d b = Class::alone(up_, FirstUpInput(x, factor_));
      return Class::alone(down_, FirstDownInput(b));
    }
  }

  // The guard of a filter without history at unit gain.
  static __m128d guard(__m128d y) {
    if constexpr (Class::kGuarded) {
      return dsp::GuardWithoutHistory(y);
    } else {
      return y;
    }
  }

  typename Class::Filter& up_;
  typename Class::Filter& down_;
  __m128d factor_;
  bool unitGain_;
};

}  // namespace kestrel::crestline
