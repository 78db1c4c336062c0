/*
 * Spreads a filter's sections over lane positions, with coefficients doubled for both channels and
 * masks marking the steps at which each position's history changes.
 */
#include "crestline/engine/frame_lanes.h"

#include <algorithm>

namespace kestrel::crestline {

void BuildFrameLanes(const dsp::StereoSection* design, int order, int factor, FrameLanes& lanes) {
  const int pairs = std::clamp(order, 0, 2 * FrameLanes::kSlots) / 2;
  const bool odd = order % 2 != 0;
  const int used = pairs + (odd ? 1 : 0);
  // Rounds up to whole registers: order 5 gives 2 pairs, 3 positions and 1 register; order 0 gives
  // none.
  const int p = (used + 3) / 4;
  lanes.pairs = pairs;
  lanes.registers = p;
  lanes.odd = odd;
  lanes.section.fill(-1);
  // Only the registers in use are read.
  for (int r = 0; r < p; ++r) {
    for (auto& c : lanes.k[r]) std::fill(std::begin(c), std::end(c), 0.0);
    // The masks are built up by OR below, so they must start empty.
    lanes.second[static_cast<size_t>(r)].fill(0);
    lanes.first[static_cast<size_t>(r)].fill(0);
  }
  for (int r = 0; r < p; ++r) {
    for (int q = 0; q < 4; ++q) {
      const int slot = 4 * r + q;
      double* lane[5];
      for (int c = 0; c < 5; ++c) lane[c] = &lanes.k[r][c][2 * q];
      if (slot >= used) {
        // The other four coefficients keep their zeros.
        lane[0][0] = lane[0][1] = 1.0;  // a pad: y = 1·x + (-0) = x
        continue;
      }
      // The cascade runs sections pairs - 1 down to 0, then the first-order one.
      const int s = slot < pairs ? pairs - 1 - slot : pairs;
      lanes.section[static_cast<size_t>(slot)] = static_cast<int8_t>(s);
      const dsp::Coefficients c = design[s].GetCoefficients();
      const double v[5] = {c.B0, c.B1, c.B2, c.A1, c.A2};
      for (int i = 0; i < 5; ++i) lane[i][0] = lane[i][1] = v[i];
      // Both channels' lanes: q = 2 gives 0x30.
      const auto bits = static_cast<uint8_t>(3u << (2 * q));
      auto& masks = odd && slot == pairs ? lanes.first[static_cast<size_t>(r)]
                                         : lanes.second[static_cast<size_t>(r)];
      // Position slot carries sub-sample t - slot: slot 31 with factor 16 ends at step 46, the
      // last that kSteps holds.
      for (int t = slot; t < slot + factor; ++t) masks[static_cast<size_t>(t)] |= bits;
    }
  }
}

}  // namespace kestrel::crestline
