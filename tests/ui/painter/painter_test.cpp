#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "ui/painter/blender.h"
#include "ui/painter/context.h"

namespace kestrel::painter {
namespace {

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

// An opaque black canvas with a guard band of sentinel bytes on every side
// (and in the row padding), so a write outside the image shows.
struct Canvas {
  static constexpr int kGuard = 3;
  static constexpr uint8_t kSentinel = 0xA5;
  int width, height, stride;
  std::vector<uint8_t> bytes;

  Canvas(int w, int h) : width(w), height(h), stride((w + 2 * kGuard) * 4 + 8) {
    bytes.assign(static_cast<size_t>(stride) * (h + 2 * kGuard), kSentinel);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint8_t* p = image().pixel(x, y);
        p[0] = p[1] = p[2] = 0;
        p[3] = 255;
      }
    }
  }
  Image image() {
    return Image(bytes.data() + kGuard * stride + kGuard * 4, width, height, stride);
  }
  // White painted over black: the red byte is the coverage.
  int coverage(int x, int y) { return image().pixel(x, y)[0]; }
  bool guardIntact() {
    std::vector<uint8_t> inside(bytes.size(), 0);
    for (int y = 0; y < height; ++y) {
      size_t row = static_cast<size_t>(y + kGuard) * stride + kGuard * 4;
      std::fill(inside.begin() + row, inside.begin() + row + width * 4, 1);
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (!inside[i] && bytes[i] != kSentinel) return false;
    }
    return true;
  }
  std::vector<uint8_t> pixels() {
    std::vector<uint8_t> out;
    for (int y = 0; y < height; ++y) {
      out.insert(out.end(), image().row(y), image().row(y) + width * 4);
    }
    return out;
  }
};

std::unique_ptr<Context> whiteContext(Canvas& canvas) {
  auto ctx = NewContextForImageWithOptions(canvas.image(), {});
  ctx->SetColor(kWhite);
  return ctx;
}

// Area of the overlap of pixel (px, py) with the axis-aligned rectangle.
double overlap(int px, int py, double x0, double y0, double x1, double y1) {
  double w = std::max(0.0, std::min<double>(px + 1, x1) - std::max<double>(px, x0));
  double h = std::max(0.0, std::min<double>(py + 1, y1) - std::max<double>(py, y0));
  return w * h;
}

// Shoelace area of the polygon the path describes (one closed polygon).
double polygonArea(const Path& path) {
  double twice = 0;
  const auto& v = path.vertices();
  size_t n = v.size() - 1;  // the last vertex is the close
  for (size_t i = 0; i < n; ++i) {
    const auto& a = v[i];
    const auto& b = v[(i + 1) % n];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::abs(twice) / 2;
}

struct RectCase {
  const char* name;
  double x, y, w, h;
};

// Every pixel's coverage is its exact covered area in 1/256 (255 for a full
// pixel): exact where the area is a multiple of 1/256, within one step
// otherwise. Corners on 1/256 sub-pixel positions keep the area exact.
TEST(PainterFill, RectangleCoverageIsTheCoveredArea) {
  const RectCase cases[] = {
      {"integer corners", 2, 3, 5, 4},
      {"half-pixel sides 10.5 to 20.5", 10.5, 1, 10, 3},
      {"quarter-pixel sides", 1.25, 2.75, 3.5, 0.5},
      {"inside one pixel", 3.125, 3.25, 0.375, 0.5},
      {"thin vertical sliver", 7.5, 0.5, 0.0625, 6},
      {"odd sub-pixel corners", 0.3, 0.7, 9.9, 5.1},
      {"negative size is the same rectangle", 9, 8, -6.5, -4.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(24, 10);
    whiteContext(canvas)->FillRectangle(c.x, c.y, c.w, c.h);
    double x0 = std::min(c.x, c.x + c.w), x1 = std::max(c.x, c.x + c.w);
    double y0 = std::min(c.y, c.y + c.h), y1 = std::max(c.y, c.y + c.h);
    for (int y = 0; y < canvas.height; ++y) {
      for (int x = 0; x < canvas.width; ++x) {
        double expected = std::min(255.0, overlap(x, y, x0, y0, x1, y1) * 256);
        ASSERT_LT(std::abs(canvas.coverage(x, y) - expected), 1.0) << "pixel " << x << "," << y;
      }
    }
    EXPECT_TRUE(canvas.guardIntact());
  }
}

TEST(PainterFill, HalfPixelRectangleColumns) {
  Canvas canvas(24, 4);
  whiteContext(canvas)->FillRectangle(10.5, 0, 10, 4);
  EXPECT_EQ(canvas.coverage(9, 1), 0);
  EXPECT_EQ(canvas.coverage(10, 1), 128);
  for (int x = 11; x <= 19; ++x) EXPECT_EQ(canvas.coverage(x, 1), 255) << x;
  EXPECT_EQ(canvas.coverage(20, 1), 128);
  EXPECT_EQ(canvas.coverage(21, 1), 0);
}

// A diagonal edge through pixel corners halves the pixels it crosses.
TEST(PainterFill, DiagonalEdgeHalvesThePixelsItCrosses) {
  Canvas canvas(10, 10);
  auto ctx = whiteContext(canvas);
  ctx->ResetPath();
  ctx->MoveTo(0, 0);
  ctx->LineTo(8, 0);
  ctx->LineTo(0, 8);
  ctx->ClosePolygon();
  ctx->FillPath();
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      int expected = x + y < 7 ? 255 : x + y == 7 ? 128 : 0;
      ASSERT_EQ(canvas.coverage(x, y), expected) << x << "," << y;
    }
  }
}

