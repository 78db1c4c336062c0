/*
 * Parses the embedded fonts on demand and keeps them in static storage, so returned references
 * last until the program's static objects are destroyed. Embedded() runs parse() under a
 * once_flag, which lets several threads ask for a font at once. The two Liberation faces share a
 * flag and load together.
 */
#include "ui/skin/embedded_fonts.h"

#include <mutex>
#include <stdexcept>

#include "ui/skin/font_files.h"

namespace kestrel::skin {
namespace {

struct Known {
  const char* file;
  double capitals;  // 0: take the font's own cap height
};

// Indexed by EmbeddedFont's value, as fonts[] is, so the rows must keep the enum's order.
const Known kKnown[] = {
    {"LiberationSans-Regular.ttf", 0},
    {"LiberationSans-Bold.ttf", 0},
    {"BarlowCondensed-ExtraBoldItalic.ttf", 0.7},
    {"Anton-Regular.ttf", 0.86},
};

Font parse(EmbeddedFont which) {
  const Known& k = kKnown[static_cast<int>(which)];
  Font f = ParseFont(FontBytes(which), k.capitals);
  return k.capitals != 0 ? f : f.WithCapitals(f.capHeightRatio());
}

}  // namespace

std::span<const unsigned char> FontBytes(EmbeddedFont which) {
  std::span<const unsigned char> bytes = fontfiles::Find(kKnown[static_cast<int>(which)].file);
  if (bytes.empty()) throw std::runtime_error("skin: font file not embedded");
  return bytes;
}

const Font& Embedded(EmbeddedFont which) {
  static std::once_flag liberation, barlow, anton;
  static Font fonts[4];
  switch (which) {
    case EmbeddedFont::LiberationSansRegular:
    case EmbeddedFont::LiberationSansBold:
      std::call_once(liberation, [] {
        // Both faces are parsed before either is stored: if one throws, fonts[] is unchanged and
        // call_once lets a later call retry.
        Font regular = parse(EmbeddedFont::LiberationSansRegular);
        Font bold = parse(EmbeddedFont::LiberationSansBold);
        fonts[0] = regular;
        fonts[1] = bold;
      });
      break;
    case EmbeddedFont::BarlowCondensedExtraBoldItalic:
      std::call_once(barlow,
                     [] { fonts[2] = parse(EmbeddedFont::BarlowCondensedExtraBoldItalic); });
      break;
    case EmbeddedFont::AntonRegular:
      std::call_once(anton, [] { fonts[3] = parse(EmbeddedFont::AntonRegular); });
      break;
  }
  return fonts[static_cast<int>(which)];
}

}  // namespace kestrel::skin
