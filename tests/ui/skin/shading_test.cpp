#include "ui/skin/shading.h"

#include <gtest/gtest.h>

namespace kestrel::skin {
namespace {

TEST(RoundedBox, DistanceInsideOnTheEdgeAndOutside) {
  struct Case {
    double x, y, want;
  } cases[] = {
      {0, 0, -5},           // centre: half the smaller side inside
      {12, 0, 2},           // beside the right edge
      {10, 0, 0},           // on the right edge
      {0, -7, 2},           // above the top edge
      {10, 5, 0.828427},    // on the corner: sqrt(2)·2 − 2
      {9.5, 4.5, 0.12132},  // inside the box, outside the rounded corner
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(RoundedBox(c.x, c.y, 10, 5, 2), c.want, 1e-5) << c.x << ", " << c.y;
  }
}

TEST(Blend, MixesColourInStepsOf256AndKeepsAlpha) {
  struct Case {
    double strength;
    uint8_t want;
  } cases[] = {{0.5, 128}, {1, 255}, {2, 255}, {0, 0}, {-1, 0}, {0.25, 64}, {1.0 / 512, 1}};
  for (const Case& c : cases) {
    uint8_t px[4] = {0, 0, 0, 77};
    Blend(px, {255, 255, 255, 0}, c.strength);
    EXPECT_EQ(px[0], c.want) << c.strength;
    EXPECT_EQ(px[1], c.want);
    EXPECT_EQ(px[2], c.want);
    EXPECT_EQ(px[3], 77) << "alpha stays";
  }
  uint8_t px[4] = {200, 100, 0, 255};
  Blend(px, {0, 100, 200, 255}, 0.5);  // c = 128: the rounded mean
  EXPECT_EQ(px[0], 100);
  EXPECT_EQ(px[1], 100);
  EXPECT_EQ(px[2], 100);
}

}  // namespace
}  // namespace kestrel::skin
