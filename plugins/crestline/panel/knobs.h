// The panel's knobs, made from the rows of the parameter table that show as
// a knob, in row order (also the order of the layout's first controls and of
// their states); and the one row that shows as the Hard Clip button.
#pragma once

#include <array>
#include <cstddef>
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
  size_t row;     // the parameter's row in `controls`

  constexpr const ParameterRow& parameter() const { return controls[row]; }
  constexpr const PanelFace& face() const { return parameter().panel; }
  // The large knobs (the gains), with their own cap, scale and pointer.
  constexpr bool large() const { return face().look == KnobLook::Large; }
  // The knobs whose travel favours the low values (the filter orders).
  constexpr bool order() const { return face().taper == KnobTaper::Root; }

  // The value the engine runs for normalised v, in the parameter's unit.
  double plain(double v) const;
  // The value text under the knob: "0.0 dB", "16", "4×".
  std::string format(double v) const;
  // The pointer position, 0..1: stepped knobs jump between their steps.
  double travel(double v) const;
};

namespace detail {

constexpr size_t rowsShownAs(PanelControl control) {
  size_t n = 0;
  for (const ParameterRow& row : controls) n += row.panel.control == control ? 1 : 0;
  return n;
}

}  // namespace detail

inline constexpr auto knobs = [] {
  std::array<Knob, detail::rowsShownAs(PanelControl::Knob)> list{};
  size_t n = 0;
  for (size_t i = 0; i < controls.size(); ++i) {
    const PanelFace& f = controls[i].panel;
    if (f.control == PanelControl::Knob)
      list[n++] = {controls[i].id, f.label, f.x, f.y, f.r, f.valueY, i};
  }
  return list;
}();

// The brush resizes each cap picture once per paint scale, so the knobs of
// one look share its radius.
static_assert(
    [] {
      for (const Knob& a : knobs) {
        for (const Knob& b : knobs) {
          if (a.face().look == b.face().look && a.r != b.r) return false;
        }
      }
      return true;
    }(),
    "knobs of one look have one radius");

// The studio paints one button; a second switch row would need its own art.
static_assert(detail::rowsShownAs(PanelControl::Switch) == 1,
              "exactly one parameter shows as the panel's button");

// The row of the Hard Clip button.
inline constexpr size_t kSwitchRow = [] {
  size_t i = 0;
  while (controls[i].panel.control != PanelControl::Switch) ++i;
  return i;
}();

}  // namespace kestrel::crestline::panel
