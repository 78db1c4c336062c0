#include "png_writer.h"

#include <png.h>

#include "failure.h"
#include "temp_output.h"

namespace kestrel::tools {
namespace {

void append(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void flush(png_structp) {}

// libpng reports errors by longjmp, so nothing with a destructor may live
// in the frame that calls setjmp: the caller owns the output.
bool encode(const PngPixels& px, PngUse use, std::vector<uint8_t>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, append, flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(px.width), static_cast<png_uint_32>(px.height),
               8, px.alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  if (use == PngUse::kFastDecode) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  } else {
    // libpng picks each row's filter by the smallest sum of absolute
    // differences (and deflates with zlib's strategy for filtered data).
    // Measured on the editor snapshots and the charts this comes within about
    // 2 % of the best single filter for each picture, and no one filter wins
    // both (Sub for the snapshots, Up for the charts).
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  }
  png_write_info(png, info);
  const size_t stride =
      px.stride != 0 ? px.stride : static_cast<size_t>(px.width) * (px.alpha ? 4 : 3);
  for (int y = 0; y < px.height; ++y) {
    png_write_row(png, px.data + static_cast<size_t>(y) * stride);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodePng(const PngPixels& pixels, PngUse use) {
  const size_t row = static_cast<size_t>(pixels.width) * (pixels.alpha ? 4 : 3);
  if (pixels.data == nullptr || pixels.width <= 0 || pixels.height <= 0 ||
      (pixels.stride != 0 && pixels.stride < row)) {
    Fail("cannot encode an empty or malformed picture as PNG");
  }
  std::vector<uint8_t> out;
  if (!encode(pixels, use, out)) Fail("cannot encode the picture as PNG");
  return out;
}

void WritePng(const std::string& path, const PngPixels& pixels, PngUse use) {
  const std::vector<uint8_t> bytes = EncodePng(pixels, use);
  WriteFileAtomically(path, bytes.data(), bytes.size());
}

}  // namespace kestrel::tools
