/*
 * Checks decoding of PNG bytes into premultiplied RGBA images. The encode helper makes small PNGs
 * in memory, Picture decodes them or throws, and Decoded hands out one shared image even when
 * several threads ask first.
 */
#include "ui/skin/picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace kestrel::skin {
namespace {

// A PNG of straight-alpha RGBA pixels (or RGB ones), made with libpng.
std::vector<unsigned char> encode(int w, int h, const std::vector<uint8_t>& rgba,
                                  png_uint_32 format = PNG_FORMAT_RGBA) {
  png_image image{};
  // libpng refuses the image structure unless its version is set; the other fields rely on the
  // zero initialisation.
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = format;
  png_alloc_size_t size = 0;
  // With no buffer this call only reports the size needed. The second call writes the data and
  // updates the size, to which the vector is then trimmed.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
  std::vector<unsigned char> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
  out.resize(size);
  return out;
}

TEST(Picture, DecodesToPremultipliedRgba) {
  const std::vector<unsigned char> png = encode(2, 1, {200, 100, 50, 255, 200, 100, 50, 128});
  painter::ImageBuffer img = Picture(png);
  ASSERT_EQ(img.width(), 2);
  ASSERT_EQ(img.height(), 1);
  EXPECT_EQ(img.view().at(0, 0), (painter::Rgba{200, 100, 50, 255}));
  // Colours are scaled by alpha: 200 · 128 / 255 is about 100.4, stored as 100.
  EXPECT_EQ(img.view().at(1, 0), (painter::Rgba{100, 50, 25, 128}));
}

// A picture without an alpha channel decodes opaque with its colours as stored.
TEST(Picture, DecodesAnRgbPictureOpaque) {
  // RGB takes three bytes a pixel, so these six bytes make two pixels, the second being 0, 7, 255.
  const std::vector<unsigned char> png = encode(2, 1, {200, 100, 50, 0, 7, 255}, PNG_FORMAT_RGB);
  painter::ImageBuffer img = Picture(png);
  EXPECT_EQ(img.view().at(0, 0), (painter::Rgba{200, 100, 50, 255}));
  EXPECT_EQ(img.view().at(1, 0), (painter::Rgba{0, 7, 255, 255}));
}

TEST(Picture, BrokenDataThrows) {
  std::vector<unsigned char> png = encode(2, 2, std::vector<uint8_t>(16, 9));
  // Twenty bytes keep the PNG signature but cut the header chunk short, so this fails later than
  // the plain text below, which has no signature.
  EXPECT_THROW(Picture(std::span(png).first(20)), std::runtime_error);
  EXPECT_THROW(Picture({}), std::runtime_error);
  const unsigned char text[] = "not a picture at all";
  EXPECT_THROW(Picture(text), std::runtime_error);
}

TEST(Decoded, ConcurrentFirstUsesShareOneDecodedImage) {
  static const std::vector<unsigned char> png = encode(3, 3, std::vector<uint8_t>(36, 255));
  const painter::ImageBuffer* seen[8] = {};
  std::vector<std::thread> threads;
  // Each thread writes its own array slot, and the slots are read only after every join, so the
  // test itself has no data race.
  for (auto& s : seen) threads.emplace_back([&s] { s = &Decoded(png); });
  for (auto& t : threads) t.join();
  for (auto* s : seen) EXPECT_EQ(s, seen[0]);
  EXPECT_EQ(seen[0]->width(), 3);
  EXPECT_EQ(&Decoded(png), seen[0]);
}

}  // namespace
}  // namespace kestrel::skin
