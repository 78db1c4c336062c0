// The texts of a control's value: what the panel shows, what the entry box
// opens with, and how typed text (with an optional unit or "k" prefix) is
// read back into a normalised value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/param/parameter.h"
#include "ui/panelkit/layout.h"

namespace kestrel::panelkit {

// v clamped to 0..1 and, with steps above 0, moved to the nearest step
// (halves away from zero).
double Snap(double v, int steps);

// A text cut into its leading number and the unit after it, both trimmed.
// The number is the longest match of [+-]?(\d+([.,]\d*)?|[.,]\d+)([eE][+-]?\d+)?
// at the start of the trimmed text; `number` is empty when there is none.
struct SplitText {
  std::string number;
  std::string unit;
};
SplitText Split(std::string_view text);

// The display text of control value v: the Format hook's text, or the
// parameter's own text, trimmed, with " unit" added when it does not
// already end with the parameter's unit.
std::string Shown(const Common& common, const param::Parameter& param, double v);

// What the entry box opens with: the number of Shown(v) when it has one,
// else Shown(v) whole.
std::string Editable(const Common& common, const param::Parameter& param, double v);

// Reads typed text into a snapped normalised value; none when it cannot be
// read. v is the control value the box was opened on (its unit is accepted).
// "2k" and "2 kHz" on a parameter in Hz give 2000 Hz, "0.5 s" on one in ms
// gives 500 ms, a decimal comma reads as a point, and a text with no number
// (a choice name such as "On") or with a unit none of these rules knows goes
// to the parameter's own parser.
std::optional<double> ParseEntry(const Common& common, const param::Parameter& param, int steps,
                                 std::string_view text, double v);

}  // namespace kestrel::panelkit
