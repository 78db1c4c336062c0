// The entry box's Liberation Sans: widths at scale 1 and text placed on
// whole pixels at the paint scale.
#include <gtest/gtest.h>

#include "ui/panelkit/liberation_fonts.h"

namespace kestrel::panelkit {
namespace {

// The columns and rows that received ink on a black image.
struct InkBox {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
InkBox inkOf(painter::ImageBuffer& image) {
  InkBox box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.view().at(x, y).r == 0) continue;
      box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
      box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
    }
  }
  return box;
}

TEST(LiberationFonts, WidthsGrowWithTextAndWeight) {
  auto fonts = NewLiberationFonts();
  const double regular = fonts->Width(false, "250.00", 12);
  const double bold = fonts->Width(true, "250.00", 12);
  EXPECT_GT(regular, 20);
  EXPECT_LT(regular, 50);
  EXPECT_GE(bold, regular);
  EXPECT_NEAR(fonts->Width(true, "250.00", 24), 2 * bold, 0.125);  // unhinted: about linear
  EXPECT_EQ(fonts->Width(true, "", 12), 0);
}

TEST(LiberationFonts, TextSitsOnItsBaselineAndAlignsOnX) {
  auto fonts = NewLiberationFonts();
  const painter::Rgba white{255, 255, 255, 255};
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    const double width = fonts->Width(true, "88", 12);
    struct Case {
      TextAlign align;
      double left;  // where the text starts, logical units
    } cases[] = {
        {TextAlign::Left, 40}, {TextAlign::Right, 40 - width}, {TextAlign::Centre, 40 - width / 2}};
    for (const auto& c : cases) {
      painter::ImageBuffer image(static_cast<int>(100 * scale), static_cast<int>(40 * scale));
      image.fill({0, 0, 0, 255});
      fonts->Draw(image.view(), scale, white, true, 12, "88", 40, 30, c.align);
      InkBox ink = inkOf(image);
      ASSERT_GE(ink.x1, 0) << "nothing drawn";
      EXPECT_NEAR(ink.x0, c.left * scale, 2 * scale);
      EXPECT_LE(ink.y1, 30 * scale);                         // digits stand on the baseline
      EXPECT_NEAR(ink.y0, (30 - 8.6) * scale, 1.5 * scale);  // about the digits' height above it
    }
  }
}

}  // namespace
}  // namespace kestrel::panelkit
