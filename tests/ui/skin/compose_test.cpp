#include "ui/skin/compose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ui/skin/brush.h"
#include "ui/skin/embedded_fonts.h"

namespace kestrel::skin {
namespace {

using painter::ImageBuffer;
using painter::Rgba;

// A grey picture one row high with the given levels (opaque).
ImageBuffer row(const std::vector<int>& levels) {
  ImageBuffer img(static_cast<int>(levels.size()), 1);
  for (size_t i = 0; i < levels.size(); ++i) {
    for (int c = 0; c < 3; ++c) img.bytes()[i * 4 + c] = static_cast<uint8_t>(levels[i]);
    img.bytes()[i * 4 + 3] = 255;
  }
  return img;
}

std::vector<int> levels(ImageBuffer& img) {
  std::vector<int> out;
  for (int x = 0; x < img.width(); ++x) out.push_back(img.view().at(x, 0).r);
  return out;
}

double catmullRom(double x) {
  x = std::fabs(x);
  if (x < 1) return 1.5 * x * x * x - 2.5 * x * x + 1;
  if (x < 2) return -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2;
  return 0;
}

// Independent model of an enlarging Catmull-Rom resample of one row, edges
// extended: output pixel i samples the source at (i + 0.5) · n / m − 0.5.
std::vector<double> modelEnlarge(const std::vector<int>& src, int m) {
  const int n = static_cast<int>(src.size());
  std::vector<double> out;
  for (int i = 0; i < m; ++i) {
    const double u = (i + 0.5) * n / m - 0.5;
    double v = 0;
    for (int k = static_cast<int>(std::floor(u)) - 1; k <= static_cast<int>(std::floor(u)) + 2;
         ++k) {
      v += catmullRom(u - k) * src[std::clamp(k, 0, n - 1)];
    }
    out.push_back(std::clamp(v, 0.0, 255.0));
  }
  return out;
}

TEST(Resample, EnlargingFollowsTheCatmullRomCubicWithItsOvershoot) {
  const std::vector<int> src = {64, 64, 64, 192, 192, 192};
  ImageBuffer in = row(src);
  ImageBuffer out(24, 1);
  Resample(out.view(), in.view(), Kernel::CatmullRom);
  const std::vector<int> got = levels(out);
  const std::vector<double> want = modelEnlarge(src, 24);
  for (int i = 0; i < 24; ++i) EXPECT_NEAR(got[i], want[i], 1.01) << "pixel " << i;
  // The cubic rings at the step: darker than the dark side, brighter than
  // the bright side (a box, nearest or bilinear filter never does).
  EXPECT_LT(*std::min_element(got.begin(), got.end()), 60);
  EXPECT_GT(*std::max_element(got.begin(), got.end()), 196);
}

TEST(Resample, ShrinkingFiltersInsteadOfPickingPixels) {
  // One-pixel stripes shrunk four times: a widened kernel averages them to
  // mid grey; point sampling would keep black or white. (The end pixels see
  // the extended edge and are left out.)
  std::vector<int> stripes;
  for (int i = 0; i < 64; ++i) stripes.push_back(i % 2 ? 255 : 0);
  ImageBuffer in = row(stripes);
  for (Kernel k : {Kernel::CatmullRom, Kernel::Bilinear}) {
    ImageBuffer out(16, 1);
    Resample(out.view(), in.view(), k);
    const std::vector<int> got = levels(out);
    for (int i = 1; i < 15; ++i) EXPECT_NEAR(got[i], 128, 4) << i;
  }
}

TEST(Resample, ConstantPictureStaysConstantAndAlphaStaysPremultiplied) {
  ImageBuffer in(5, 7);
  in.fill({60, 30, 0, 128});  // premultiplied half-transparent orange
  ImageBuffer out(13, 3);
  Resample(out.view(), in.view(), Kernel::CatmullRom);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 13; ++x) EXPECT_EQ(out.view().at(x, y), (Rgba{60, 30, 0, 128}));
  }
}

