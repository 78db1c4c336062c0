#include "crestline/panel/knobs.h"

#include <cmath>

#include "core/format.h"
#include "crestline/quantize.h"

namespace kestrel::crestline::panel {

double Knob::plain(double v) const {
  return Quantize(static_cast<ControlID>(id), v);
}

std::string Knob::format(double v) const {
  const double p = plain(v);
  if (gain()) {
    // Below a twentieth of a dB the text reads 0.0, never -0.0.
    return fmt::Printf("%.1f dB", std::fabs(p) < 0.05 ? 0.0 : p);
  }
  if (order()) return fmt::Printf("%.0f", p);
  return fmt::Printf("%.0f\u00D7", p);
}

double Knob::travel(double v) const {
  if (gain()) return v;
  const Control& c = controls[id];
  const double t = (plain(v) - c.min) / (c.max - c.min);
  return order() ? std::sqrt(t) : t;
}

}  // namespace kestrel::crestline::panel
