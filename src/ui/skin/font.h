// Fonts: FreeType parses and rasterises (72 dpi, unhinted outlines), HarfBuzz
// places the glyphs with the font's pair kerning (from GPOS, where fonts such
// as Anton and Barlow Condensed keep it, or from the kern table).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "ui/painter/image.h"
#include "ui/skin/surface.h"

namespace kestrel::skin {

// A parsed OpenType/TrueType font and the height of its capitals as a
// fraction of the em (used to centre capitals on a point). Copies share the
// parsed font; it may be used from any thread.
class Font {
 public:
  Font() = default;
  bool empty() const { return parsed_ == nullptr; }
  double capitals() const { return capitals_; }
  // The font's own cap height (OS/2 table) over its em; 0 when it has none.
  double capHeightRatio() const;
  // The same parsed font with another capitals ratio.
  Font WithCapitals(double capitals) const {
    Font f = *this;
    f.capitals_ = capitals;
    return f;
  }

 private:
  struct Parsed;
  friend Font ParseFont(std::span<const unsigned char>, double);
  friend class Face;
  std::shared_ptr<const Parsed> parsed_;
  double capitals_ = 0;
};

// Parses a font. The bytes are not copied: they must outlive every copy of
// the Font (embedded data does). A parse failure throws std::runtime_error,
// since the fonts are fixed parts of the program.
Font ParseFont(std::span<const unsigned char> data, double capitals);

// A font made at a size: `points` at 72 dots per inch, so one point is one
// device pixel, without hinting. Positions are in 1/64 pixel. A face belongs
// to one thread at a time (it carries FreeType and HarfBuzz state).
class Face {
 public:
  // Throws std::runtime_error when the font is empty or FreeType refuses it.
  Face(const Font& font, double points);
  ~Face();
  Face(Face&& other) noexcept;
  Face& operator=(Face&& other) noexcept;
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  double points() const { return points_; }
  const Font& font() const { return font_; }

  // The advance of the UTF-8 text: glyph advances plus pair kerning.
  int64_t Advance(std::string_view text) const;

  // Draws the text in `ink` (source-over, clipped to the target) with its
  // baseline origin at device position (x, y) in 1/64 pixel.
  void Draw(const Surface& target, painter::Rgba ink, std::string_view text, int64_t x,
            int64_t y) const;

 private:
  struct State;
  Font font_;
  double points_ = 0;
  std::unique_ptr<State> state_;
};

}  // namespace kestrel::skin
