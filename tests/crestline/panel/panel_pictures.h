// Reading the Crestline panel back from the X server: what the readout's dot
// matrix shows, and how much of a region changed, for the editor tests of
// both plug-in formats.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "crestline/panel/dot_matrix.h"

namespace kestrel::crestline::panel {

// The panel's size at scale 1, the size of a whole-panel read-back.
inline constexpr int kPictureWidth = 804;
inline constexpr int kPictureHeight = 488;

// The readout's dot matrix as the studio lays it out, read back from a
// window `width` pixels wide painted at `scale`: a lit dot is bright green at
// its centre, an unlit one dark.
inline bool readoutShows(const std::vector<uint32_t>& pixels, const std::u32string& text,
                         double scale = 1, int width = kPictureWidth) {
  const double n = static_cast<double>(text.size());
  const double pitch = std::min(262 / (6 * n), 2.15);
  const double start = 620 - (6 * n - 2) * pitch / 2;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto columns = dotColumns(text[i]);
    for (int j = 0; j < 5; ++j) {
      for (int k = 0; k < 7; ++k) {
        const double x = ((6 * static_cast<double>(i) + j) * pitch + start) * scale;
        const double y = ((k - 3) * 2.5 + 35) * scale;
        const size_t at = static_cast<size_t>(std::floor(y)) * static_cast<size_t>(width) +
                          static_cast<size_t>(std::floor(x));
        if (at >= pixels.size()) return false;
        const bool lit = ((pixels[at] >> 8) & 0xFF) > 140;
        if (lit != (((columns[j] >> k) & 1) != 0)) return false;
      }
    }
  }
  return true;
}

// Pixels that differ between two whole-panel read-backs at scale 1 inside a
// logical rectangle.
inline int differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int x, int y,
                     int w, int h) {
  if (a.size() != b.size() || a.size() != size_t{kPictureWidth} * kPictureHeight) return w * h;
  int n = 0;
  for (int yy = y; yy < y + h; ++yy) {
    for (int xx = x; xx < x + w; ++xx) {
      const size_t at = size_t{static_cast<size_t>(yy)} * kPictureWidth + xx;
      n += (a[at] & 0xFFFFFF) != (b[at] & 0xFFFFFF);
    }
  }
  return n;
}

}  // namespace kestrel::crestline::panel
