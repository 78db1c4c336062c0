// The states the panel kit hands the studio for a processor's current
// values, for the panel's tests and benchmarks that paint without a kit.
#pragma once

#include <vector>

#include "crestline/panel/knobs.h"
#include "crestline/processor.h"
#include "framework/param/parameter.h"
#include "ui/panelkit/layout.h"

namespace kestrel::crestline::panel {

inline std::vector<panelkit::State> statesOf(Processor& p) {
  std::vector<panelkit::State> states;
  for (const Knob& k : knobs) {
    const double v = p.Controls()[k.id]->GetNormalized();
    states.push_back({k.id, v, k.format(v)});
  }
  states.push_back({kHardClip, p.Controls()[kHardClip]->GetNormalized(), "Off"});
  return states;
}

}  // namespace kestrel::crestline::panel
