#include "ui/skin/brush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ui/skin/embedded_fonts.h"

namespace kestrel::skin {
namespace {

using painter::ImageBuffer;
using painter::Rgba;

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

Brush brushAt(double scale) {
  return Brush(scale, Embedded(EmbeddedFont::AntonRegular));
}

ImageBuffer filled(int w, int h, Rgba c) {
  ImageBuffer img(w, h);
  img.fill(c);
  return img;
}

TEST(BrushShade, EvaluatesPixelCentresOverTheDeviceRectangleOnly) {
  // Scale 2: the logical rectangle (1.2, 0.75, 1.5, 1) covers device columns
  // 2..5 and rows 1..3. Strength is the logical x of the pixel centre, so a
  // pixel's red tells where it was evaluated.
  Brush brush = brushAt(2);
  ImageBuffer img = filled(8, 6, kBlack);
  brush.Shade(
      img.view(), kWhite, [](double px, double) { return px / 4; }, 1.2, 0.75, 1.5, 1);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
      const int want = inside ? static_cast<int>(((x + 0.5) / 2 / 4 * 256 + 0.5)) * 255 / 256 : 0;
      EXPECT_NEAR(img.view().at(x, y).r, want, 1) << x << ", " << y;
    }
  }
  // Reversed corners give the same rectangle; a zero or negative strength
  // leaves pixels as they are.
  ImageBuffer again = filled(8, 6, kBlack);
  brush.Shade(
      again.view(), kWhite, [](double px, double) { return px / 4; }, 2.7, 1.75, -1.5, -1);
  EXPECT_EQ(again.bytes(), img.bytes());
  brush.Shade(
      again.view(), kWhite, [](double, double) { return -1.0; }, 0, 0, 4, 3);
  EXPECT_EQ(again.bytes(), img.bytes());
}

TEST(BrushShade, ClipsToASurfaceWithItsOwnOrigin) {
  // A 4 × 4 surface at device (10, 10): shading logical (0, 0, 12, 12) at
  // scale 1 reaches only its top left 2 × 2 pixels.
  Brush brush = brushAt(1);
  ImageBuffer img = filled(4, 4, kBlack);
  int calls = 0;
  brush.Shade(
      Surface(img.view(), 10, 10), kWhite,
      [&](double px, double py) {
        ++calls;
        EXPECT_GE(px, 10.5);
        EXPECT_GE(py, 10.5);
        return 1.0;
      },
      0, 0, 12, 12);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(img.view().at(1, 1), kWhite);
  EXPECT_EQ(img.view().at(2, 1), kBlack);
}

TEST(BrushSprite, ResizesOnceAndPlacesAtRoundedPixels) {
  Brush brush = brushAt(1.5);
  ImageBuffer picture = filled(6, 6, Rgba{0, 200, 0, 255});
  ImageBuffer img = filled(10, 10, kBlack);
  // 2 × 2 logical at (1, 1): round(3) pixels square at round(1.5) = 2.
  brush.Sprite(img.view(), picture, 1, 1, 2, 2);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 2 && y < 5;
      EXPECT_EQ(img.view().at(x, y), inside ? (Rgba{0, 200, 0, 255}) : kBlack) << x << ", " << y;
    }
  }
  // The resize cache is keyed by the picture: another size gets the first copy.
  const ImageBuffer& first = brush.Resized(picture, 99, 99);
  EXPECT_EQ(first.width(), 3);
  EXPECT_EQ(&brush.Resized(picture, 3, 3), &first);
}

TEST(BrushSprite, ASizeThatRoundsToNothingStillDrawsOnePixel) {
  Brush brush = brushAt(1);
  ImageBuffer picture = filled(4, 4, kWhite);
  ImageBuffer img = filled(3, 3, kBlack);
  brush.Sprite(img.view(), picture, 1, 1, 0.2, 0.4);
  EXPECT_EQ(brush.Resized(picture, 0, 0).width(), 1);
  EXPECT_EQ(img.view().at(1, 1), kWhite);
  EXPECT_EQ(img.view().at(2, 1), kBlack);
  EXPECT_EQ(img.view().at(1, 2), kBlack);
}