TEST(Composite, CopyAndOverClipToTheTargetWithOrigins) {
  ImageBuffer target(4, 4);
  target.fill({0, 0, 0, 255});
  ImageBuffer spot(2, 2);
  spot.fill({255, 255, 255, 255});
  // The target covers device pixels (10..13, 20..23); the spot sits at (13, 23):
  // only its top left pixel lands.
  OverOnto(Surface(target.view(), 10, 20), Surface(spot.view(), 13, 23));
  EXPECT_EQ(target.view().at(3, 3), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(target.view().at(2, 3), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(target.view().at(3, 2), (Rgba{0, 0, 0, 255}));

  // Half coverage over black gives half white; copy replaces, alpha included.
  OverOnto(Surface(target.view(), 10, 20), Surface(spot.view(), 10, 20), 128);
  EXPECT_NEAR(target.view().at(0, 0).r, 128, 1);
  EXPECT_EQ(target.view().at(0, 0).a, 255);
  ImageBuffer clear(1, 1);
  CopyOnto(Surface(target.view(), 10, 20), Surface(clear.view(), 11, 21));
  EXPECT_EQ(target.view().at(1, 1), (Rgba{0, 0, 0, 0}));

  // A translucent premultiplied source over opaque red.
  ImageBuffer red(1, 1);
  red.fill({255, 0, 0, 255});
  ImageBuffer glass(1, 1);
  glass.fill({0, 0, 128, 128});
  OverOnto(red.view(), glass.view());
  EXPECT_NEAR(red.view().at(0, 0).r, 127, 1);
  EXPECT_NEAR(red.view().at(0, 0).b, 128, 1);
  EXPECT_EQ(red.view().at(0, 0).a, 255);
}

TEST(TransformOnto, MapsSourceCoordinatesToDevicePixels) {
  ImageBuffer src(2, 2);
  src.fill({255, 255, 255, 255});
  ImageBuffer target(8, 8);
  target.fill({0, 0, 0, 255});
  // Scaled 2× and moved to device (3, 2), into a target whose origin is (1, 1):
  // device pixels 3..6 × 2..5 are white inside, the rest stays black.
  TransformOnto(Surface(target.view(), 1, 1), src.view(), {2, 0, 3, 0, 2, 2}, Kernel::Bilinear);
  EXPECT_EQ(target.view().at(3, 2).r, 255);  // device (4, 3)
  EXPECT_EQ(target.view().at(4, 3).r, 255);  // device (5, 4)
  EXPECT_EQ(target.view().at(0, 0).r, 0);
  EXPECT_EQ(target.view().at(7, 7).r, 0);
  EXPECT_EQ(target.view().at(7, 3).r, 0);  // device (8, 4), right of the picture
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(target.view().at(x, y).a, 255);
  }
  // Shrunk four times across, stripes become mid grey under both kernels (the
  // kernel widens with the reduction), and an opaque source stays opaque.
  std::vector<int> stripes;
  for (int i = 0; i < 64; ++i) stripes.push_back(i % 2 ? 255 : 0);
  ImageBuffer striped = row(stripes);
  for (Kernel k : {Kernel::CatmullRom, Kernel::Bilinear}) {
    ImageBuffer out(16, 1);
    out.fill({0, 0, 255, 255});
    // Device pixel centres land on source pixel centres, where a kernel that
    // did not widen would pick single stripes.
    TransformOnto(out.view(), striped.view(), {0.25, 0, 0.125, 0, 1, 0}, k);
    for (int x = 1; x < 15; ++x) {
      EXPECT_NEAR(out.view().at(x, 0).r, 128, 6) << x;
      EXPECT_EQ(out.view().at(x, 0).a, 255) << x;
    }
  }

  // A shear leans a column: the top of the picture moves right.
  ImageBuffer bar(2, 8);
  bar.fill({255, 255, 255, 255});
  ImageBuffer lean(12, 8);
  TransformOnto(lean.view(), bar.view(), {1, -1, 8, 0, 1, 0}, Kernel::CatmullRom);
  EXPECT_GT(lean.view().at(8, 0).a, 128);
  EXPECT_EQ(lean.view().at(1, 0).a, 0);
  EXPECT_GT(lean.view().at(1, 7).a, 128);
}

TEST(TransformOnto, FilteredGlyphEdgesStayValidPremultipliedPixels) {
  // Slanted lettering, as a panel title is drawn: the cubic's lobes overshoot
  // at every glyph edge, and a colour above its alpha would wrap or saturate
  // into specks when blended over the plate.
  for (double scale : {1.0, 2.0}) {
    ImageBuffer title(static_cast<int>(440 * scale), static_cast<int>(64 * scale));
    Brush(scale, Embedded(EmbeddedFont::AntonRegular))
        .Text(title.view(), {245, 242, 233, 255}, "Crestline", 220, 32, 47);
    for (Kernel k : {Kernel::CatmullRom, Kernel::Bilinear}) {
      ImageBuffer clear(static_cast<int>(480 * scale), static_cast<int>(70 * scale));
      TransformOnto(clear.view(), title.view(), {1.11, -0.38, 2 * scale + 0.3, 0, 1, 0.2}, k);
      ImageBuffer grey(clear.width(), clear.height());
      grey.fill({128, 128, 128, 255});
      TransformOnto(grey.view(), title.view(), {1.11, -0.38, 2 * scale + 0.3, 0, 1, 0.2}, k);
      int invalid = 0, specks = 0, lettering = 0;
      for (int y = 0; y < clear.height(); ++y) {
        for (int x = 0; x < clear.width(); ++x) {
          const Rgba p = clear.view().at(x, y), q = grey.view().at(x, y);
          invalid += p.r > p.a || p.g > p.a || p.b > p.a;
          // Over grey, the near-white lettering can only lighten, never tint.
          specks += q.r < 127 || q.g < 127 || q.b < 127 || std::abs(q.r - q.b) > 14;
          lettering += p.a == 255;
        }
      }
      EXPECT_EQ(invalid, 0) << scale;
      EXPECT_EQ(specks, 0) << scale;
      EXPECT_GT(lettering, 1000 * scale * scale);
    }
  }
}

}  // namespace
}  // namespace kestrel::skin
