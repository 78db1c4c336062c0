// The normalised range of every parameter, as the edit paths hand values on.
#pragma once

namespace kestrel::param {

// v limited to 0..1, with negative zero made +0 (a host shown -0 may print
// "-0" or take it for a value below the range). NaN is the caller's to
// refuse: it passes through unchanged.
inline double ClampNormalized(double v) {
  if (v < 0) return 0;
  if (v > 1) return 1;
  return v == 0 ? 0 : v;
}

}  // namespace kestrel::param
