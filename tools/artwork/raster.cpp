/*
 * Turns the floating-point canvas into 8-bit pixels, for writing a PNG or for comparing with one
 * on disk. Both uses go through bytes(), whose noise starts from a fixed seed, so an unchanged
 * canvas gives the same pixels each time.
 */
#include "raster.h"

#include <png.h>

#include <algorithm>
#include <cmath>

#include "../common/png_writer.h"

namespace artwork {

std::vector<uint8_t> Raster::bytes(bool withAlpha) const {
  const int channels = withAlpha ? 4 : 3;
  std::vector<uint8_t> bytes(size_t(w_) * h_ * channels);
  // Ordered dithering would be visible in a texture; a fixed noise dither is not.
  Noise dither(7);
  auto byte = [&](double v) {
    const double d = dither.uniform() - 0.5;
    // The noise stays within 0.45 of a level, so a value exactly on a level keeps it: 128 becomes
    // 128.05 to 128.95 before the floor.
    return static_cast<uint8_t>(std::clamp(std::floor(v * 255 + 0.5 + d * 0.9), 0.0, 255.0));
  };
  for (size_t i = 0; i < px_.size(); ++i) {
    uint8_t* o = bytes.data() + i * channels;
    const double a = std::clamp(px_[i].a, 0.0, 1.0);
    // Fully transparent pixels are zeroed and draw no noise, so the noise that later pixels get
    // depends on withAlpha.
    if (withAlpha && a <= 0) {
      o[0] = o[1] = o[2] = o[3] = 0;
      continue;
    }
    o[0] = byte(px_[i].c.r);
    o[1] = byte(px_[i].c.g);
    o[2] = byte(px_[i].c.b);
    if (withAlpha) o[3] = static_cast<uint8_t>(std::floor(a * 255 + 0.5));
  }
  return bytes;
}

void Raster::write(const std::string& path, bool withAlpha) const {
  const std::vector<uint8_t> data = bytes(withAlpha);
  kestrel::tools::WritePng(path, {data.data(), w_, h_, withAlpha},
                           kestrel::tools::PngUse::kFastDecode);
}

int Raster::differenceFrom(const std::string& path, bool withAlpha) const {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return 256;
  // The format must be set before PNG_IMAGE_SIZE, which computes the buffer size from it.
  image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  std::vector<uint8_t> file(PNG_IMAGE_SIZE(image));
  const bool sameSize = static_cast<int>(image.width) == w_ && static_cast<int>(image.height) == h_;
  if (!png_image_finish_read(&image, nullptr, file.data(), 0, nullptr) || !sameSize) return 256;
  const std::vector<uint8_t> mine = bytes(withAlpha);
  int worst = 0;
  for (size_t i = 0; i < mine.size(); ++i) worst = std::max(worst, std::abs(mine[i] - file[i]));
  return worst;
}

double Noise::uniform() {
  // splitmix64
  uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53.
  return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

double Noise::gauss() {
  double s = 0;
  for (int i = 0; i < 6; ++i) s += uniform();
  // Six uniforms have mean 3 and variance 6/12, so the square root of 2 brings the variance to 1.
  // Results stay within about 4.24 of zero.
  return (s - 3) * std::sqrt(2.0);
}

}  // namespace artwork
