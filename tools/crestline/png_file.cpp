/*
 * Encodes a picture to PNG in memory with libpng's simplified API, then passes the finished bytes
 * to WriteFileAtomically, so an encoding failure stops before the destination is touched.
 */
#include "png_file.h"

#include <png.h>

#include <vector>

#include "../common/failure.h"
#include "../common/temp_output.h"

namespace kestrel::tools {

void WritePng(const std::string& path, const RgbPicture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  // The first call measures, the second encodes.
  png_alloc_size_t size = 0;
  // Row stride 0 means tightly packed rows: a 100-pixel row is 300 bytes. rgb must therefore hold
  // width * height * 3 bytes.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgb.data(), 0, nullptr)) {
    Fail(std::string("cannot encode the picture as PNG: ") + image.message);
  }
  std::vector<unsigned char> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.rgb.data(), 0, nullptr)) {
    Fail(std::string("cannot encode the picture as PNG: ") + image.message);
  }
  // The second call set size to the bytes really written.
  WriteFileAtomically(path, bytes.data(), size);
}

}  // namespace kestrel::tools
