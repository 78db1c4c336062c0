/*
 * Checks conversion between UTF-8 and both UTF-16 and UTF-32, on valid text and on malformed
 * input, which must yield U+FFFD and leave its valid neighbours intact.
 */
#include "core/utf.h"

#include <gtest/gtest.h>

namespace {

using kestrel::utf::UTF16ToUTF8;
using kestrel::utf::UTF32ToUTF8;
using kestrel::utf::UTF8ToUTF16;
using kestrel::utf::UTF8ToUTF32;

TEST(UTF, RoundTripsEveryEncodedLength) {
  const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB8";  // A é € 🎸
  const std::u16string units = UTF8ToUTF16(text);
  // The last character needs a surrogate pair: 0x1F3B8 - 0x10000 = 0xF3B8, whose upper bits 0x3C
  // give 0xD83C and lower ten 0x3B8 give 0xDFB8.
  EXPECT_EQ(units, (std::u16string{u'A', 0x00E9, 0x20AC, 0xD83C, 0xDFB8}));
  EXPECT_EQ(UTF16ToUTF8(units), text);
}

TEST(UTF, InvalidBytesBecomeOneReplacementEach) {
  const struct {
    std::string in;
    std::u16string out;
  } cases[] = {
      {"\xFF", u"\uFFFD"},
      {"a\x80z", u"a\uFFFDz"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
      {"\xE2\x82", u"\uFFFD\uFFFD"},                      // truncated
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
  };
  // Replacements count bytes, not sequences, so the cut-off E2 82 gives two.
  for (const auto& c : cases) EXPECT_EQ(UTF8ToUTF16(c.in), c.out);
}

TEST(UTF, UnpairedSurrogatesBecomeReplacement) {
  // The unit after a lone high surrogate must not be swallowed with it.
  EXPECT_EQ(UTF16ToUTF8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");
  EXPECT_EQ(UTF16ToUTF8(std::u16string{0xDC00}), "\xEF\xBF\xBD");
  // Here the input ends where the low half would be.
  EXPECT_EQ(UTF16ToUTF8(std::u16string{u'a', 0xD83C}), "a\xEF\xBF\xBD");
}

TEST(UTF, CodePointsRoundTripAndInvalidBytesBecomeReplacement) {
  EXPECT_EQ(UTF8ToUTF32("a\xC3\x97\xF0\x9F\x8E\xB9"), (std::u32string{U'a', 0xD7, 0x1F3B9}));
  EXPECT_EQ(UTF8ToUTF32("a\x80\xE2\x82"), (std::u32string{U'a', 0xFFFD, 0xFFFD, 0xFFFD}));
  EXPECT_EQ(UTF32ToUTF8(U"a\u00D7\U0001F3B9"), "a\xC3\x97\xF0\x9F\x8E\xB9");
  // Given as numbers because a literal cannot spell a surrogate or a value above 0x10FFFF.
  EXPECT_EQ(UTF32ToUTF8(std::u32string{0xD800, 0x110000}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
