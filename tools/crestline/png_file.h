// Writing a picture as a PNG file (libpng), through a temporary file that
// replaces the destination only when the whole file is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

// An opaque picture, 8-bit red, green, blue per pixel, rows top to bottom.
struct RgbPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3

  bool operator==(const RgbPicture&) const = default;
};

// Throws Failure when the picture cannot be encoded or the file not written.
void WritePng(const std::string& path, const RgbPicture& picture);

}  // namespace kestrel::tools
