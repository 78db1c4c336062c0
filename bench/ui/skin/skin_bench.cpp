/*
 * Times the steps of drawing a skinned panel one by one, from decoding and resampling pictures to
 * sprites, shaded shapes, cached parts and text. Work done before a timing loop is not measured,
 * so whether a brush, picture or label is made inside or outside the loop decides if its cost
 * counts. Brushes take logical coordinates and hold the scale themselves, while buffers and
 * transform matrices are in pixels and are multiplied by it here.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "skinbench/pictures.h"
#include "ui/skin/brush.h"
#include "ui/skin/compose.h"
#include "ui/skin/embedded_fonts.h"
#include "ui/skin/picture.h"
#include "ui/skin/shading.h"

namespace {

using kestrel::painter::ImageBuffer;
namespace skin = kestrel::skin;

// Hands on the reference from Decoded without copying pixels. Callers fetch it before their loop,
// which keeps the lookup and any decoding out of the measured time.
const ImageBuffer& picture(const char* name) {
  return skin::Decoded(skinbench::pictures::Find(name));
}

// Decoding the plate texture (once per process in the plug-in).
void BM_DecodePlate(benchmark::State& state) {
  for (auto _ : state) {
    // The image is built and destroyed in each pass, so releasing its pixels is timed as well as
    // decoding them.
    ImageBuffer img = skin::Picture(skinbench::pictures::Find("steel.png"));
    benchmark::DoNotOptimize(img.bytes().data());
  }
}
BENCHMARK(BM_DecodePlate)->Unit(benchmark::kMillisecond);

// The plate texture resampled (Catmull-Rom) to the frame at scale 1 and 2.
void BM_ResamplePlate(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0));
  const ImageBuffer& steel = picture("steel.png");
  ImageBuffer frame(static_cast<int>(804 * scale), static_cast<int>(488 * scale));
  for (auto _ : state) {
    skin::Resample(frame.view(), kestrel::painter::ReadView(steel), skin::Kernel::CatmullRom);
    benchmark::DoNotOptimize(frame.bytes().data());
  }
}
BENCHMARK(BM_ResamplePlate)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A gain knob cap resized for a scale (once per scale) and drawn over the plate.
void BM_SpriteGainCap(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0));
  const ImageBuffer& cap = picture("assets/gain.png");
  ImageBuffer frame(static_cast<int>(804 * scale), static_cast<int>(488 * scale));
  for (auto _ : state) {
    // Made inside the loop so that each pass pays for a new brush and the cap's resize, not just
    // for the drawing.
    skin::Brush brush(scale, skin::Embedded(skin::EmbeddedFont::BarlowCondensedExtraBoldItalic));
    brush.Sprite(frame.view(), cap, 43, 126, 148, 148);
    benchmark::DoNotOptimize(frame.bytes().data());
  }
}
BENCHMARK(BM_SpriteGainCap)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A knob pointer: an anti-aliased rotated bar shaded over its bounding box.
void BM_ShadePointer(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0));
  ImageBuffer frame(static_cast<int>(804 * scale), static_cast<int>(488 * scale));
  frame.fill({128, 128, 128, 255});
  skin::Brush brush(scale, skin::Embedded(skin::EmbeddedFont::BarlowCondensedExtraBoldItalic));
  // The bar's centre lies 46 units from the pivot (117, 194), turned clockwise from straight up by
  // phi radians because y grows downwards: for 0.7 that is about (146.6, 158.8).
  const double phi = 0.7, cx = 117 + 46 * std::sin(phi), cy = 194 - 46 * std::cos(phi);
  for (auto _ : state) {
    brush.Shade(
        frame.view(), {245, 242, 233, 255},
        [&](double px, double py) {
          // The offset from the bar's centre is rotated into the bar's own axes below, across it
          // first and then along it, so the box test can stay axis-aligned.
          const double dx = px - cx, dy = py - cy;
          // Multiplying by scale turns logical units into pixels, which keeps the soft edge one
          // pixel wide: a RoundedBox result of 0 gives 0.5, and at scale 2 a result of -0.25 gives
          // 1 and 0.25 gives 0.
          return skin::Clamp01(0.5 - skin::RoundedBox(dx * std::cos(phi) + dy * std::sin(phi),
                                                      dx * std::sin(phi) - dy * std::cos(phi), 3.75,
                                                      20, 1) *
                                         scale);
        },
        cx - 25, cy - 25, 50, 50);
    benchmark::DoNotOptimize(frame.bytes().data());
  }
}
BENCHMARK(BM_ShadePointer)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A cached part whose value is unchanged: one copy of its pixels.
void BM_PartUnchanged(benchmark::State& state) {
  ImageBuffer plate(804, 488);
  ImageBuffer frame(804, 488);
  skin::Brush brush(1, skin::Embedded(skin::EmbeddedFont::BarlowCondensedExtraBoldItalic));
  int paints = 0;
  for (auto _ : state) {
    // The key and value stay the same from pass to pass, and the callback only counts repaints.
    // The value string is built anew each time, so its construction is part of the measurement.
    brush.Part(
        frame.view(), plate.view(), 1, std::string("Input Gain: 0.0 dB"),
        [&](const skin::Surface&) { ++paints; }, 470, 10, 300, 50);
  }
  benchmark::DoNotOptimize(paints);
}
BENCHMARK(BM_PartUnchanged)->Unit(benchmark::kMicrosecond);

// A caption centred on a point (shaping, rasterising, blending).
void BM_Text(benchmark::State& state) {
  ImageBuffer frame(804, 488);
  skin::Brush brush(1, skin::Embedded(skin::EmbeddedFont::BarlowCondensedExtraBoldItalic));
  for (auto _ : state) {
    brush.Text(frame.view(), {245, 242, 233, 255}, "OVERSAMPLING", 311, 84, 17);
    benchmark::DoNotOptimize(frame.bytes().data());
  }
}
BENCHMARK(BM_Text)->Unit(benchmark::kMicrosecond);

// The slanted title mapped onto the plate (Catmull-Rom) and an engraved value
// label (bilinear, shrinking from the labels' double resolution).
void BM_TransformTitle(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0));
  ImageBuffer title(static_cast<int>(440 * scale), static_cast<int>(64 * scale));
  // Drawn once, before the loop, at the middle of the 440 × 64 unit buffer, so only the transform
  // is timed.
  skin::Brush(scale, skin::Embedded(skin::EmbeddedFont::AntonRegular))
      .Text(title.view(), {245, 242, 233, 255}, "Crestline", 220, 32, 47);
  ImageBuffer frame(static_cast<int>(804 * scale), static_cast<int>(488 * scale));
  for (auto _ : state) {
    // The matrix maps title pixels to frame pixels, x' = 1.11x - 0.38y + 2 × scale and y' = y.
    // Lower rows move further left, which gives the slant; only the offset depends on the scale.
    skin::TransformOnto(frame.view(), title.view(), {1.11, -0.38, 2 * scale, 0, 1, 0},
                        skin::Kernel::CatmullRom);
    benchmark::DoNotOptimize(frame.bytes().data());
  }
}
BENCHMARK(BM_TransformTitle)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_TransformLabel(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0));
  ImageBuffer label(static_cast<int>(180 * 2 * scale), static_cast<int>(44 * 2 * scale));
  skin::Brush(2 * scale, skin::Embedded(skin::EmbeddedFont::BarlowCondensedExtraBoldItalic))
      .Text(label.view(), {255, 197, 50, 255}, "-0.1 dB", 90, 22, 26);
  ImageBuffer frame(static_cast<int>(804 * scale), static_cast<int>(488 * scale));
  const double x = 117, y = 329;
  for (auto _ : state) {
    // The offsets cancel what the matrix does to the label's centre, so that it lands on (x, y).
    // At scale 1 the centre is (180, 44): 0.59 × 180 - 0.075 × 44 is 106.2 - 3.3, and adding 117 -
    // 106.2 + 3.3 gives 117; likewise 22 + 307 gives 329.
    skin::TransformOnto(frame.view(), label.view(),
                        {0.59, -0.075, (x - 106.2 + 3.3) * scale, 0, 0.5, (y - 22) * scale},
                        skin::Kernel::Bilinear);
    benchmark::DoNotOptimize(frame.bytes().data());
  }
}
BENCHMARK(BM_TransformLabel)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

// Expands to main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
