// Blending one colour with a coverage into a pixel of the image.
#pragma once

#include <cstdint>

#include "ui/painter/image.h"

namespace kestrel::painter {

// The plain blender, in 8-bit integer arithmetic: the destination is
// premultiplied by its alpha, moved towards the colour by the colour's alpha
// times the coverage, and divided by the new alpha again. On an opaque
// destination with an opaque colour every channel becomes
// lerp(destination, colour, coverage) and the alpha stays 255.
void BlendPlain(uint8_t* pixel, Rgba colour, unsigned coverage);

// The same blend computed in double precision and rounded once at the end,
// for callers that stack many translucent layers.
void BlendPrecise(uint8_t* pixel, Rgba colour, unsigned coverage);

}  // namespace kestrel::painter