// Two squares in one path overlapping in the middle: the same direction
// keeps the overlap filled (non-zero, not even-odd); opposite directions
// cancel it.
TEST(PainterFill, NonZeroWinding) {
  struct Case {
    const char* name;
    bool reverseSecond;
    int overlapCoverage;
  } cases[] = {{"same direction", false, 255}, {"opposite direction", true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(12, 12);
    auto ctx = whiteContext(canvas);
    ctx->ResetPath();
    ctx->MoveTo(1, 1);
    ctx->LineTo(7, 1);
    ctx->LineTo(7, 7);
    ctx->LineTo(1, 7);
    ctx->ClosePolygon();
    if (c.reverseSecond) {
      ctx->MoveTo(4, 4);
      ctx->LineTo(4, 10);
      ctx->LineTo(10, 10);
      ctx->LineTo(10, 4);
    } else {
      ctx->MoveTo(4, 4);
      ctx->LineTo(10, 4);
      ctx->LineTo(10, 10);
      ctx->LineTo(4, 10);
    }
    ctx->FillPath();  // the open polygon closes itself
    EXPECT_EQ(canvas.coverage(5, 5), c.overlapCoverage);
    EXPECT_EQ(canvas.coverage(2, 2), 255);
    EXPECT_EQ(canvas.coverage(8, 8), 255);
    EXPECT_EQ(canvas.coverage(8, 2), 0);
  }
}

TEST(PainterRoundedRectangle, FourPointsPerCornerAtRadiusFour) {
  Path path;
  path.AddRoundedRectangle(0, 0, 40, 20, 4);
  const auto& v = path.vertices();
  ASSERT_EQ(v.size(), 17u);  // 4 arcs of 4 points, then the close
  EXPECT_EQ(v[0].command, Path::Command::MoveTo);
  EXPECT_DOUBLE_EQ(v[0].x, 0);  // angle π of the top-left arc
  EXPECT_DOUBLE_EQ(v[0].y, 4);
  EXPECT_NEAR(v[3].x, 4, 1e-12);  // its end at 3π/2
  EXPECT_NEAR(v[3].y, 0, 1e-12);
  EXPECT_EQ(v[16].command, Path::Command::Close);
  for (size_t i = 1; i < 16; ++i) EXPECT_EQ(v[i].command, Path::Command::LineTo);
}

// Opposite corners run their arcs from the same angles, so a half turn maps
// the outline onto itself; mirrored corners meet the arc's shorter last
// chord at the other end, so they agree only to the chord's 1/8-pixel
// tolerance.
TEST(PainterRoundedRectangle, CornersAreSymmetric) {
  Canvas canvas(40, 30);
  whiteContext(canvas)->FillRoundedRectangle(5, 4, 30, 22, 7.5);
  double total = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      int c = canvas.coverage(x, y);
      // The box is centred on (20, 15): pixel x mirrors to 39 − x, y to 29 − y.
      EXPECT_NEAR(c, canvas.coverage(39 - x, 29 - y), 1) << x << "," << y;
      EXPECT_NEAR(c, canvas.coverage(39 - x, y), 32) << x << "," << y;
      EXPECT_NEAR(c, canvas.coverage(x, 29 - y), 32) << x << "," << y;
      total += c / 255.0;
    }
  }
  // The covered area is the outline's (chords inside the circle), which is
  // within 1/8 pixel of the true rounded box along the arcs.
  Path outline;
  outline.AddRoundedRectangle(5, 4, 35, 26, 7.5);
  EXPECT_NEAR(total, polygonArea(outline), 0.25);
  EXPECT_NEAR(total, 30 * 22 - (4 - M_PI) * 7.5 * 7.5, 2 * M_PI * 7.5 / 8);
  EXPECT_EQ(canvas.coverage(5, 4), 0);     // the corner pixel is cut away
  EXPECT_EQ(canvas.coverage(20, 4), 255);  // the straight sides are full
  EXPECT_EQ(canvas.coverage(5, 15), 255);
}

