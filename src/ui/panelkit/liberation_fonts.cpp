/*
 * Builds text faces on first use and finds them again by size and weight. Width works on a static
 * map under a mutex, while Draw uses the object's own map and places the pen in 1/64 pixels before
 * the face draws.
 */
#include "ui/panelkit/liberation_fonts.h"

#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "ui/skin/embedded_fonts.h"
#include "ui/skin/font.h"
#include "ui/skin/surface.h"

namespace kestrel::panelkit {

namespace {

using FaceKey = std::pair<double, bool>;  // size, bold

const skin::Font& fontFor(bool bold) {
  return skin::Embedded(bold ? skin::EmbeddedFont::LiberationSansBold
                             : skin::EmbeddedFont::LiberationSansRegular);
}

// Nearest integer, halves away from zero.
int64_t roundAway(double v) {
  return static_cast<int64_t>(std::round(v));
}

class LiberationFonts : public EntryFonts {
 public:
  double Width(bool bold, std::string_view text, double size) override {
    // Faces carry FreeType state: one user at a time.
    static std::mutex mu;
    static std::map<FaceKey, skin::Face> measures;
    std::lock_guard lock(mu);
    auto it = measures.find({size, bold});
    if (it == measures.end()) {
      it = measures.emplace(FaceKey{size, bold}, skin::Face(fontFor(bold), size)).first;
    }
    // Advance counts in 1/64 units, so 96 is a width of 1.5.
    return static_cast<double>(it->second.Advance(text)) / 64;
  }

  void Draw(painter::Image image, double scale, painter::Rgba ink, bool bold, double size,
            std::string_view text, double x, double y, TextAlign align) override {
    if (image.empty() || text.empty()) return;
    // The key holds the logical size without the scale: size 12 at scale 2 is a 24-pixel face
    // stored under 12. Faces kept across a scale change would be found and drawn at the wrong
    // size.
    if (scale != scale_) {
      faces_.clear();
      scale_ = scale;
    }
    auto it = faces_.find({size, bold});
    if (it == faces_.end()) {
      it = faces_.emplace(FaceKey{size, bold}, skin::Face(fontFor(bold), size * scale)).first;
    }
    const skin::Face& face = it->second;
    int64_t pen = roundAway(x * scale * 64);
    const int64_t advance = face.Advance(text);
    if (align == TextAlign::Right) pen -= advance;
    if (align == TextAlign::Centre) pen -= advance / 2;  // truncates toward zero
    // Snap to a whole pixel: (pen + 32) down to a multiple of 64.
    const int64_t shifted = pen + 32;
    // Integer division cuts toward zero, so negative positions need their own branch to round
    // down. A shifted value of 132 gives 2 * 64 = 128, and -1 gives -64.
    pen = (shifted >= 0 ? shifted / 64 : -((-shifted + 63) / 64)) * 64;
    const int64_t baseline = roundAway(y * scale) * 64;
    face.Draw(skin::Surface(image), ink, text, pen, baseline);
  }

 private:
  double scale_ = 0;
  std::map<FaceKey, skin::Face> faces_;
};

}  // namespace

std::shared_ptr<EntryFonts> NewLiberationFonts() {
  return std::make_shared<LiberationFonts>();
}

}  // namespace kestrel::panelkit
