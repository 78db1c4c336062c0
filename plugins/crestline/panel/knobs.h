// The panel's six knobs: where they stand and how each turns a normalised
// value into the number, the text and the pointer position it shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "crestline/tables.h"

namespace kestrel::crestline::panel {

struct Knob {
  uint32_t id;
  std::string_view label;
  double x, y;    // centre, logical units
  double r;       // radius
  double valueY;  // centre line of the value text

  // The two large gain knobs.
  bool gain() const { return id == kInputGain || id == kOutputGain; }
  // The filter-order knobs, whose travel favours the low orders.
  bool order() const { return id == kStage1Order || id == kStage2Order; }

  // The value the engine runs for normalised v, in the parameter's unit.
  double plain(double v) const;
  // The value text under the knob: "0.0 dB", "16", "4×".
  std::string format(double v) const;
  // The pointer position, 0..1: stepped knobs jump between their steps.
  double travel(double v) const;
};

inline constexpr std::array<Knob, 6> knobs = {{
    {kInputGain, "Input Gain", 117, 200, 72, 329},
    {kStage1Factor, "Oversampling", 311, 141, 37, 210},
    {kStage1Order, "Filter Order", 311, 268, 37, 336},
    {kStage2Factor, "Oversampling", 493, 141, 37, 210},
    {kStage2Order, "Filter Order", 493, 268, 37, 336},
    {kOutputGain, "Output Gain", 687, 200, 72, 329},
}};

}  // namespace kestrel::crestline::panel
