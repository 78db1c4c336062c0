/*
 * Paints one still picture of the whole panel and saves it as a PNG. Preview loads the bitmaps,
 * stretches the plate over the canvas and then draws layer by layer on one shared surface, so the
 * order of the calls decides what covers what. Positions are in design units of an 804 by 488
 * panel, and the brush carries the scale to pixels. Shapes are drawn by handing the brush a
 * coverage function and a rectangle that must enclose it, while slanted lettering is first drawn
 * flat on its own canvas and then transformed onto the panel.
 */
#include "preview.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "../common/png_writer.h"
#include "ui/skin/brush.h"
#include "ui/skin/compose.h"
#include "ui/skin/embedded_fonts.h"
#include "ui/skin/picture.h"
#include "ui/skin/shading.h"

namespace artwork {
namespace {

using kestrel::painter::ImageBuffer;
using kestrel::painter::Rgba;
namespace skin = kestrel::skin;

ImageBuffer load(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  return skin::Picture(bytes);
}

constexpr Rgba kWhite{245, 242, 233, 255};
constexpr Rgba kYellow{255, 197, 50, 255};
constexpr Rgba kBlack{8, 12, 16, 255};

// Fills a rounded rectangle centred on (x, y), not placed by its corner. The distance to the edge
// times the scale is in pixels, so 0.5 minus it gives an edge one pixel wide with half coverage on
// the outline. The rectangle passed to Shade is one unit larger on each side to leave room for
// that soft edge.
void box(skin::Brush& b, const skin::Surface& img, Rgba c, double x, double y, double w, double h,
         double r) {
  const double s = b.Scale();
  b.Shade(
      img, c,
      [&](double px, double py) {
        return skin::Clamp01(0.5 - skin::RoundedBox(px - x, py - y, w / 2, h / 2, r) * s);
      },
      x - w / 2 - 1, y - h / 2 - 1, w + 2, h + 2);
}

// Draws a bar along a ray from (cx, cy), between the radii inner and outer. Ticks and pointers
// share it, so a pointer at v lines up with the tick at the same fraction.
void radial(skin::Brush& b, const skin::Surface& img, Rgba c, double cx, double cy, double v,
            double inner, double outer, double width) {
  const double s = b.Scale();
  // Maps v from 0 to 1 onto a 270 degree sweep with 0.5 pointing straight up: 0 gives -135
  // degrees, 1 gives +135, and 0.62 gives 32.4.
  const double phi = 1.5 * (v - 0.5) * M_PI;
  const double a = (inner + outer) / 2, len = outer - inner;
  const double mx = cx + a * std::sin(phi), my = cy - a * std::cos(phi);
  // The bounds of the turned bar: its length projected on each axis, plus the full width and a
  // margin of one unit per side.
  const double w = std::fabs(std::sin(phi)) * len + width + 2;
  const double h = std::fabs(std::cos(phi)) * len + width + 2;
  b.Shade(
      img, c,
      [&](double px, double py) {
        const double dx = px - mx, dy = py - my;
        // Turns the point into the bar's own axes, the first across the bar and the second along
        // it, so an upright box test works at any angle.
        return skin::Clamp01(0.5 - skin::RoundedBox(dx * std::cos(phi) + dy * std::sin(phi),
                                                    dx * std::sin(phi) - dy * std::cos(phi),
                                                    width / 2, len / 2, 1) *
                                       s);
      },
      mx - w / 2, my - h / 2, w, h);
}

}  // namespace

int Preview(const std::filesystem::path& images, double scale, const std::filesystem::path& out) {
  const ImageBuffer steel = load(images / "steel.png");
  const ImageBuffer gain = load(images / "assets/gain.png");
  const ImageBuffer blue = load(images / "assets/blue.png");
  const ImageBuffer sage = load(images / "assets/sage.png");
  const ImageBuffer off = load(images / "assets/off.png");
  const ImageBuffer on = load(images / "assets/on.png");
  const ImageBuffer button = load(images / "assets/button.png");

  ImageBuffer img(static_cast<int>(std::lround(804 * scale)),
                  static_cast<int>(std::lround(488 * scale)));
  skin::Resample(img.view(), kestrel::painter::ReadView(steel), skin::Kernel::CatmullRom);
  skin::Brush b(scale, skin::Embedded(skin::EmbeddedFont::BarlowCondensedExtraBoldItalic));
  const skin::Surface s = img.view();

  // One knob: centre, radius and pointer position, with a pointer to a cap image that lives until
  // Preview returns.
  struct Knob {
    double x, y, r, v;
    const ImageBuffer* cap;
    bool big;
  } knobs[] = {{117, 200, 72, 0.62, &gain, true},  {311, 141, 37, 0.3, &blue, false},
               {311, 268, 37, 0.5, &blue, false},  {493, 141, 37, 0.8, &sage, false},
               {493, 268, 37, 0.15, &sage, false}, {687, 200, 72, 0.5, &gain, true}};
  for (const Knob& k : knobs) {
    // A soft shadow shifted 2 right and 6 down. It fades over 17 units, from full strength at
    // radius r - 4 to nothing at r + 13, so for r = 72 between 68 and 85. The rectangle is taller
    // than wide because of the larger downward shift.
    b.Shade(
        s, kBlack,
        [&](double px, double py) {
          const double t =
              skin::Clamp01(((k.r + 13) - std::hypot(px - k.x - 2, py - k.y - 6)) / 17);
          return 0.88 * skin::Smoothstep(t);
        },
        k.x - k.r - 15, k.y - k.r - 15, 2 * k.r + 30, 2 * k.r + 36);
    // The loop includes both ends, so a big knob gets 25 ticks and a small one 17, with every
    // fourth tick long.
    const int n = k.big ? 24 : 16;
    for (int i = 0; i <= n; ++i) {
      const double len = (i % 4 == 0 ? 14 : 6) * (k.big ? 1 : 0.55);
      radial(b, s, kWhite, k.x, k.y, double(i) / n, k.r + 4, k.r + 4 + len, 1.8);
    }
    b.Sprite(s, *k.cap, k.x - k.r - 2, k.y - k.r - 2, 2 * k.r + 4, 2 * k.r + 4);
    const double inner = k.big ? 26 : 9, width = k.big ? 7.5 : 3.2;
    const double outer = 0.91 * k.r, yc = k.y - 0.08 * k.r;
    // A brown copy, slightly wider and 2 units lower, goes under the white pointer as its shadow.
    radial(b, s, Rgba{73, 55, 35, 255}, k.x, yc + 2, k.v, inner - 1, outer, width + 1);
    radial(b, s, kWhite, k.x, yc, k.v, inner, outer, width);
  }
  const double lamps[] = {125, 267, 410};
  for (int i = 0; i < 3; ++i) {
    // A radius of half the side makes this box a disc. Its centre is 2 units below that of the
    // lamp picture, so it shows as a shadow underneath.
    box(b, s, kBlack, lamps[i], 411, 38, 38, 19);
    b.Sprite(s, off, lamps[i] - 20, 389, 40, 40);
    b.Text(s, kYellow, i == 0 ? "INPUT" : i == 1 ? "STAGE 1" : "STAGE 2", lamps[i], 444, 19);
  }
  // The middle lamp lit at full level, the last at half.
  skin::Brush lit(scale, b.font());
  for (int i = 1; i < 3; ++i) {
    // Size and corner are rounded to whole pixels here because OverOnto gets a surface at a pixel
    // position, not design units.
    const int side = static_cast<int>(std::lround(40 * scale));
    const ImageBuffer& sized = lit.Resized(on, side, side);
    skin::OverOnto(s,
                   skin::Surface(kestrel::painter::ReadView(sized),
                                 static_cast<int>(std::lround((lamps[i] - 20) * scale)),
                                 static_cast<int>(std::lround(389 * scale))),
                   i == 1 ? 255 : 128);
  }
  const double sw = 698;
  box(b, s, kBlack, sw, 420, 71, 72, 9);
  b.Sprite(s, button, sw - 36, 381, 72, 74);
  b.Text(s, kWhite, "HARD CLIP", sw - 108, 407, 24);
  // The same button lit, as the panel draws it when on.
  box(b, s, kBlack, 560, 420, 71, 72, 9);
  b.Sprite(s, button, 560 - 36, 381, 72, 74);
  b.Shade(
      s, kYellow,
      [&](double px, double py) {
        return 0.72 * skin::Clamp01(0.5 - skin::RoundedBox(px - 560, py - 417, 26, 26, 4) * scale);
      },
      560 - 27, 390, 54, 55);
  // The slanted title and engraved value labels, through the skin's transforms.
  ImageBuffer title(static_cast<int>(std::ceil(440 * scale)),
                    static_cast<int>(std::ceil(64 * scale)));
  skin::Brush(scale, skin::Embedded(skin::EmbeddedFont::AntonRegular))
      .Text(title.view(), kWhite, "Crestline", 220, 32, 47);
  skin::TransformOnto(s, title.view(), {1.11, -0.38, 2 * scale, 0, 1, 0}, skin::Kernel::CatmullRom);
  skin::Brush labels(2 * scale, b.font());
  // Draws a label flat at twice the scale, then shrinks and slants it so its middle lands on (x,
  // y). The text is anchored at (90, 22), which is (180, 44) in units of the final scale. The
  // matrix takes that to 0.59 * 180 - 0.075 * 44 = 106.2 - 3.3 across and 22 down, and the offsets
  // cancel exactly these amounts. Changing a factor or the canvas size means recomputing them.
  auto engraved = [&](const char* text, double x, double y, double size) {
    ImageBuffer label(static_cast<int>(std::ceil(180 * 2 * scale)),
                      static_cast<int>(std::ceil(44 * 2 * scale)));
    labels.Text(label.view(), kYellow, text, 90, 22, size);
    skin::TransformOnto(s, label.view(),
                        {0.59, -0.075, (x - 106.2 + 3.3) * scale, 0, 0.5, (y - 22) * scale},
                        skin::Kernel::Bilinear);
  };
  engraved("0.0 dB", 117, 329, 26);
  engraved("4\u00d7", 311, 210, 20);
  engraved("16", 311, 336, 20);
  engraved("OFF", sw - 108, 433, 24);
  kestrel::tools::WritePng(out, {img.bytes().data(), img.width(), img.height(), true},
                           kestrel::tools::PngUse::kSmallest);
  return 0;
}

}  // namespace artwork
