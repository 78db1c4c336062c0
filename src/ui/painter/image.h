// Pixel images shared by every drawing layer: 8-bit R, G, B, A per pixel,
// premultiplied alpha, rows `stride` bytes apart, origin at the top left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel::painter {

// A colour as four bytes; A = 255 is opaque.
struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A view of pixels owned by someone else; drawing writes straight into them.
// A default-made or malformed view (no bytes, a side of 0 or less, a stride
// shorter than a row) is empty, and every drawing operation skips it.
class Image {
 public:
  Image() = default;
  Image(uint8_t* data, int width, int height, int stride);

  bool empty() const { return data_ == nullptr; }
  uint8_t* data() const { return data_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return stride_; }
  // The first byte of row y (0 <= y < height).
  uint8_t* row(int y) const { return data_ + static_cast<std::ptrdiff_t>(y) * stride_; }
  // The four bytes of pixel (x, y), both within the image.
  uint8_t* pixel(int x, int y) const { return row(y) + static_cast<std::ptrdiff_t>(x) * 4; }
  Rgba at(int x, int y) const;

  friend bool operator==(const Image&, const Image&) = default;

 private:
  uint8_t* data_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
};

// An image that owns its pixels (rows packed, stride = 4 × width), all zero
// (transparent) at first.
class ImageBuffer {
 public:
  ImageBuffer() = default;
  ImageBuffer(int width, int height);

  Image view() {
    return Image(bytes_.empty() ? nullptr : bytes_.data(), width_, height_, width_ * 4);
  }
  int width() const { return width_; }
  int height() const { return height_; }
  std::vector<uint8_t>& bytes() { return bytes_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  void fill(Rgba c);

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> bytes_;
};

// A view of a buffer that is only read (a decoded picture shared by every
// editor, say); the views' type has no read-only form, so the caller
// promises not to draw through it.
inline Image ReadView(const ImageBuffer& buffer) {
  return const_cast<ImageBuffer&>(buffer).view();
}

// The painter's name for making a view over a caller's buffer.
inline Image NewImage(uint8_t* buffer, int width, int height, int stride) {
  return Image(buffer, width, height, stride);
}

}  // namespace kestrel::painter
