// Decoding of the embedded pictures.
#pragma once

#include <span>

#include "ui/painter/image.h"

namespace kestrel::skin {

// Decodes a PNG into a new premultiplied RGBA image. The pictures are fixed
// parts of the program, so a decoding failure throws std::runtime_error.
painter::ImageBuffer Picture(std::span<const unsigned char> png);

// The picture of these bytes, decoded on the first call for them and kept for
// the life of the process; later calls return the same image. `png` must be
// static data (embedded bytes): its address is the key. Any thread: concurrent
// first uses of one picture decode it once; different pictures decode in
// parallel. A decoding failure throws, and the next call tries again.
const painter::ImageBuffer& Decoded(std::span<const unsigned char> png);

}  // namespace kestrel::skin