TEST(PainterRoundedRectangle, RadiusBeyondHalfTheHeightGivesAStadium) {
  Canvas stadium(40, 16), reference(40, 16);
  whiteContext(stadium)->FillRoundedRectangle(2, 2, 30, 10, 50);
  whiteContext(reference)->FillRoundedRectangle(2, 2, 30, 10, 5);
  EXPECT_EQ(stadium.pixels(), reference.pixels());
  double total = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 40; ++x) total += stadium.coverage(x, y) / 255.0;
  }
  Path outline;
  outline.AddRoundedRectangle(2, 2, 32, 12, 5);
  EXPECT_NEAR(total, polygonArea(outline), 0.25);
  EXPECT_NEAR(total, 20 * 10 + M_PI * 5 * 5, 2 * M_PI * 5 / 8);  // a box and two half discs
  EXPECT_LT(stadium.coverage(2, 2), 10);
}

TEST(PainterRoundedRectangle, RadiusNotAboveZeroGivesSquareCorners) {
  for (double r : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(r);
    Canvas rounded(12, 12), square(12, 12);
    whiteContext(rounded)->FillRoundedRectangle(1.5, 2, 8, 6.25, r);
    whiteContext(square)->FillRectangle(1.5, 2, 8, 6.25);
    EXPECT_EQ(rounded.pixels(), square.pixels());
  }
}

// Shapes partly or wholly outside are cut at the image's edges: inside
// pixels are as if the image went on, nothing is written outside it.
TEST(PainterClipping, FillsAreCutAtTheImageEdges) {
  const double big = 1e30;
  struct Case {
    const char* name;
    double x, y, w, h;
    double ex0, ey0, ex1, ey1;  // the visible part
  } cases[] = {
      {"over the top left corner", -5, -5, 9.5, 8, 0, 0, 4.5, 3},
      {"over the bottom right corner", 6.25, 5, 20, 20, 6.25, 5, 10, 8},
      {"wider than the image", -40, 2.5, 100, 3, 0, 2.5, 10, 5.5},
      {"left of the image", -30, 1, 20, 5, 0, 0, 0, 0},
      {"right of the image", 12, 1, 20, 5, 0, 0, 0, 0},
      {"above the image", 1, -9, 5, 4, 0, 0, 0, 0},
      {"below the image", 1, 9, 5, 4, 0, 0, 0, 0},
      {"astronomically large", -big, -big, 2 * big, 2 * big, 0, 0, 10, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(10, 8);
    whiteContext(canvas)->FillRectangle(c.x, c.y, c.w, c.h);
    for (int y = 0; y < canvas.height; ++y) {
      for (int x = 0; x < canvas.width; ++x) {
        double expected = std::min(255.0, overlap(x, y, c.ex0, c.ey0, c.ex1, c.ey1) * 256);
        ASSERT_LT(std::abs(canvas.coverage(x, y) - expected), 1.0) << x << "," << y;
      }
    }
    EXPECT_TRUE(canvas.guardIntact());
  }
}

TEST(PainterClipping, SlantedEdgeCrossingTheSidesKeepsItsCover) {
  // A triangle whose slanted edge leaves through the right side and comes
  // back: the rows inside still see the cover of the part cut away.
  Canvas canvas(10, 10), wide(40, 10);
  for (Canvas* c : {&canvas, &wide}) {
    auto ctx = whiteContext(*c);
    ctx->ResetPath();
    ctx->MoveTo(2, -3);
    ctx->LineTo(30, 5);
    ctx->LineTo(2, 13);
    ctx->FillPath();
  }
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      ASSERT_NEAR(canvas.coverage(x, y), wide.coverage(x, y), 1) << x << "," << y;
    }
  }
  EXPECT_TRUE(canvas.guardIntact());
}

// An edge wider than 16384 pixels is walked in halves; the area it leaves
// is the same.
TEST(PainterFill, VeryWideEdgesKeepTheirArea) {
  Canvas canvas(20000, 4);
  auto ctx = whiteContext(canvas);
  ctx->ResetPath();
  ctx->MoveTo(0, 0);
  ctx->LineTo(20000, 4);
  ctx->LineTo(0, 4);
  ctx->FillPath();
  double total = 0;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 20000; ++x) {
      int c = canvas.coverage(x, y);
      total += c == 255 ? 1 : c / 256.0;  // coverage is the area in 1/256
    }
  }
  // About 20 000 partial pixels, each within 1/256 of its area.
  EXPECT_NEAR(total, 20000 * 4 / 2.0, 20000 / 256.0) << total;
  EXPECT_EQ(canvas.coverage(10, 3), 255);
  EXPECT_EQ(canvas.coverage(19990, 0), 0);
  EXPECT_TRUE(canvas.guardIntact());
}

