#include "ui/painter/image.h"

namespace kestrel::painter {

Image::Image(uint8_t* data, int width, int height, int stride) {
  // Rows must not overlap; an image that cannot be drawn into stays empty.
  if (data == nullptr || width <= 0 || height <= 0 || stride / 4 < width) return;
  data_ = data;
  width_ = width;
  height_ = height;
  stride_ = stride;
}

Rgba Image::at(int x, int y) const {
  const uint8_t* p = pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

ImageBuffer::ImageBuffer(int width, int height) {
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  bytes_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
}

void ImageBuffer::fill(Rgba c) {
  for (size_t i = 0; i + 3 < bytes_.size(); i += 4) {
    bytes_[i] = c.r;
    bytes_[i + 1] = c.g;
    bytes_[i + 2] = c.b;
    bytes_[i + 3] = c.a;
  }
}

}  // namespace kestrel::painter
