// The tools' one PNG writer: 8-bit RGB or straight-alpha RGBA pixels encoded
// with libpng and written through a temporary file that replaces the
// destination only when the whole file is written.
//
// Every row is stored unfiltered at zlib's highest level. Of the encodings
// that give the same pixels this one decodes fastest (measured on the panel's
// pictures: no per-row un-filtering, and the fewest bytes to inflate), which
// is what matters for the pictures the plug-in decodes when its editor opens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

struct PngPixels {
  const uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  bool alpha = false;  // RGBA (straight alpha) when true, else RGB
  size_t stride = 0;   // bytes from one row to the next; 0: rows packed
};

// The PNG file's bytes; throws Failure when the pixels cannot be encoded.
std::vector<uint8_t> EncodePng(const PngPixels& pixels);

// Encodes and writes `path`; throws Failure when that fails.
void WritePng(const std::string& path, const PngPixels& pixels);

}  // namespace kestrel::tools
