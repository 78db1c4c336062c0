#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ui/skin/brush.h"
#include "ui/skin/embedded_fonts.h"
#include "ui/skin/font.h"

namespace kestrel::skin {
namespace {

using painter::ImageBuffer;
using painter::Rgba;

// The bounding box of pixels whose red differs from the background's.
struct Ink {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  int count = 0;
};

Ink inkOf(ImageBuffer& img) {
  Ink ink;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      if (img.view().at(x, y).r == 0) continue;
      ink.x0 = std::min(ink.x0, x);
      ink.y0 = std::min(ink.y0, y);
      ink.x1 = std::max(ink.x1, x + 1);
      ink.y1 = std::max(ink.y1, y + 1);
      ++ink.count;
    }
  }
  return ink;
}

TEST(Face, KernedPairsMeasureNarrowerThanTheirGlyphs) {
  // Anton and Barlow Condensed keep their kerning in GPOS only; Liberation
  // Sans has it too. A face without kerning would measure the plain sum.
  struct Case {
    EmbeddedFont font;
    const char* pair;
  } cases[] = {
      {EmbeddedFont::AntonRegular, "AV"},
      {EmbeddedFont::AntonRegular, "To"},
      {EmbeddedFont::BarlowCondensedExtraBoldItalic, "AV"},
      {EmbeddedFont::BarlowCondensedExtraBoldItalic, "LT"},
      {EmbeddedFont::LiberationSansRegular, "AV"},
  };
  for (const Case& c : cases) {
    Face face(Embedded(c.font), 40);
    const std::string pair = c.pair;
    const int64_t apart = face.Advance(pair.substr(0, 1)) + face.Advance(pair.substr(1));
    EXPECT_LT(face.Advance(pair), apart - 16) << pair << " in font " << static_cast<int>(c.font);
  }
  // Unkerned pairs measure the sum exactly; sizes scale the advance.
  Face face(Embedded(EmbeddedFont::AntonRegular), 40);
  EXPECT_EQ(face.Advance("HH"), 2 * face.Advance("H"));
  EXPECT_EQ(face.Advance(""), 0);
  Face twice(Embedded(EmbeddedFont::AntonRegular), 80);
  EXPECT_NEAR(twice.Advance("Crestline"), 2 * face.Advance("Crestline"), 64);
}

TEST(EmbeddedFonts, ParseOnceWithTheirCapitalRatios) {
  const Font* seen[6] = {};
  std::vector<std::thread> threads;
  for (auto& s : seen) threads.emplace_back([&s] { s = &Embedded(EmbeddedFont::AntonRegular); });
  for (auto& t : threads) t.join();
  for (auto* s : seen) EXPECT_EQ(s, seen[0]);
  EXPECT_DOUBLE_EQ(Embedded(EmbeddedFont::AntonRegular).capitals(), 0.86);
  EXPECT_DOUBLE_EQ(Embedded(EmbeddedFont::BarlowCondensedExtraBoldItalic).capitals(), 0.7);
  EXPECT_NEAR(Embedded(EmbeddedFont::AntonRegular).capHeightRatio(), 1760.0 / 2048, 1e-9);
  EXPECT_NEAR(Embedded(EmbeddedFont::BarlowCondensedExtraBoldItalic).capHeightRatio(), 0.7, 1e-9);
  EXPECT_NEAR(Embedded(EmbeddedFont::LiberationSansBold).capitals(), 0.69, 0.02);
}

TEST(Font, RefusesWhatIsNotAFont) {
  const unsigned char junk[64] = {0, 1, 0, 0};
  EXPECT_THROW(ParseFont(junk, 0.7), std::runtime_error);
  EXPECT_THROW(ParseFont({}, 0.7), std::runtime_error);
  EXPECT_THROW(Face(Font(), 12), std::runtime_error);
}

TEST(BrushText, CentresCapitalsOnThePointAtEveryScale) {
  for (double scale : {1.0, 2.0}) {
    Brush brush(scale, Embedded(EmbeddedFont::AntonRegular));
    ImageBuffer img(static_cast<int>(200 * scale), static_cast<int>(60 * scale));
    img.fill({0, 0, 0, 255});
    brush.Text(img.view(), {255, 255, 255, 255}, "HIH", 100, 30, 20);
    const Ink ink = inkOf(img);
    ASSERT_GT(ink.count, 0) << scale;
    // Straight capitals: the ink box is centred on the point within a pixel,
    // and as tall as the capitals.
    EXPECT_NEAR((ink.x0 + ink.x1) / 2.0, 100 * scale, 1.0) << scale;
    EXPECT_NEAR((ink.y0 + ink.y1) / 2.0, 30 * scale, 1.0) << scale;
    EXPECT_NEAR(ink.y1 - ink.y0, 0.86 * 20 * scale, 1.5) << scale;
    // Opaque ink reaches full strength inside the strokes; alpha stays opaque.
    bool full = false;
    for (int y = ink.y0; y < ink.y1; ++y) {
      for (int x = ink.x0; x < ink.x1; ++x) {
        full |= img.view().at(x, y).r == 255;
        ASSERT_EQ(img.view().at(x, y).a, 255);
      }
    }
    EXPECT_TRUE(full);
  }
}

TEST(BrushText, EmptyTextDrawsNothingAndTextClipsToThePart) {
  Brush brush(1, Embedded(EmbeddedFont::BarlowCondensedExtraBoldItalic));
  ImageBuffer img(40, 20);
  img.fill({0, 0, 0, 255});
  brush.Text(img.view(), {255, 255, 255, 255}, "", 20, 10, 30);
  EXPECT_EQ(inkOf(img).count, 0);
  // A surface at device (100, 50) takes only the glyphs over it: text
  // centred at device (100, 60) leaves its left half outside.
  brush.Text(Surface(img.view(), 100, 50), {255, 255, 255, 255}, "STAGE", 100, 60, 16);
  const Ink ink = inkOf(img);
  EXPECT_GT(ink.count, 0);
  EXPECT_EQ(ink.x0, 0);
  EXPECT_LT(ink.x1, 30);
}

}  // namespace
}  // namespace kestrel::skin
