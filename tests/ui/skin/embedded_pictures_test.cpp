// The panel's pictures survive embedding and decode to the sizes the panel
// draws them from.
#include <gtest/gtest.h>

#include <string>

#include "skintest/pictures.h"
#include "ui/skin/picture.h"

namespace kestrel::skin {
namespace {

TEST(EmbeddedPictures, DecodeToThePanelsSizes) {
  struct Case {
    const char* name;
    int width, height;
    bool opaque;
  } cases[] = {
      {"steel.png", 1609, 977, true},         {"assets/gain.png", 468, 475, false},
      {"assets/blue.png", 385, 406, false},   {"assets/sage.png", 384, 406, false},
      {"assets/off.png", 316, 329, false},    {"assets/on.png", 316, 329, false},
      {"assets/button.png", 384, 395, false},
  };
  ASSERT_EQ(skintest::pictures::Files().size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const painter::ImageBuffer& img = Decoded(skintest::pictures::Find(c.name));
    ASSERT_EQ(img.width(), c.width);
    ASSERT_EQ(img.height(), c.height);
    // Sprites are round or rounded: their corners are clear, their middles opaque.
    const painter::Image view = painter::ReadView(img);
    EXPECT_EQ(view.at(0, 0).a, c.opaque ? 255 : 0);
    EXPECT_EQ(view.at(c.width / 2, c.height / 2).a, 255);
  }
  EXPECT_TRUE(skintest::pictures::Find("assets/missing.png").empty());
}

}  // namespace
}  // namespace kestrel::skin