TEST(BrushSprite, TranslucentPicturesBlendOver) {
  Brush brush = brushAt(1);
  ImageBuffer picture = filled(2, 2, Rgba{0, 0, 0, 0});
  picture.view().pixel(0, 0)[3] = 255;  // one opaque black pixel, the rest clear
  ImageBuffer img = filled(2, 2, Rgba{250, 250, 250, 255});
  brush.Sprite(img.view(), picture, 0, 0, 2, 2);
  EXPECT_LT(img.view().at(0, 0).r, 60);
  EXPECT_GT(img.view().at(1, 1).r, 200);
  EXPECT_EQ(img.view().at(1, 1).a, 255);
}

struct Look {
  double level;
  std::string name;
  friend bool operator==(const Look&, const Look&) = default;
};

TEST(BrushPart, RepaintsOnlyWhenTheShownValueChanges) {
  Brush brush = brushAt(2);
  ImageBuffer plate = filled(20, 20, Rgba{10, 20, 30, 255});
  plate.view().pixel(5, 5)[0] = 99;  // a mark of the plate inside the part
  int paints = 0;
  Surface painted;
  auto paint = [&](const Surface& s) {
    ++paints;
    painted = s;
    // Draws everywhere; only the part's rectangle may keep it.
    Brush(2, brush.font())
        .Shade(
            s, kWhite, [](double, double) { return 1.0; }, 0, 0, 100, 100);
    s.pixel(s.x, s.y)[1] = 7;
  };
  auto frame = [&](const auto& shown) {
    ImageBuffer img = filled(20, 20, kBlack);
    brush.Part(img.view(), plate.view(), 3, shown, paint, 2.25, 2.25, 2, 1.5);
    return img;
  };

  ImageBuffer a = frame(Look{0.5, "x"});
  EXPECT_EQ(paints, 1);
  // Device rectangle floor(4.5), floor(4.5) to ceil(8.5), ceil(7.5): 4..8 × 4..7.
  EXPECT_EQ(painted.rect(), (Rect{4, 4, 9, 8}));
  EXPECT_EQ(a.view().at(4, 4), (Rgba{255, 7, 255, 255}));
  EXPECT_EQ(a.view().at(8, 7), kWhite);
  EXPECT_EQ(a.view().at(3, 4), kBlack);  // outside the part: untouched
  EXPECT_EQ(a.view().at(9, 7), kBlack);

  frame(Look{0.5, "x"});
  EXPECT_EQ(paints, 1) << "same value: the cached image is copied";
  frame(Look{0.5, "y"});
  EXPECT_EQ(paints, 2);
  frame(std::string("y"));
  EXPECT_EQ(paints, 3) << "another type is another value";
  const double nan = std::numeric_limits<double>::quiet_NaN();
  frame(Look{nan, "y"});
  frame(Look{nan, "y"});
  EXPECT_EQ(paints, 5) << "NaN never equals itself";

  // A repaint starts from the plate, not from the last picture.
  auto mark = [&](const Surface& s) { ++paints, painted = s; };
  ImageBuffer img = filled(20, 20, kBlack);
  brush.Part(img.view(), plate.view(), 3, 42, mark, 0, 0, 1, 1);
  EXPECT_EQ(img.view().at(5, 5), (Rgba{99, 20, 30, 255}));
  EXPECT_EQ(img.view().at(4, 4), (Rgba{10, 20, 30, 255}));
  EXPECT_EQ(painted.rect(), (Rect{4, 4, 9, 8})) << "the rectangle is fixed on first use";
}

TEST(BrushPart, ClipsItsRectangleToThePlate) {
  Brush brush = brushAt(1);
  ImageBuffer plate = filled(10, 10, kWhite);
  ImageBuffer img = filled(10, 10, kBlack);
  Surface painted;
  brush.Part(
      img.view(), plate.view(), 1, 0, [&](const Surface& s) { painted = s; }, 8, -3, 6, 5);
  EXPECT_EQ(painted.rect(), (Rect{8, 0, 10, 2}));
  EXPECT_EQ(img.view().at(9, 1), kWhite);
  EXPECT_EQ(img.view().at(9, 2), kBlack);
}

}  // namespace
}  // namespace kestrel::skin