TEST(PainterDegenerate, NothingIsDrawnAndNothingBreaks) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double x, y, w, h, r;
  } cases[] = {
      {"zero width", 3, 3, 0, 4, 0},
      {"zero height", 3, 3, 4, 0, 2},
      {"zero size", 3, 3, 0, 0, 1},
      {"NaN corner", nan, 3, 4, 4, 1},
      {"NaN size", 3, 3, 4, nan, 1},
      {"infinite width", 3, 3, inf, 4, 1},
      {"minus infinity", -inf, -inf, 4, 4, 0},
      {"infinite radius", 3, 3, 4, 4, inf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(10, 10);
    auto before = canvas.pixels();
    auto ctx = whiteContext(canvas);
    ctx->FillRectangle(c.x, c.y, c.w, c.h);
    ctx->FillRoundedRectangle(c.x, c.y, c.w, c.h, c.r);
    if (std::isinf(c.r)) {
      // A radius of infinity is limited to the box like any other.
      EXPECT_GT(canvas.coverage(5, 5), 0);
    } else {
      EXPECT_EQ(canvas.pixels(), before);
    }
    EXPECT_TRUE(canvas.guardIntact());
  }
}

TEST(PainterDegenerate, ImagesThatCannotBeDrawnInto) {
  uint8_t bytes[64] = {};
  EXPECT_TRUE(Image(nullptr, 4, 4, 16).empty());
  EXPECT_TRUE(Image(bytes, 0, 4, 16).empty());
  EXPECT_TRUE(Image(bytes, 4, -1, 16).empty());
  EXPECT_TRUE(Image(bytes, 4, 4, 15).empty());  // rows would overlap
  EXPECT_FALSE(Image(bytes, 4, 4, 16).empty());
  EXPECT_EQ(NewContextForImageWithOptions(Image(), {}), nullptr);
  ImageBuffer none(0, 3);
  EXPECT_TRUE(none.view().empty());
}

TEST(PainterContext, StartsWithOpaqueBlackAndLineWidthOne) {
  ImageBuffer buffer(4, 4);
  auto ctx = NewContextForImageWithOptions(buffer.view(), {});
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->fillColor(), kBlack);
  EXPECT_EQ(ctx->lineColor(), kBlack);
  EXPECT_EQ(ctx->lineWidth(), 1);
  EXPECT_EQ(ctx->width(), 4);
  ctx->FillRectangle(0, 0, 4, 4);
  EXPECT_EQ(buffer.view().at(3, 3), kBlack);
}

TEST(PainterBlend, PlainBlenderTable) {
  struct Case {
    const char* name;
    Rgba dst, colour;
    unsigned coverage;
    Rgba expected;
  } cases[] = {
      {"opaque at full coverage writes the colour",
       {9, 8, 7, 255},
       {50, 50, 54, 255},
       255,
       {50, 50, 54, 255}},
      {"white at 128 over black", {0, 0, 0, 255}, {255, 255, 255, 255}, 128, {128, 128, 128, 255}},
      {"black at 128 over white", {255, 255, 255, 255}, {0, 0, 0, 255}, 128, {127, 127, 127, 255}},
      {"zero coverage changes nothing", {1, 2, 3, 255}, {255, 0, 0, 255}, 0, {1, 2, 3, 255}},
      {"accent at 115 over body", {50, 50, 54, 255}, {242, 169, 59, 255}, 115, {137, 104, 56, 255}},
      {"half-transparent colour at full coverage",
       {0, 0, 0, 255},
       {255, 0, 0, 128},
       255,
       {128, 0, 0, 255}},
      {"white at 128 over transparent",
       {0, 0, 0, 0},
       {255, 255, 255, 255},
       128,
       {255, 255, 255, 128}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t p[4] = {c.dst.r, c.dst.g, c.dst.b, c.dst.a};
    BlendPlain(p, c.colour, c.coverage);
    EXPECT_EQ((Rgba{p[0], p[1], p[2], p[3]}), c.expected);
    uint8_t q[4] = {c.dst.r, c.dst.g, c.dst.b, c.dst.a};
    BlendPrecise(q, c.colour, c.coverage);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], p[i], 1) << i;
  }
}

}  // namespace
}  // namespace kestrel::painter
