// The clamp used by the stages and by Hard Clip.
#pragma once

#include <cmath>

namespace kestrel::crestline {

// 0.5 × (|1 + v| - |v - 1|), in exactly this form: v limited to -1..1, with
// results on the absolute precision grid of numbers near 1 (so |v| below
// about 5.6e-17 gives 0).
inline double clip(double v) {
  return 0.5 * (std::fabs(1 + v) - std::fabs(v - 1));
}

}  // namespace kestrel::crestline
