/*
 * Checks the conversion of RGBA pictures into the byte layout an X visual asks for, without a
 * server. Visuals are built by hand from depth, bits per pixel, byte order and channel masks, then
 * run through single channels, whole pixels, rows and scaled frames. The expected bytes are
 * written out by hand, except for the fast path, which is compared with the value Pixel computes.
 * The last tests cover refused arguments and the split of a picture into requests.
 */
#include "ui/native/pixfmt.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/native/x11_window.h"

namespace kestrel::native {
namespace {

// Rows are padded to 32 bits unless a test changes ScanlinePad afterwards, so even a single 16-bit
// pixel takes a 4-byte row.
Visual visual(uint8_t depth, uint8_t bpp, bool msb, uint32_t r, uint32_t g, uint32_t b) {
  Visual v;
  v.Depth = depth;
  v.BitsPerPixel = bpp;
  v.ScanlinePad = 32;
  v.MSBFirst = msb;
  v.Red = r;
  v.Green = g;
  v.Bl = b;
  return v;
}

const Visual kRGB565 = visual(16, 16, false, 0xF800, 0x7E0, 0x1F);
const Visual kDepth24 = visual(24, 32, false, 0xFF0000, 0xFF00, 0xFF);
const Visual kDepth32 = visual(32, 32, false, 0xFF0000, 0xFF00, 0xFF);

// Converts a 1 x 1 picture and returns its whole row, padding included. The source alpha is 0x80,
// a value that would show up in the expected bytes if it were copied.
std::vector<uint8_t> convertOne(const Visual& v, uint8_t r, uint8_t g, uint8_t b) {
  const uint8_t rgba[] = {r, g, b, 0x80};
  std::vector<uint8_t> frame(v.Stride(1));
  const Error err = v.Convert({rgba, 1, 1, 4}, 1, frame, 1, 0, 1);
  EXPECT_TRUE(err.ok()) << err.Message();
  return frame;
}

TEST(Pixfmt, ChannelScalingRoundsToNearest) {
  EXPECT_EQ(Channel(0xF800, 255), 0xF800u);  // 31 << 11
  // (128 * 31 + 127) / 255 = 16 in whole numbers for a 5-bit field.
  EXPECT_EQ(Channel(0xF800, 128), 16u << 11);
  EXPECT_EQ(Channel(0x1F, 0), 0u);
  EXPECT_EQ(Channel(0x7E0, 128), 32u << 5);  // 6 bits: (128 * 63 + 127) / 255 = 32
  EXPECT_EQ(Channel(0, 255), 0u);
  EXPECT_EQ(Channel(0xFF000000, 255), 0xFF000000u);  // a top-bit field does not overflow
}

// One pixel of each colour through the conversion routine, as the server receives it.
TEST(Pixfmt, PixelBytesPerFormat) {
  struct Case {
    const char* name;
    Visual v;
    uint8_t r, g, b;
    std::vector<uint8_t> bytes;
  };
  const Visual msb24 = visual(24, 32, true, 0xFF0000, 0xFF00, 0xFF);
  const Visual msb565 = visual(16, 16, true, 0xF800, 0x7E0, 0x1F);
  const Visual packed24 = visual(24, 24, false, 0xFF0000, 0xFF00, 0xFF);
  const Visual bgr32 = visual(24, 32, false, 0xFF, 0xFF00, 0xFF0000);
  // Grey 128 in 565 is 16 << 11 | 32 << 5 | 16 = 0x8410, stored as 10 84 or 84 10 depending on
  // byte order. The bits no mask covers are 0 at depth 24 but ones at depth 32, hence the final
  // 0xFF there.
  const Case cases[] = {
      {"565 white", kRGB565, 255, 255, 255, {0xFF, 0xFF}},
      {"565 grey", kRGB565, 128, 128, 128, {0x10, 0x84}},
      {"565 black", kRGB565, 0, 0, 0, {0x00, 0x00}},
      {"565 MSBFirst grey", msb565, 128, 128, 128, {0x84, 0x10}},
      {"depth 24 LSBFirst", kDepth24, 0x11, 0x22, 0x33, {0x33, 0x22, 0x11, 0x00}},
      {"depth 32 LSBFirst", kDepth32, 0x11, 0x22, 0x33, {0x33, 0x22, 0x11, 0xFF}},
      {"depth 24 MSBFirst", msb24, 0x11, 0x22, 0x33, {0x00, 0x11, 0x22, 0x33}},
      {"24 bits per pixel", packed24, 0x11, 0x22, 0x33, {0x33, 0x22, 0x11, 0x00}},
      {"BGR masks", bgr32, 0x11, 0x22, 0x33, {0x11, 0x22, 0x33, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> got = convertOne(c.v, c.r, c.g, c.b);
    got.resize(c.bytes.size());  // the row pad beyond one pixel is not part of the pixel
    EXPECT_EQ(got, c.bytes);
  }
  EXPECT_EQ(kRGB565.Pixel(128, 128, 128), 0x8410u);
}

TEST(Pixfmt, FastPathMatchesPixelValues) {
  ASSERT_TRUE(kDepth24.Fast());
  ASSERT_TRUE(kDepth32.Fast());
  EXPECT_FALSE(visual(24, 32, true, 0xFF0000, 0xFF00, 0xFF).Fast());
  EXPECT_FALSE(kRGB565.Fast());
  std::vector<uint8_t> rgba(5 * 3 * 4);
  // 37 is odd, so the values repeat only after 256 bytes. All 60 bytes here differ, and a swapped
  // channel or pixel cannot go unnoticed.
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 37 + 5);
  for (const Visual& v : {kDepth24, kDepth32}) {
    std::vector<uint8_t> frame(v.Stride(5) * 3);
    ASSERT_TRUE(v.Convert({rgba, 5, 3, 20}, 5, frame, 3, 0, 3).ok());
    // Five 4-byte pixels fill the 20-byte row exactly, so pixel i starts at i * 4 in source and
    // frame alike.
    for (int i = 0; i < 15; ++i) {
      const uint32_t want = v.Pixel(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]);
      // Reads the pixel least significant byte first. The cast keeps a top byte of 0xFF from being
      // shifted into the sign bit of an int.
      const uint32_t got = frame[i * 4] | frame[i * 4 + 1] << 8 | frame[i * 4 + 2] << 16 |
                           static_cast<uint32_t>(frame[i * 4 + 3]) << 24;
      EXPECT_EQ(got, want) << "pixel " << i;
    }
  }
}

TEST(Pixfmt, StrideFollowsScanlinePad) {
  // 804 * 32 bits are 3216 bytes, already a multiple of the pad.
  EXPECT_EQ(kDepth24.Stride(804), 3216);
  EXPECT_EQ(kRGB565.Stride(3), 8);  // 48 bits padded to 64
  Visual eight = visual(8, 8, false, 0xE0, 0x1C, 0x03);
  eight.ScanlinePad = 0;  // means 32
  EXPECT_EQ(eight.Stride(5), 8);
  Visual packed = visual(24, 24, false, 0xFF0000, 0xFF00, 0xFF);
  EXPECT_EQ(packed.Stride(3), 12);  // 72 bits padded to 96
}

TEST(Pixfmt, NearestSampleWhenTheImageHasAnotherSize) {
  // A 2 x 1 image (red, blue) spread over a 4 x 2 frame.
  const uint8_t rgba[] = {255, 0, 0, 255, 0, 0, 255, 255};
  std::vector<uint8_t> frame(kDepth24.Stride(4) * 2);
  ASSERT_TRUE(kDepth24.Convert({rgba, 2, 1, 8}, 4, frame, 2, 0, 2).ok());
  // Columns 0 and 1 take the red pixel, 2 and 3 the blue one, and both frame rows repeat the only
  // source row.
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      const uint8_t* p = &frame[y * 16 + x * 4];
      EXPECT_EQ(p[2], x < 2 ? 255 : 0) << x << "," << y;  // red
      EXPECT_EQ(p[0], x < 2 ? 0 : 255) << x << "," << y;  // blue
    }
  }
}

