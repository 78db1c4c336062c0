/*
 * Paints the panel and decides what its readout and lamps show. What stays fixed for a given scale
 * and size is drawn once into a plate; a paint copies that plate and adds pointers, texts, lit
 * lamps and the button on top. Tick polls the feed and reports whether a repaint is due, while
 * Paint brings the readout up to date, so the two share the lamp levels and the last seen display
 * word. Coordinates are logical units until a brush or an explicit scale turns them into pixels.
 */
#include "crestline/panel/studio.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <future>
#include <numbers>
#include <tuple>

#include "core/utf.h"
#include "crestline/panel/dot_matrix.h"
#include "crestline/panel/images.h"
#include "crestline/quantize.h"
#include "framework/param/parameter.h"
#include "ui/skin/compose.h"
#include "ui/skin/embedded_fonts.h"
#include "ui/skin/shading.h"

namespace kestrel::crestline::panel {

namespace {

using painter::Rgba;
using skin::Brush;
using skin::Clamp01;
using skin::RoundedBox;
using skin::Smoothstep;
using skin::Surface;

constexpr Rgba kWhite{245, 242, 233, 255};
constexpr Rgba kYellow{255, 197, 50, 255};
constexpr Rgba kBlack{8, 12, 16, 255};

// The centre line for clicks on the lamps; it matches the pictures, drawn 40 high from 389.
constexpr double kLampY = 409;
// The layout's states: the knobs, then the button.
constexpr size_t kSwitchState = knobs.size();
// The keys of the brush's cached parts: the readout, the button, then the
// knobs' value texts by knob.
constexpr uint32_t kReadoutPart = 0;
constexpr uint32_t kButtonPart = 1;
// Starts at 2 to stay clear of the readout's and the button's keys; knob 0 gets 2, knob 3 gets 5.
constexpr uint32_t knobPart(size_t knob) {
  return 2 + static_cast<uint32_t>(knob);
}

const skin::Font& lettering() {
  return skin::Embedded(skin::EmbeddedFont::BarlowCondensedExtraBoldItalic);
}
const skin::Font& titleFont() {
  return skin::Embedded(skin::EmbeddedFont::AntonRegular);
}

// A filled rounded box centred on (x, y).
void box(Brush& b, const Surface& img, Rgba ink, double x, double y, double w, double h, double r) {
  const double s = b.Scale();
  b.Shade(
      img, ink,
      [&](double px, double py) {
        // The distance to the outline is scaled to pixels, so coverage is 0.5 on the outline and
        // runs from 1 to 0 across one pixel, which smooths the edge at any scale. The painted area
        // is one unit larger per side to hold that edge.
        return Clamp01(0.5 - RoundedBox(px - x, py - y, w / 2, h / 2, r) * s);
      },
      x - w / 2 - 1, y - h / 2 - 1, w + 2, h + 2);
}

// A bar along the radius of a knob centred on (cx, cy), at the angle of
// value v: 0 points down-left, 0.5 up, 1 down-right.
void radial(Brush& b, const Surface& img, Rgba ink, double cx, double cy, double v, double inner,
            double outer, double width) {
  // The sweep is 270 degrees: v = 0 gives -135, 0.5 gives 0 (straight up) and 1 gives 135.
  const double phi = 1.5 * (v - 0.5) * std::numbers::pi;
  const double sn = std::sin(phi), cs = std::cos(phi);
  const double a = (inner + outer) / 2;
  const double mx = cx + a * sn, my = cy - a * cs;
  const double len = outer - inner;
  // Bounds of the turned bar: its length projected on the axis plus the full width, which is
  // enough at any angle, and 2 for the soft edge.
  const double w = std::fabs(sn) * len + width + 2;
  const double h = std::fabs(cs) * len + width + 2;
  const double s = b.Scale();
  b.Shade(
      img, ink,
      [&](double px, double py) {
        const double dx = px - mx, dy = py - my;
        // Turns the offset into the bar's own axes, first across it and then along the radius, so
        // an upright box test serves at any angle.
        return Clamp01(0.5 -
                       RoundedBox(dx * cs + dy * sn, dx * sn - dy * cs, width / 2, len / 2, 1) * s);
      },
      mx - w / 2, my - h / 2, w, h);
}

// Lettering cut into the plate: drawn at twice the resolution, then
// narrowed, halved in height and slanted onto the target around (x, y).
void engraved(Brush& labels, const Surface& img, Rgba ink, std::string_view text, double x,
              double y, double size) {
  // The labels brush runs at twice the panel's scale, so s is the panel's scale again. The text
  // has to fit the art, 180 by 44 units with its centre at (90, 22).
  const double s = labels.Scale() / 2;
  painter::ImageBuffer art(static_cast<int>(std::ceil(180 * 2 * s)),
                           static_cast<int>(std::ceil(44 * 2 * s)));
  labels.Text(Surface(art.view()), ink, text, 90, 22, size);
  skin::Affine t;
  t.xx = 0.59;
  t.xy = -0.075;
  // The offsets bring the art's centre, pixel (180s, 44s), onto the target point: 0.59 * 180 =
  // 106.2 and 0.075 * 44 = 3.3 cancel in x, 0.5 * 44 = 22 cancels in y. Changing a factor above
  // means changing these numbers too.
  t.x0 = (x - 106.2 + 3.3) * s;
  t.yx = 0;
  t.yy = 0.5;
  t.y0 = (y - 22) * s;
  skin::TransformOnto(img, art.view(), t, skin::Kernel::Bilinear);
}

std::string upper(std::string_view s) {
  std::string out(s);
  // The cast matters because toupper is undefined for negative values, which a plain char can
  // hold.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

const painter::ImageBuffer& capOf(const Knob& k) {
  switch (k.face().look) {
    case KnobLook::Large:
      return Decoded(Picture::GainCap);
    case KnobLook::Stage1:
      return Decoded(Picture::BlueCap);
    case KnobLook::Stage2:
      break;
  }
  return Decoded(Picture::SageCap);
}

// The knob's shadow, scale and cap, which never change.
void knobBody(Brush& b, const Surface& img, const Knob& k) {
  const double x = k.x, y = k.y, r = k.r;
  b.Shade(
      img, kBlack,
      [&](double px, double py) {
        // The shadow lies 2 right of and 6 below the knob and fades over 17 units, from r - 4 to r
        // + 13.
        const double t = Clamp01(((r + 13) - std::hypot(px - (x + 2), py - (y + 6))) / 17);
        return 0.88 * Smoothstep(t);
      },
      x - r - 15, y - r - 15, 2 * r + 30, 2 * r + 36);
  // There are n + 1 marks, so both ends of the sweep get one; every fourth is long.
  const int n = k.large() ? 24 : 16;
  const double shrink = k.large() ? 1 : 0.55;
  for (int i = 0; i <= n; ++i) {
    const double len = (i % 4 == 0 ? 14 : 6) * shrink;
    radial(b, img, kWhite, x, y, static_cast<double>(i) / n, r + 4, r + 4 + len, 1.8);
  }
  b.Sprite(img, capOf(k), x - r - 2, y - r - 2, 2 * r + 4, 2 * r + 4);
}

// The pointer at the knob's value, with the focus ring around the cap.
void pointer(Brush& b, const Surface& img, const Knob& k, const panelkit::State& st) {
  const double s = b.Scale();
  // The ring is two units thick: coverage depends on the distance from the circle of radius r + 2,
  // less one.
  if (st.Focused) {
    const double c = k.r + 2;
    b.Shade(
        img, kYellow,
        [&](double px, double py) {
          return Clamp01(0.5 - (std::fabs(std::hypot(px - k.x, py - k.y) - c) - 1) * s);
        },
        k.x - c - 2, k.y - c - 2, 2 * c + 4, 2 * c + 4);
  }
  const double t = k.travel(st.Value);
  const double inner = k.large() ? 26 : 9;
  const double width = k.large() ? 7.5 : 3.2;
  const double outer = 0.91 * k.r;
  const double yc = k.y - 0.08 * k.r;
  // A brown copy, slightly wider and 2 units lower, goes under the white bar as its shadow.
  radial(b, img, Rgba{73, 55, 35, 255}, k.x, yc + 2, t, inner - 1, outer, width + 1);
  radial(b, img, kWhite, k.x, yc, t, inner, outer, width);
}

void darkLamp(Brush& b, const Surface& img, double x) {
  box(b, img, kBlack, x, 411, 38, 38, 19);
  b.Sprite(img, Decoded(Picture::LampOff), x - 20, 389, 40, 40);
}

void litLamp(Brush& b, const Surface& img, double x, double level) {
  const double s = b.Scale();
  // The picture is fitted to whole pixels, 60 by 60 at scale 1.5, and laid over the dark lamp in
  // the plate; the level then sets only its opacity.
  const int n = static_cast<int>(std::round(40 * s));
  const painter::ImageBuffer& lit = b.Resized(Decoded(Picture::LampOn), n, n);
  skin::OverOnto(img,
                 Surface(painter::ReadView(lit), static_cast<int>(std::round((x - 20) * s)),
                         static_cast<int>(std::round(389 * s))),
                 static_cast<uint8_t>(255 * std::clamp(level, 0.0, 1.0)));
}

// The readout's dot matrix, centred in the glass.
void dotMatrix(Brush& b, const Surface& img, std::string_view text) {
  // Decoded first so that a multi-byte character such as the multiplication sign takes one cell,
  // not several.
  const std::u32string chars = utf::UTF8ToUTF32(text);
  const double n = static_cast<double>(chars.size());
  if (chars.empty()) return;
  // A cell is five dots and one gap, hence 6 per character. Up to 20 characters keep the full
  // pitch of 2.15 (262 / 120 is about 2.18); 21 shrink it to about 2.08.
  const double pitch = std::min(262 / (6 * n), 2.15);
  // The last dot lies 6n - 2 pitches after the first, the final gap not counting, so half of that
  // centres the text on 620.
  const double start = 620 - (6 * n - 2) * pitch / 2;
  for (size_t i = 0; i < chars.size(); ++i) {
    const std::array<uint8_t, 5> cols = dotColumns(chars[i]);
    for (int j = 0; j < 5; ++j) {
      const double x = (6 * static_cast<double>(i) + j) * pitch + start;
      for (int k = 0; k < 7; ++k) {
        const double y = (k - 3) * 2.5 + 35;
        if (cols[j] & (1u << k)) {
          b.Shade(
              img, Rgba{57, 254, 202, 255},
              [&](double px, double py) {
                return 0.17 * Smoothstep(Clamp01((4 - std::hypot(px - x, py - y)) / 4));
              },
              x - 4, y - 4, 8, 8);
          box(b, img, Rgba{148, 255, 218, 255}, x, y, 0.92 * pitch, 2.28, 0.2);
        } else {
          box(b, img, Rgba{9, 36, 30, 255}, x, y, 0.9 * pitch, 2.2, 0.2);
        }
      }
    }
  }
}

// The Hard Clip button with its glow and its ON/OFF caption.
void button(Brush& b, Brush& labels, const Surface& img, double x, const panelkit::State& st) {
  const double s = b.Scale();
  // Drawn before the black box and the picture, so that just its rim shows.
  if (st.Focused) box(b, img, kYellow, x, 418, 76, 76, 10);
  box(b, img, kBlack, x, 420, 71, 72, 9);
  b.Sprite(img, Decoded(Picture::Button), x - 36, 381, 72, 74);
  // Quantized first, so the exact comparison with 1 holds for any normalised value the state may
  // carry.
  const bool on = Quantize(controls[kSwitchRow], st.Value) == 1;
  if (on) {
    b.Shade(
        img, kYellow,
        [&](double px, double py) {
          return 0.72 * Clamp01(0.5 - RoundedBox(px - x, py - 417, 26, 26, 4) * s);
        },
        x - 27, 390, 54, 55);
  }
  engraved(labels, img, kYellow, on ? "ON" : "OFF", x - 108, 433, 24);
}

}  // namespace

namespace {

// An id the source doesn't know reads as 0.
double valueOf(const panelkit::Source& source, uint32_t id) {
  const param::Parameter* p = source.Get(id);
  return p ? p->GetNormalized() : 0;
}

}  // namespace

// The initialisers read members rather than the moved-from argument, so feed_ has to be declared
// before legacy_, and legacy_ before switchX_.
Studio::Studio(std::shared_ptr<const Feed> feed, const panelkit::Source& source)
    : feed_(std::move(feed)),
      legacy_(feed_->Legacy()),
      // Without the lamps the button moves left, into their place.
      switchX_(legacy_ ? 476 : controls[kSwitchRow].panel.x),
      revision_(feed_->Display()) {
  // Taking the current values as already seen keeps the first paint from treating them as changes;
  // until something moves, the readout names the first knob.
  for (size_t i = 0; i < knobs.size(); ++i) observed_[i] = valueOf(source, knobs[i].id);
  readout_ = std::string(knobs[0].label) + ": " + knobs[0].format(observed_[0]);
}

void Studio::preparePlate(const Surface& image, double scale) {
  const skin::Rect bounds = image.rect();
  brush_.emplace(scale, lettering());
  // Twice the scale, as engraved expects.
  labels_.emplace(2 * scale, lettering());
  Brush& b = *brush_;
  Brush& labels = *labels_;

  // The sprites decode on a second thread while this one decodes and
  // resamples the plate (once per process: later editors find them decoded).
  // It is joined below, before the first sprite is drawn; a decoding failure
  // there is thrown here.
  std::future<void> sprites = std::async([legacy = legacy_] {
    for (const Picture pic :
         {Picture::GainCap, Picture::BlueCap, Picture::SageCap, Picture::Button}) {
      Decoded(pic);
    }
    // The legacy panel draws no lamps. The lit picture is left to the first lamp that lights.
    if (!legacy) Decoded(Picture::LampOff);
  });

  plate_ = painter::ImageBuffer(bounds.width(), bounds.height());
  const Surface plate(plate_.view(), bounds.x0, bounds.y0);
  skin::Resample(plate, painter::ReadView(Decoded(Picture::Steel)), skin::Kernel::CatmullRom);

  // The title, slanted so that its capitals lean right.
  {
    painter::ImageBuffer art(static_cast<int>(std::ceil(440 * scale)),
                             static_cast<int>(std::ceil(64 * scale)));
    Brush title(scale, titleFont());
    title.Text(Surface(art.view()), kWhite, "Crestline", 220, 32, 47);
    skin::Affine t;
    t.xx = 1.11;
    t.xy = -0.38;
    t.x0 = 2 * scale;
    skin::TransformOnto(plate, art.view(), t, skin::Kernel::CatmullRom);
  }

  box(b, plate, kYellow, 402, 65, 738, 2, 1);
  box(b, plate, kYellow, 402, 370, 738, 2, 1);

  // The readout window: a bevel around dark green glass.
  box(b, plate, kBlack, 620, 37, 295, 49, 8);
  constexpr Rgba bevel[] = {
      {146, 151, 154, 255}, {53, 69, 82, 255}, {35, 49, 65, 255}, {101, 108, 113, 255}};
  // Each box is one unit smaller per side than the one before, leaving a one-unit ring of the
  // earlier colour.
  for (int i = 0; i < 4; ++i) box(b, plate, bevel[i], 620, 34, 292 - 2 * i, 49 - 2 * i, 8);
  box(b, plate, kBlack, 620, 34, 284, 41, 7);
  box(b, plate, Rgba{21, 49, 45, 255}, 620, 35, 278, 36, 4);
  box(b, plate, Rgba{4, 25, 21, 255}, 620, 34, 276, 35, 4);

  // The stage frames, open at the top for their captions.
  for (const double x : {311.0, 493.0}) {
    b.Shade(
        plate, kWhite,
        [&](double px, double py) {
          // The frame's top edge runs at 217 - 134 = 83, the caption's centre line; this cuts a
          // gap 94 wide there.
          if (py < 90 && std::fabs(px - x) < 47) return 0.0;
          const double d = RoundedBox(px - x, py - 217, 74, 134, 12);
          return Clamp01(0.5 - (std::fabs(d) - 1) * scale);
        },
        x - 76, 81, 152, 274);
    engraved(labels, plate, kYellow, x == 311 ? "STAGE 1" : "STAGE 2", x, 83, 19);
  }

  // The signal flow arrows.
  for (const double tip : {237.0, 419.0, 614.0}) {
    // Tips 237 and 419 touch the left edges of the stage frames (311 - 74 and 493 - 74). The
    // middle arrow starts at 385, the first frame's right edge, so it is 34 long and the others
    // 44.
    const double start = tip == 419 ? 385 : tip - 44;
    box(b, plate, kWhite, (start + tip - 6) / 2, 200, tip - 6 - start, 1.8, 0);
    b.Shade(
        plate, kWhite,
        [&](double px, double py) {
          return Clamp01(0.5 - (std::fabs(py - 200) - 0.65 * (tip - px)) * scale);
        },
        tip - 11, 193, 11, 14);
  }

  // Has to stay ahead of the knob caps and lamps drawn below.
  sprites.get();
  for (const Knob& k : knobs) {
    if (k.large()) {
      engraved(labels, plate, kWhite, upper(k.label), k.x, k.valueY - 26, 25);
    } else {
      engraved(labels, plate, kWhite, upper(k.label), k.x, k.valueY - 19, 17);
    }
    knobBody(b, plate, k);
  }

  if (!legacy_) {
    constexpr std::string_view captions[] = {"INPUT", "STAGE 1", "STAGE 2"};
    for (int i = 0; i < 3; ++i) {
      engraved(labels, plate, kYellow, captions[i], lampX[i], 444, 19);
      darkLamp(b, plate, lampX[i]);
    }
    box(b, plate, kWhite, 505, 420, 1.5, 72, 0);
  }
  engraved(labels, plate, kWhite, upper(controls[kSwitchRow].panel.label), switchX_ - 108, 407, 24);
}

void Studio::updateReadout(const std::vector<panelkit::State>& states) {
  // Picks the knob to name, if any. Of several changed values the last in row order wins, and a
  // new display word naming a knob overrides that. The word also catches a change that leaves the
  // value the same, since its count still grows: from 0x25 to 0x35 the id stays 5 but the word
  // differs.
  int marked = -1;
  for (size_t i = 0; i < knobs.size() && i < states.size(); ++i) {
    if (states[i].Value != observed_[i]) {
      observed_[i] = states[i].Value;
      marked = static_cast<int>(i);
    }
  }
  const uint64_t word = feed_->Display();
  if (word != revision_) {
    revision_ = word;
    for (size_t i = 0; i < knobs.size(); ++i) {
      // An id that belongs to no knob, such as the button's, matches nothing and leaves the choice
      // as it was.
      if (knobs[i].id == (word & 0xF)) {
        marked = static_cast<int>(i);
        break;
      }
    }
  }
  if (marked >= 0 && static_cast<size_t>(marked) < states.size()) {
    readout_ = std::string(knobs[marked].label) + ": " + states[marked].Text;
  }
}

void Studio::Paint(painter::Image image, double scale, const std::vector<panelkit::State>& states) {
  const Surface target(image);
  if (target.rect().empty()) return;
  // A new scale or size makes the brushes and the plate stale, so they are rebuilt together.
  if (!brush_ || scale != brush_->Scale() || image.width() != plate_.width() ||
      image.height() != plate_.height()) {
    preparePlate(target, scale);
  }
  Brush& b = *brush_;
  Brush& labels = *labels_;
  const Surface plate(plate_.view());
  // Also wipes the previous frame's pointers, focus rings and lit lamps.
  skin::CopyOnto(target, plate);

  // Must run before the readout part, whose key and content are the string it sets.
  updateReadout(states);
  // A part is cached under the value it shows, so whatever its callback draws must be in that
  // value or stay fixed for the brush's life. The area is the glass: 620 - 136 = 484, 272 wide.
  b.Part(
      target, plate, kReadoutPart, readout_,
      [&](const Surface& part) { dotMatrix(b, part, readout_); }, 484, 17, 272, 34);

  for (size_t i = 0; i < knobs.size() && i < states.size(); ++i) {
    const Knob& k = knobs[i];
    const panelkit::State& st = states[i];
    pointer(b, target, k, st);
    // The value text is left out while the user types a new one; the pointer is still drawn.
    if (st.Typing) continue;
    const double size = k.large() ? 26 : 20;
    b.Part(
        target, plate, knobPart(i), st.Text,
        [&](const Surface& part) { engraved(labels, part, kYellow, st.Text, k.x, k.valueY, size); },
        k.x - 68, k.valueY - 13, 136, 26);
  }

  for (int i = 0; i < 3; ++i) {
    // Levels are whole percents; at 0 the dark lamp in the plate shows.
    if (lamps_[i] > 0) litLamp(b, target, lampX[i], lamps_[i] / 100.0);
  }

  if (states.size() > kSwitchState) {
    const panelkit::State& sw = states[kSwitchState];
    // Any field of the switch's state repaints it.
    const auto shown =
        std::make_tuple(sw.ID, sw.Value, sw.Text, sw.Focused, sw.Disabled, sw.Typing);
    b.Part(
        target, plate, kButtonPart, shown,
        [&](const Surface& part) { button(b, labels, part, switchX_, sw); }, switchX_ - 170, 376,
        215, 86);
  }
}

// Leaves revision_ alone: updateReadout takes the new word during the paint, so Tick keeps asking
// for a repaint until one happens. Without meters the levels stay 0 and the lamps go dark.
bool Studio::Tick() {
  std::array<int, 3> next{};
  if (!legacy_) {
    if (const auto meters = feed_->Meters()) {
      for (int i = 0; i < 3; ++i) {
        const float m = (*meters)[i];
        // A cleared lamp stays dark while the held peak only decays (or the
        // meter stands still) and lights at the next peak above it.
        if (cleared_[i] && m <= *cleared_[i] && m > 1) {
          // The mark follows the peak down. Cleared at 1.5, a reading of 1.4 stays dark and
          // becomes the new mark, so 1.45 then lights the lamp. A reading of 1 or less drops the
          // mark.
          cleared_[i] = m;
          continue;
        }
        cleared_[i].reset();
        const double over = Clamp01(static_cast<double>(m) - 1);
        // The tiny exponent makes the lamp nearly a switch: a peak of 1 gives 0, 1.001 already
        // about 93, and 2 or more 100. Rounding to percents keeps minute meter changes from
        // causing repaints.
        next[i] = static_cast<int>(std::round(100 * std::pow(over, 0.01)));
      }
    }
  }
  bool changed = next != lamps_;
  lamps_ = next;
  if (feed_->Display() != revision_) changed = true;
  return changed;
}

bool Studio::clearLamp(double x, double y) {
  if (legacy_) return false;
  for (int i = 0; i < 3; ++i) {
    // One unit more than the lamp picture's half width of 20.
    if (std::hypot(x - lampX[i], y - kLampY) <= 21) {
      lamps_[i] = 0;
      // Remembers the held peak; without this the next Tick would light the lamp again from the
      // same reading. With no engine there is nothing to remember, and the lamp just goes dark.
      if (const auto meters = feed_->Meters()) cleared_[i] = (*meters)[i];
      return true;
    }
  }
  return false;
}

}  // namespace kestrel::crestline::panel
