// The Crestline panel's pictures, drawn from nothing but arithmetic.
#pragma once

#include "raster.h"

namespace artwork {

// The brushed-steel plate texture (opaque).
Raster Plate(int width, int height);

enum class Cap { Gain, Blue, Sage };

// A knob cap seen from above, round when drawn into a square. `fill` is the
// cap's diameter over the picture's side (the panel leaves a rim for ticks).
Raster KnobCap(int width, int height, Cap kind, double fill);

// A clip lamp: chrome bezel and domed lens, lit or dark. Both share the bezel,
// so blending the lit one over the dark one lights only the glass.
Raster Lamp(int width, int height, bool lit);

// The square push button: a bevelled frame around a raised translucent key.
Raster Button(int width, int height);

}  // namespace artwork
