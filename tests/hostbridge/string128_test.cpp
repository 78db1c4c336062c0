/*
 * Checks the conversion between UTF-8 strings and the fixed-size text fields of the C interface,
 * in 16-bit units and in bytes. Long text is cut so that it fits together with its terminator and
 * no character is split, and takeUTF16 reads a field back. Most fields are filled with a marker
 * first, so that written and untouched places can be told apart.
 */
#include "hostbridge/string128.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace kestrel::hostbridge;

// Gives 128 for a field without a terminator.
size_t unitsBeforeZero(const char16_t* f) {
  size_t n = 0;
  while (n < 128 && f[n] != 0) ++n;
  return n;
}

// A field of 128 units holds at most 127 of text. After 126 letters the pair would fill the
// terminator's place, so it is dropped whole; after 125 it fits, and the last unit is its low
// half, 0xDFB8.
TEST(String128, TruncatesWithoutSplittingAPair) {
  const std::string guitar = "\xF0\x9F\x8E\xB8";  // U+1F3B8, two units
  const struct {
    std::string text;
    size_t units;
    char16_t last;
  } cases[] = {
      {std::string(200, 'a'), 127, u'a'},
      {std::string(126, 'a') + guitar, 126, u'a'},  // the pair would need 128 units
      {std::string(125, 'a') + guitar, 127, 0xDFB8},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    char16_t field[128];
    for (auto& u : field) u = u'#';
    putUTF16(field, c.text);
    const size_t n = unitsBeforeZero(field);
    EXPECT_EQ(n, c.units);
    if (n > 0) {
      EXPECT_EQ(field[n - 1], c.last);
    }
    // With 127 units the terminator sits in the last place and there is nothing after it to check.
    if (n + 1 < 128) {
      EXPECT_EQ(field[n + 1], u'#');  // units after the terminator stay
    }
  }
}

// The 64-unit fields of PClassInfoW follow the same rule at their own size.
TEST(String128, ShorterFieldsKeepTheirSize) {
  const std::string guitar = "\xF0\x9F\x8E\xB8";
  const struct {
    std::string text;
    size_t units;
  } cases[] = {{std::string(80, 'a'), 63}, {std::string(62, 'a') + guitar, 62}, {"abc", 3}};
  for (const auto& c : cases) {
    // One unit longer than the size passed on, to catch a write past the end.
    char16_t field[65];
    for (auto& u : field) u = u'#';
    putUTF16(field, c.text, 64);
    EXPECT_EQ(unitsBeforeZero(field), c.units);
    EXPECT_EQ(field[64], u'#');  // nothing written past the field
  }
}

TEST(String128, InvalidUTF8BecomesReplacementAndTakeDecodes) {
  char16_t field[128];
  putUTF16(field, "a\xFFz");
  // One invalid byte becomes one unit, which reads back as the three bytes EF BF BD.
  EXPECT_EQ(field[1], 0xFFFD);
  EXPECT_EQ(takeUTF16(field), "a\xEF\xBF\xBDz");

  char16_t full[128];
  for (auto& u : full) u = u'b';  // no terminator: all 128 units
  EXPECT_EQ(takeUTF16(full), std::string(128, 'b'));
  EXPECT_EQ(takeUTF16(nullptr), "");
}

// Bytes follow the same rule: é needs two, so after 62 letters it would leave no room for the
// terminator and is dropped, while after 61 it makes exactly 63.
TEST(FixedText, KeepsWholeCharacters) {
  const struct {
    std::string text;
    size_t kept;
  } cases[] = {
      {std::string(63, 'n'), 63},
      {std::string(64, 'n'), 63},
      {std::string(62, 'n') + "\xC3\xA9", 62},  // é in bytes 62 and 63
      {std::string(61, 'n') + "\xC3\xA9", 63},
  };
  for (const auto& c : cases) {
    char field[64];
    std::memset(field, 'X', sizeof field);
    copyFixedText(field, sizeof field, c.text);
    EXPECT_EQ(std::strlen(field), c.kept);
    EXPECT_EQ(std::string(field), c.text.substr(0, c.kept));
    // Unlike putUTF16, the byte version fills the rest of the field with zeros.
    for (size_t i = c.kept; i < 64; ++i) EXPECT_EQ(field[i], 0);
  }
}

}  // namespace
