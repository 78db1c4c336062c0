/*
 * Checks the reader of the font manifest, a text with one entry per line: hash, size, store path
 * and staged path. Handwritten texts cover the accepted layout and the exact error messages, and
 * the embedded manifest is then compared with the font bytes it describes.
 */
#include "ui/skin/manifest.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/skin/embedded_fonts.h"

namespace kestrel::skin {
namespace {

// A hash field must have exactly 64 characters; the error cases below make it one shorter or
// longer.
const std::string kHash(64, 'a');

TEST(ParseManifest, ReadsEntriesSkippingCommentsAndBlankLines) {
  // Fields may be split by tabs or runs of blanks, and the carriage return must not end up in the
  // staged path. Upper-case hashes keep their case, and a negative size is accepted.
  const std::string text = "# fonts\n\n  " + kHash + "  410712\tfonts/a.ttf  stage/a.ttf  \r\n" +
                           "   # indented comment\n" + std::string(64, 'B') + " -3 b c\n";
  Result<std::vector<Entry>> r = ParseManifest(text);
  ASSERT_TRUE(r.ok()) << r.err.Message();
  ASSERT_EQ(r.value.size(), 2u);
  EXPECT_EQ(r.value[0], (Entry{kHash, 410712, "fonts/a.ttf", "stage/a.ttf"}));
  EXPECT_EQ(r.value[1], (Entry{std::string(64, 'B'), -3, "b", "c"}));
  EXPECT_TRUE(ParseManifest("").ok());
  EXPECT_TRUE(ParseManifest("").value.empty());
}

TEST(ParseManifest, ErrorsNameTheLineCountingEveryLine) {
  const std::string fields = "want SHA-256, size, store path and staged path";
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"# c\n\n" + kHash + " 1 a b e\n", "fontstore: manifest line 3: " + fields},
      {"#\n#\n#\n" + kHash.substr(1) + " 1 a b\n", "fontstore: manifest line 4: " + fields},
      {kHash + "a 1 a b", "fontstore: manifest line 1: " + fields},
      {kHash + " 1 a\n", "fontstore: manifest line 1: " + fields},
      {"\n" + kHash + " 12x a b", "fontstore: manifest line 2: parsing \"12x\": invalid syntax"},
      {kHash + " + a b", "fontstore: manifest line 1: parsing \"+\": invalid syntax"},
      {kHash + " 1.5 a b", "fontstore: manifest line 1: parsing \"1.5\": invalid syntax"},
      {kHash + " 9223372036854775808 a b",
       "fontstore: manifest line 1: parsing \"9223372036854775808\": value out of range"},
  };
  for (const Case& c : cases) {
    Result<std::vector<Entry>> r = ParseManifest(c.text);
    EXPECT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.err.Message(), c.want);
  }
  // The magnitude refused above as positive is valid with a minus sign, since int64_t reaches one
  // further below zero.
  EXPECT_EQ(ParseManifest(kHash + " -9223372036854775808 a b").value.at(0).Size, INT64_MIN);
}

TEST(EmbeddedManifest, ListsTheEmbeddedFontsWithTheirSizes) {
  const std::vector<Entry>& entries = EmbeddedManifest();
  ASSERT_EQ(entries.size(), 4u);
  // This order must match the manifest's lines, because entries and fonts are paired by index.
  const EmbeddedFont order[] = {
      EmbeddedFont::LiberationSansRegular, EmbeddedFont::LiberationSansBold,
      EmbeddedFont::BarlowCondensedExtraBoldItalic, EmbeddedFont::AntonRegular};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i].Size, static_cast<int64_t>(FontBytes(order[i]).size()))
        << entries[i].Store;
  }
  // Repeated calls return the same vector, not a new copy.
  EXPECT_EQ(&EmbeddedManifest(), &entries);
}

}  // namespace
}  // namespace kestrel::skin
