// The panel's pictures, embedded in the module and decoded on first use.
#pragma once

#include "ui/painter/image.h"

namespace kestrel::crestline::panel {

enum class Picture {
  Steel,    // the brushed plate, stretched over the whole frame
  GainCap,  // the cap of the two gain knobs
  BlueCap,  // the caps of stage 1
  SageCap,  // the caps of stage 2
  LampOff,
  LampOn,
  Button,  // the Hard Clip push button
};

// Any thread: decoded once per process, then shared by every editor.
const painter::ImageBuffer& Decoded(Picture which);

}  // namespace kestrel::crestline::panel
