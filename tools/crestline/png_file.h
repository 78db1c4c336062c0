// Writing a picture as a PNG file (libpng), through a temporary file that
// replaces the destination only when the whole file is written.
#pragma once

#include <string>

#include "x_capture.h"

namespace kestrel::tools {

// Throws Failure when the picture cannot be encoded or the file not written.
void WritePng(const std::string& path, const RgbPicture& picture);

}  // namespace kestrel::tools
