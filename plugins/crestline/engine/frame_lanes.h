// One filter design in the lane layout of the AVX-512 one-frame wavefront
// (frame_wavefront_body.h): a filter's sections run as a wavefront over a
// frame's sub-samples, cascade position j on sub-sample t - j at step t,
// four positions in each 512-bit register (both channels of each). Register
// r holds positions 4r to 4r + 3 in its lane pairs 0 to 3, so that at any
// step only the registers around the sub-samples in flight have work (a
// frame has fewer sub-samples than a deep cascade has positions), and each
// register's input is its own output of the step before shifted up by one
// lane pair, the lowest from the previous register. Positions past the
// cascade's last are pads that pass their input on unchanged (b0 = 1,
// d0 = -0, histories never updated: 1·x + (-0) is x, a zero's sign
// included, in the default rounding), so that the cascade's output always
// leaves at the last lane pair of register P - 1. Made when the stage's
// design changes, never per call: plain data, no instruction set of its own.
#pragma once

#include <array>
#include <cstdint>

#include "dsp/filter/design/stereo_section.h"

namespace kestrel::crestline {

struct FrameLanes {
  static constexpr int kRegisters = 8;
  static constexpr int kSlots = 4 * kRegisters;
  static constexpr int kMaxFactor = 16;
  // Steps of a filter's frame: factor + 4P - 1 at the most.
  static constexpr int kSteps = kMaxFactor + kSlots - 1;

  // The coefficients b0, b1, b2, a1, a2 of register r's four positions, each
  // in its pair of lanes.
  alignas(64) double k[kRegisters][5][8];
  // By register and step: the lanes whose history the step updates as a
  // second-order section (second) or as the first-order section (first), as
  // AVX-512 lane masks. A position's history changes at the factor steps
  // that carry one of its sub-samples and never for a pad.
  std::array<std::array<uint8_t, kSteps>, kRegisters> second;
  std::array<std::array<uint8_t, kSteps>, kRegisters> first;
  // The section of each position (slot 4r + q), or -1 for a pad.
  std::array<int8_t, kSlots> section;
  int pairs;      // second-order sections
  int registers;  // P: 0 for a filter without sections
  bool odd;       // the last position is the first-order section
};

// The layout of a stage of the given order (0..64) and factor (1..16),
// with the design's coefficients (up filter's sections).
void BuildFrameLanes(const dsp::StereoSection* design, int order, int factor, FrameLanes& lanes);

}  // namespace kestrel::crestline
