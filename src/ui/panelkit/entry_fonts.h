// Text measuring and drawing for the entry box, in Liberation Sans.
#pragma once

#include <string_view>

#include "ui/painter/image.h"

namespace kestrel::panelkit {

enum class TextAlign { Left, Centre, Right };

class EntryFonts {
 public:
  virtual ~EntryFonts() = default;
  // The advance of the text in logical units, measured on a face at scale 1.
  // Any thread (the faces behind it are shared under a lock).
  virtual double Width(bool bold, std::string_view text, double size) = 0;
  // Draws the text at logical (x, baseline y) on an image painted at
  // `scale`, aligned on x. Editor thread; faces are cached per size and
  // weight until the scale changes.
  virtual void Draw(painter::Image image, double scale, painter::Rgba ink, bool bold, double size,
                    std::string_view text, double x, double y, TextAlign align) = 0;
};

}  // namespace kestrel::panelkit
