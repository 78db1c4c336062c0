// Conversion of RGBA images into an X server's pixel format.
#pragma once

#include <cstdint>
#include <span>

#include "core/error.h"

namespace kestrel::native {

extern const Error ErrFormat;  // "pixfmt: unsupported pixel format"

// An RGBA image in memory: 8 bits per channel, rows of `Stride` bytes (at least Width * 4).
struct RgbaView {
  std::span<const uint8_t> Pixels;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Stride = 0;
};

// 0 for an empty mask; otherwise the 8-bit value c scaled, rounding to nearest, into the
// field the mask covers.
uint32_t Channel(uint32_t mask, uint8_t c);

// A server pixel format.
struct Visual {
  uint8_t Depth = 0;
  uint8_t BitsPerPixel = 0;
  uint8_t ScanlinePad = 0;  // in bits; 0 means 32
  bool MSBFirst = false;    // the server's image byte order
  uint32_t Red = 0;
  uint32_t Green = 0;
  uint32_t Bl = 0;

  // Bytes per row of a `width` pixel wide image in this format.
  int32_t Stride(int32_t width) const;
  // The bits outside the colour masks of a depth-32 visual (its alpha); 0 for other depths.
  uint32_t Opaque() const;
  uint32_t Pixel(uint8_t r, uint8_t g, uint8_t b) const;
  // 32 bits per pixel, least significant byte first, masks 0xFF0000, 0xFF00, 0xFF: the
  // format converted by byte copying.
  bool Fast() const;

  // Writes rows y0 .. y1-1 of a `width` x `height` frame (rows of Stride(width) bytes) from
  // `image`, sampling the nearest pixel when the image has another size. The alpha byte is
  // ignored. Errors: ErrFormat, "pixfmt: destination too small".
  Error Convert(const RgbaView& image, int32_t width, std::span<uint8_t> frame, int32_t height,
                int32_t y0, int32_t y1) const;
};

}  // namespace kestrel::native
