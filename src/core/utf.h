// UTF-8 / UTF-16 conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace kestrel::utf {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at s[i]; returns it and the number of bytes used.
// An invalid byte (bad lead, bad continuation, overlong form, surrogate or a
// value above U+10FFFF) gives U+FFFD and a length of 1.
std::pair<char32_t, size_t> DecodeRune(std::string_view s, size_t i);

// Appends the UTF-8 form of `cp` (U+FFFD for surrogates and out-of-range).
void AppendUTF8(std::string& out, char32_t cp);

// UTF-8 to UTF-16; invalid bytes become U+FFFD each; code points above
// U+FFFF become surrogate pairs.
std::u16string UTF8ToUTF16(std::string_view s);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string UTF16ToUTF8(std::u16string_view s);

// UTF-8 to code points; invalid bytes become U+FFFD each.
std::u32string UTF8ToUTF32(std::string_view s);

// Code points to UTF-8 (U+FFFD for surrogates and out-of-range values).
std::string UTF32ToUTF8(std::u32string_view s);

inline bool IsHighSurrogate(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
inline bool IsLowSurrogate(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}
inline bool IsContinuationByte(uint8_t b) {
  return (b & 0xC0) == 0x80;
}

}  // namespace kestrel::utf
