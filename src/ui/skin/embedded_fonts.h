// The fonts built into the program, each parsed once per process.
#pragma once

#include <span>

#include "ui/skin/font.h"

namespace kestrel::skin {

enum class EmbeddedFont {
  LiberationSansRegular,           // the panel kit's text entry
  LiberationSansBold,              // the panel kit's text entry
  BarlowCondensedExtraBoldItalic,  // panel lettering; capitals 700 of 1000 units
  AntonRegular,                    // panel titles; capitals 1760 of 2048 units
};

// The font file's bytes, as embedded.
std::span<const unsigned char> FontBytes(EmbeddedFont which);

// The font, parsed on first use and kept for the life of the process, with the
// cap-height ratio its panels centre capitals by (0.7 for Barlow Condensed,
// 0.86 for Anton, the OS/2 cap height for Liberation Sans). Any thread:
// concurrent first uses parse once. The two Liberation Sans fonts are parsed
// together, regular first. A parse failure throws std::runtime_error.
const Font& Embedded(EmbeddedFont which);

}  // namespace kestrel::skin
