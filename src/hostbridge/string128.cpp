/*
 * Converts between UTF-8 text and the host's fixed-size fields, cutting text that does not fit at
 * a character boundary.
 */
#include "hostbridge/string128.h"

#include <cstring>

#include "core/utf.h"

namespace kestrel::hostbridge {

namespace {
constexpr size_t kUnits = 128;
}

void putUTF16(char16_t* field, std::string_view text, size_t size) {
  if (field == nullptr || size == 0) return;
  const std::u16string units = utf::UTF8ToUTF16(text);
  size_t keep = units.size();
  if (keep > size - 1) {
    keep = size - 1;
    // units[keep - 1] is the last unit kept. A high surrogate there has just lost its low half to
    // the cut, so it goes too.
    if (keep > 0 && utf::IsHighSurrogate(units[keep - 1])) --keep;
  }
  std::memcpy(field, units.data(), keep * sizeof(char16_t));
  field[keep] = 0;
}

std::string takeUTF16(const char16_t* field) {
  if (field == nullptr) return {};
  size_t n = 0;
  while (n < kUnits && field[n] != 0) ++n;
  return utf::UTF16ToUTF8(std::u16string_view(field, n));
}

void copyFixedText(char* field, size_t size, std::string_view text) {
  if (field == nullptr || size == 0) return;
  size_t k = text.size();
  if (k > size - 1) {
    // text[k] is the first byte dropped. While it is a continuation byte the cut lies inside a
    // character, so it moves back to that character's lead byte.
    k = size - 1;
    while (k > 0 && utf::IsContinuationByte(static_cast<uint8_t>(text[k]))) --k;
  }
  std::memcpy(field, text.data(), k);
  std::memset(field + k, 0, size - k);
}

}  // namespace kestrel::hostbridge
