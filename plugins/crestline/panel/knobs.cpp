#include "crestline/panel/knobs.h"

#include <cmath>

#include "core/format.h"
#include "crestline/quantize.h"

namespace kestrel::crestline::panel {

double Knob::plain(double v) const {
  return Quantize(parameter(), v);
}

std::string Knob::format(double v) const {
  const double p = plain(v);
  switch (face().text) {
    case KnobText::Decibels:
      // Below a twentieth of a dB the text reads 0.0, never -0.0.
      return fmt::Printf("%.1f dB", std::fabs(p) < 0.05 ? 0.0 : p);
    case KnobText::Number:
      return fmt::Printf("%.0f", p);
    case KnobText::Factor:
      break;
  }
  return fmt::Printf("%.0f\u00D7", p);
}

double Knob::travel(double v) const {
  const ParameterRow& c = parameter();
  // A continuous knob follows the value itself.
  const double t = c.steps == 0 ? v : (plain(v) - c.min) / (c.max - c.min);
  return order() ? std::sqrt(t) : t;
}

}  // namespace kestrel::crestline::panel
