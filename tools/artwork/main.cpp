// artwork: draws the Crestline panel's pictures.
//
//   kestrel_artwork draw IMAGES_DIR
//     writes IMAGES_DIR/steel.png and IMAGES_DIR/assets/{gain,blue,sage,off,on,button}.png
//   kestrel_artwork check IMAGES_DIR
//     exits 1 when a picture there is not what the generator draws
//   kestrel_artwork preview IMAGES_DIR SCALE OUT.png
//     paints the pictures as the panel places them, at a paint scale, to look at
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "artwork.h"
#include "preview.h"

namespace {

struct Picture {
  const char* name;
  bool alpha;
  artwork::Raster (*draw)();
};

// Names and sizes are the panel's: it draws each picture at a fixed size.
const Picture kPictures[] = {
    {"steel.png", false, [] { return artwork::Plate(1609, 977); }},
    // The caps fill 2r of the 2r + 4 the panel draws them in.
    {"assets/gain.png", true,
     [] { return artwork::KnobCap(468, 475, artwork::Cap::Gain, 144.0 / 148); }},
    {"assets/blue.png", true,
     [] { return artwork::KnobCap(385, 406, artwork::Cap::Blue, 74.0 / 78); }},
    {"assets/sage.png", true,
     [] { return artwork::KnobCap(384, 406, artwork::Cap::Sage, 74.0 / 78); }},
    {"assets/off.png", true, [] { return artwork::Lamp(316, 329, false); }},
    {"assets/on.png", true, [] { return artwork::Lamp(316, 329, true); }},
    {"assets/button.png", true, [] { return artwork::Button(384, 395); }},
};

int draw(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir / "assets");
  for (const Picture& p : kPictures) p.draw().write(dir / p.name, p.alpha);
  return 0;
}

// The committed pictures are what the generator draws now (a channel may
// differ by one where floating point rounds differently).
int check(const std::filesystem::path& dir) {
  int failed = 0;
  for (const Picture& p : kPictures) {
    const int diff = p.draw().differenceFrom(dir / p.name, p.alpha);
    if (diff > 1) {
      std::fprintf(stderr, "artwork: %s differs from the generator's (by %d)\n", p.name, diff);
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "draw" && argc == 3) return draw(argv[2]);
    if (cmd == "check" && argc == 3) return check(argv[2]);
    if (cmd == "preview" && argc == 5)
      return artwork::Preview(argv[2], std::atof(argv[3]), argv[4]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "artwork: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: kestrel_artwork draw IMAGES_DIR\n"
               "       kestrel_artwork check IMAGES_DIR\n"
               "       kestrel_artwork preview IMAGES_DIR SCALE OUT.png\n");
  return 2;
}
