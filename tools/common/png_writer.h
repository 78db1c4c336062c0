// The tools' one PNG writer: 8-bit RGB or straight-alpha RGBA pixels encoded
// with libpng and written through a temporary file that replaces the
// destination only when the whole file is written. Both encodings use zlib's
// highest level; they differ in the row filters, chosen by what the picture
// is for.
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

enum class PngUse {
  // A picture the plug-in decodes when its editor opens: every row stored
  // unfiltered. Of the encodings that give the same pixels this one decodes
  // fastest (measured on the panel's pictures: no per-row un-filtering, and
  // the fewest bytes to inflate).
  kFastDecode,
  // A picture for hosts and readers (the bundle's snapshots, the charts): the
  // fewest bytes, each row under the filter libpng's heuristic picks for it.
  kSmallest,
};

// The PNG file's bytes; throws Failure when the pixels cannot be encoded.
std::vector<uint8_t> EncodePng(const PngPixels& pixels, PngUse use);

// Encodes and writes `path`; throws Failure when that fails.
void WritePng(const std::string& path, const PngPixels& pixels, PngUse use);

}  // namespace kestrel::tools
