/*
 * Converts RGBA images to the pixel layout of an X visual. Convert checks both buffers, then fills
 * rows y0 up to but not including y1 of the frame, sampling the nearest source pixel when the
 * sizes differ. It picks one of three loops: whole words for the common layout at equal width,
 * bytes for that layout when the width is scaled, and Pixel with Channel for other layouts. Source
 * alpha is ignored.
 */
#include "ui/native/pixfmt.h"

#include <bit>
#include <cstring>

namespace kestrel::native {

const Error ErrFormat = Error::New("pixfmt: unsupported pixel format");

namespace {

const Error errTooSmall = Error::New("pixfmt: destination too small");

// Source index for destination index i when `dst` samples are drawn from `src` ones.
inline int32_t nearest(int32_t i, int32_t dst, int32_t src) {
  if (src == dst) return i;
  // i must be below dst, which keeps the result below src: drawing 8 from 4, index 5 reads 2. The
  // product is 64-bit so it cannot overflow.
  return static_cast<int32_t>(static_cast<int64_t>(i) * src / dst);
}

// A little-endian word to or from host order.
inline uint32_t le32(uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) return v;
  return __builtin_bswap32(v);
}

}  // namespace

uint32_t Channel(uint32_t mask, uint8_t c) {
  if (mask == 0) return 0;
  // low is the mask's lowest bit. For mask 0xF800 and c 128, max is 31, the rounded level is 16
  // and the result 0x8000.
  const uint32_t low = mask & (~mask + 1);
  const uint64_t max = mask / low;
  return static_cast<uint32_t>((c * max + 127) / 255) * low;
}

int32_t Visual::Stride(int32_t width) const {
  const int64_t pad = ScanlinePad == 0 ? 32 : ScanlinePad;
  const int64_t bits = static_cast<int64_t>(width) * BitsPerPixel;
  // Rounds up to whole pad units: 5 pixels of 24 bits are 120 bits, padded to 128, so 16 bytes.
  return static_cast<int32_t>(pad * ((bits + pad - 1) / pad) / 8);
}

uint32_t Visual::Opaque() const {
  // At depth 32 the bits outside the colour masks are set, so pixels come out opaque.
  return Depth == 32 ? ~(Red | Green | Bl) : 0;
}

uint32_t Visual::Pixel(uint8_t r, uint8_t g, uint8_t b) const {
  return Opaque() | Channel(Red, r) | Channel(Green, g) | Channel(Bl, b);
}

bool Visual::Fast() const {
  return BitsPerPixel == 32 && !MSBFirst && Red == 0xFF0000 && Green == 0xFF00 && Bl == 0xFF;
}

Error Visual::Convert(const RgbaView& image, int32_t width, std::span<uint8_t> frame,
                      int32_t height, int32_t y0, int32_t y1) const {
  if (BitsPerPixel != 8 && BitsPerPixel != 16 && BitsPerPixel != 24 && BitsPerPixel != 32) {
    return ErrFormat;
  }
  const int32_t stride = Stride(width);
  if (width < 0 || height < 0 || frame.size() < static_cast<size_t>(stride) * height || y0 < 0 ||
      y0 > y1 || y1 > height) {
    return errTooSmall;
  }
  if (y0 == y1 || width == 0) return {};
  const int32_t imageStride = image.Stride > 0 ? image.Stride : image.Width * 4;
  // The last source row needs only its pixels, not a full stride: width 10, height 3, stride 48
  // needs 2 * 48 + 40 = 136 bytes.
  if (image.Width <= 0 || image.Height <= 0 || imageStride < image.Width * 4 ||
      image.Pixels.size() < static_cast<size_t>(imageStride) * (image.Height - 1) +
                                static_cast<size_t>(image.Width) * 4) {
    return Error::New("pixfmt: source image too small");
  }

  const bool fast = Fast();
  const uint8_t pad = static_cast<uint8_t>(Opaque() >> 24);
  const int n = BitsPerPixel / 8;
  for (int32_t y = y0; y < y1; ++y) {
    const uint8_t* src =
        image.Pixels.data() + static_cast<size_t>(nearest(y, height, image.Height)) * imageStride;
    // frame holds the whole picture, so a band is written at its own rows.
    uint8_t* dst = frame.data() + static_cast<size_t>(y) * stride;
    if (fast && image.Width == width) {
      // The common case, same size: blue, green, red, pad, moved as whole words so that the
      // compiler can vectorise (RGBA in memory is R | G << 8 | B << 16 | A << 24 as a
      // little-endian word).
      const uint32_t top = static_cast<uint32_t>(pad) << 24;
      for (int32_t x = 0; x < width; ++x, dst += 4, src += 4) {
        uint32_t v;
        std::memcpy(&v, src, 4);
        v = le32(v);
        const uint32_t out = le32((v & 0xFF) << 16 | (v & 0xFF00) | ((v >> 16) & 0xFF) | top);
        std::memcpy(dst, &out, 4);
      }
      continue;
    }
    if (fast) {
      for (int32_t x = 0; x < width; ++x, dst += 4) {
        const uint8_t* p = src + static_cast<size_t>(nearest(x, width, image.Width)) * 4;
        dst[0] = p[2];
        dst[1] = p[1];
        dst[2] = p[0];
        dst[3] = pad;
      }
      continue;
    }
    for (int32_t x = 0; x < width; ++x, dst += n) {
      const uint8_t* p = src + static_cast<size_t>(nearest(x, width, image.Width)) * 4;
      const uint32_t v = Pixel(p[0], p[1], p[2]);
      for (int i = 0; i < n; ++i) {
        // For 16 bits, least significant first gives shifts 0 and 8, MSBFirst 8 and 0.
        const int shift = 8 * (MSBFirst ? n - 1 - i : i);
        dst[i] = static_cast<uint8_t>(v >> shift);
      }
    }
  }
  return {};
}

}  // namespace kestrel::native
