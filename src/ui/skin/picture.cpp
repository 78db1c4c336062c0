/*
 * Decodes PNG bytes into premultiplied RGBA: Picture does it afresh on each call, while Decoded
 * keeps one image per data address in a process-wide map.
 */
#include "ui/skin/picture.h"

#include <png.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace kestrel::skin {

painter::ImageBuffer Picture(std::span<const unsigned char> png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png.empty() || !png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    std::string why = png.empty() ? "no data" : image.message;
    png_image_free(&image);
    throw std::runtime_error("skin: picture: " + why);
  }
  // Without an alpha channel (or a transparent colour) every pixel is opaque.
  const bool opaque = (image.format & PNG_FORMAT_FLAG_ALPHA) == 0;
  // Must follow the alpha test: until here the field describes the file, from here on the layout
  // libpng is to convert to.
  image.format = PNG_FORMAT_RGBA;
  painter::ImageBuffer out(static_cast<int>(image.width), static_cast<int>(image.height));
  if (out.bytes().empty() ||
      !png_image_finish_read(&image, nullptr, out.bytes().data(), 0, nullptr)) {
    std::string why = out.bytes().empty() ? "empty picture" : image.message;
    png_image_free(&image);
    throw std::runtime_error("skin: picture: " + why);
  }
  // libpng gives straight alpha; every image here is premultiplied.
  if (opaque) return out;
  for (size_t i = 0; i < out.bytes().size(); i += 4) {
    uint8_t* p = out.bytes().data() + i;
    const unsigned a = p[3];
    if (a == 255) continue;
    // Adding 127 rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
  }
  return out;
}

namespace {

struct Slot {
  std::once_flag once;
  painter::ImageBuffer image;
};

}  // namespace

const painter::ImageBuffer& Decoded(std::span<const unsigned char> png) {
  static std::mutex mu;
  static std::map<const unsigned char*, std::unique_ptr<Slot>> slots;
  Slot* slot;
  {
    // Held for the lookup alone. Decoding under it would make other pictures wait; the slot's own
    // flag guards the decoding.
    std::lock_guard lock(mu);
    std::unique_ptr<Slot>& s = slots[png.data()];
    if (!s) s = std::make_unique<Slot>();
    slot = s.get();
  }
  // call_once leaves the flag unset when Picture throws, which is what allows a retry.
  std::call_once(slot->once, [&] { slot->image = Picture(png); });
  return slot->image;
}

}  // namespace kestrel::skin