TEST(Pixfmt, ConvertWritesOnlyTheAskedRows) {
  const std::vector<uint8_t> rgba(2 * 3 * 4, 0xFF);
  std::vector<uint8_t> frame(kDepth24.Stride(2) * 3, 0xAA);
  // The row range is half open: 1 to 2 writes the middle row alone. Rows are 8 bytes, so offsets
  // 0, 8 and 16 are the first bytes of the three rows, and 0xAA marks an untouched one.
  ASSERT_TRUE(kDepth24.Convert({rgba, 2, 3, 8}, 2, frame, 3, 1, 2).ok());
  EXPECT_EQ(frame[0], 0xAA);
  EXPECT_EQ(frame[8], 0xFF);
  EXPECT_EQ(frame[16], 0xAA);
}

TEST(Pixfmt, ConvertRefusesWhatItCannotWrite) {
  const std::vector<uint8_t> rgba(4 * 4 * 4, 0);
  const RgbaView image{rgba, 4, 4, 16};
  for (uint8_t bpp : {1, 4, 12, 64}) {
    Visual v = visual(24, bpp, false, 0xFF0000, 0xFF00, 0xFF);
    // Far more room than four rows need, so the pixel size is the reason for the refusal.
    std::vector<uint8_t> frame(1024);
    EXPECT_TRUE(v.Convert(image, 4, frame, 4, 0, 4).Is(ErrFormat)) << int(bpp);
  }
  std::vector<uint8_t> small(kDepth24.Stride(4) * 4 - 1);
  std::vector<uint8_t> frame(kDepth24.Stride(4) * 4);
  struct Bad {
    std::span<uint8_t> frame;
    int32_t y0, y1;
  };
  // In turn: a buffer one byte short of 64, a negative first row, a range that ends before it
  // starts, and an end past the 4 rows. All four give the same message.
  for (const Bad& b : {Bad{small, 0, 4}, Bad{frame, -1, 2}, Bad{frame, 3, 2}, Bad{frame, 0, 5}}) {
    const Error err = kDepth24.Convert(image, 4, b.frame, 4, b.y0, b.y1);
    EXPECT_EQ(err.Message(), "pixfmt: destination too small") << b.y0 << ".." << b.y1;
  }
  // A source shorter than its stated size is refused rather than read past its end.
  const Error err = kDepth24.Convert({std::span(rgba).first(20), 4, 4, 16}, 4, frame, 4, 0, 4);
  EXPECT_FALSE(err.ok());
}

TEST(Pixfmt, PutImageStripsFitTheRequestLength) {
  // The core protocol counts request length in 4-byte units up to 65535, and 24 bytes go to the
  // PutImage header. That leaves 262116 bytes: 81 rows of 3216 take 260496, and an 82nd would not
  // fit.
  const uint32_t maxBytes = 65535u * 4 - 24;
  EXPECT_EQ(RowsPerRequest(maxBytes, kDepth24.Stride(804)), 81);
  EXPECT_EQ(RowsPerRequest(maxBytes, 300000), 1);  // a row wider than a request: one per request
}

}  // namespace
}  // namespace kestrel::native
