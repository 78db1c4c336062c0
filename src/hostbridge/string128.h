// Host text fields: String128 (UTF-16) and the fixed 8-bit fields of the
// factory records (UTF-8).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrel::hostbridge {

// Writes `text` (UTF-8; invalid bytes become U+FFFD) into a UTF-16 field of
// `units` units (a String128 unless given): at most units - 1 units, never
// ending on the high half of a surrogate pair, then one zero unit. Units
// after the terminator keep their contents.
void putUTF16(char16_t* field, std::string_view text, size_t units = 128);

// The text of a String128 field: the units before the first zero (all 128
// when there is none), decoded as UTF-16 (unpaired surrogates become U+FFFD).
std::string takeUTF16(const char16_t* field);

// Copies `text` into a zero-filled field of `size` bytes, keeping at most
// size - 1 bytes and never splitting a UTF-8 character.
void copyFixedText(char* field, size_t size, std::string_view text);

}  // namespace kestrel::hostbridge
