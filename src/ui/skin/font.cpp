/*
 * Turns font bytes into shaped, antialiased text on a pixel surface. ParseFont tests the bytes
 * with a short-lived FreeType face, reads the cap height and keeps a HarfBuzz face in a record
 * that copies of a Font share. A Face opens its own FreeType face over the same bytes and adds a
 * HarfBuzz font at the same size, so shaped positions and rendered outlines agree. Advance and
 * Draw both shape into the Face's single buffer, so glyph arrays taken from it hold only until the
 * next shaping.
 */
#include "ui/skin/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>
#include <pixman.h>

#include <cmath>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrel::skin {
namespace {

// One FreeType library for the process. Opening and closing faces changes the
// library's lists, so those calls hold the mutex; a face once open is used by
// its owner alone.
struct Library {
  FT_Library lib = nullptr;
  std::mutex mu;
  Library() {
    if (FT_Init_FreeType(&lib) != 0) throw std::runtime_error("skin: FreeType does not start");
  }
};

// Built on the first call; concurrent first callers wait for that one construction, and if it
// throws, the next call tries again.
Library& library() {
  static Library* l = new Library();  // never freed: faces may outlive static destructors
  return *l;
}

// FreeType reads the bytes in place, so they must outlive the returned face. Null means failure,
// which the callers turn into an exception.
FT_Face openFace(std::span<const unsigned char> data) {
  Library& l = library();
  std::lock_guard lock(l.mu);
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(l.lib, data.data(), static_cast<FT_Long>(data.size()), 0, &face) != 0) {
    return nullptr;
  }
  return face;
}

void closeFace(FT_Face face) {
  // Null gets here when ParseFont gives up on a failed probe, and when a State is destroyed before
  // its face was opened.
  if (face == nullptr) return;
  Library& l = library();
  std::lock_guard lock(l.mu);
  FT_Done_Face(face);
}

// Pair kerning stays on; substitutions that would change which glyphs a text
// is made of stay off, so a text measures as the sum of its characters'
// glyphs and their kerning.
const hb_feature_t kFeatures[] = {
    {HB_TAG('k', 'e', 'r', 'n'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'a', 'l', 't'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
};

}  // namespace

struct Font::Parsed {
  std::span<const unsigned char> data;
  hb_face_t* hb = nullptr;
  double capHeight = 0;
  ~Parsed() { hb_face_destroy(hb); }
};

double Font::capHeightRatio() const {
  return parsed_ ? parsed_->capHeight : 0;
}

Font ParseFont(std::span<const unsigned char> data, double capitals) {
  FT_Face probe = data.empty() ? nullptr : openFace(data);
  // Fonts without scalable outlines are refused as well, because Draw renders outlines.
  if (probe == nullptr || !FT_IS_SCALABLE(probe)) {
    closeFace(probe);
    throw std::runtime_error("skin: font does not parse");
  }
  auto parsed = std::make_shared<Font::Parsed>();
  parsed->data = data;
  // The cap height field exists from version 2 of the OS/2 table on. A cap height of 700 in an em
  // of 1000 units gives 0.7; otherwise the ratio stays 0.
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(probe, FT_SFNT_OS2));
      os2 != nullptr && os2->version >= 2 && probe->units_per_EM > 0) {
    parsed->capHeight = static_cast<double>(os2->sCapHeight) / probe->units_per_EM;
  }
  // The OS/2 table belongs to the probe, so it must be read before this call.
  closeFace(probe);
  hb_blob_t* blob =
      hb_blob_create(reinterpret_cast<const char*>(data.data()), static_cast<unsigned>(data.size()),
                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  // The face takes its own reference to the blob, so the destroy below drops just the local one.
  // The blob points at the caller's bytes without copying them.
  parsed->hb = hb_face_create(blob, 0);
  hb_blob_destroy(blob);
  // Immutable, so that Faces on different threads can build their fonts from it.
  hb_face_make_immutable(parsed->hb);
  Font f;
  f.parsed_ = std::move(parsed);
  f.capitals_ = capitals;
  return f;
}

struct Face::State {
  FT_Face ft = nullptr;
  hb_font_t* hb = nullptr;
  hb_buffer_t* buffer = nullptr;
  std::vector<uint8_t> mask;  // glyph coverage, rows padded to 4 bytes for pixman

  // Also runs on a half-built State when the Face constructor throws; each of the three calls
  // accepts null.
  ~State() {
    hb_buffer_destroy(buffer);
    hb_font_destroy(hb);
    closeFace(ft);
  }

  // Shapes the text into `buffer`; returns the glyph count.
  unsigned shape(std::string_view text) {
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0,
                       static_cast<int>(text.size()));
    // Clearing the buffer also dropped its script, direction and language, and shaping needs a
    // direction, so they are guessed anew from each text.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(hb, buffer, kFeatures, sizeof kFeatures / sizeof kFeatures[0]);
    return hb_buffer_get_length(buffer);
  }
};

Face::Face(const Font& font, double points) : font_(font), points_(points) {
  if (font.empty()) throw std::runtime_error("skin: face of an empty font");
  auto s = std::make_unique<State>();
  s->ft = openFace(font.parsed_->data);
  // FreeType sizes are in 1/64 point: 12.5 points give 800. A size that rounds to 0 is refused
  // below.
  const auto size = static_cast<FT_F26Dot6>(std::lround(points * 64));
  if (s->ft == nullptr || size <= 0 || FT_Set_Char_Size(s->ft, 0, size, 72, 72) != 0) {
    throw std::runtime_error("skin: no face at " + std::to_string(points) + " points");
  }
  s->hb = hb_font_create(font.parsed_->hb);
  hb_ot_font_set_funcs(s->hb);
  // With the em scaled to the same number, HarfBuzz reports 1/64 pixels: at 800, an advance of 600
  // in a 1000-unit em becomes 480, or 7.5 pixels.
  hb_font_set_scale(s->hb, static_cast<int>(size), static_cast<int>(size));
  s->buffer = hb_buffer_create();
  state_ = std::move(s);
}

// Defaulted here because unique_ptr needs the complete State to delete it.
Face::~Face() = default;
Face::Face(Face&&) noexcept = default;
Face& Face::operator=(Face&&) noexcept = default;

int64_t Face::Advance(std::string_view text) const {
  if (text.empty()) return 0;
  const unsigned n = state_->shape(text);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(state_->buffer, nullptr);
  int64_t advance = 0;
  for (unsigned i = 0; i < n; ++i) advance += pos[i].x_advance;
  return advance;
}

void Face::Draw(const Surface& target, painter::Rgba ink, std::string_view text, int64_t x,
                int64_t y) const {
  // pixman takes rows as 32-bit words, so a stride that is not a multiple of 4 draws nothing.
  if (text.empty() || target.pixels.empty() || target.pixels.stride() % 4 != 0) return;
  State& s = *state_;
  const unsigned n = s.shape(text);
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(s.buffer, nullptr);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(s.buffer, nullptr);

  // On a little-endian machine this format is the byte order R, G, B, A in memory.
  pixman_image_t* dst = pixman_image_create_bits(
      PIXMAN_a8b8g8r8, target.pixels.width(), target.pixels.height(),
      reinterpret_cast<uint32_t*>(target.pixels.data()), target.pixels.stride());
  // Widens 8 bits to 16 over the full range: 255 * 257 = 65535.
  const pixman_color_t colour{
      static_cast<uint16_t>(ink.r * 257), static_cast<uint16_t>(ink.g * 257),
      static_cast<uint16_t>(ink.b * 257), static_cast<uint16_t>(ink.a * 257)};
  pixman_image_t* src = pixman_image_create_solid_fill(&colour);

  int64_t penX = x, penY = y;
  for (unsigned i = 0; i < n; ++i) {
    // HarfBuzz offsets point up; device rows run down.
    const int64_t gx = penX + pos[i].x_offset;
    const int64_t gy = penY - pos[i].y_offset;
    // The pen moves before any of the skips below, so a glyph without a bitmap, such as a space,
    // still takes up its width.
    penX += pos[i].x_advance;
    penY -= pos[i].y_advance;
    if (FT_Load_Glyph(s.ft, info[i].codepoint, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        s.ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
      continue;
    }
    // The sub-pixel part of the origin moves the outline; the whole pixels
    // place the bitmap.
    const int64_t ix = gx >> 6, iy = gy >> 6;
    // Shift and mask split negative positions correctly too: gx = -70 gives ix = -2 and a
    // remainder of 58, as -2 * 64 + 58 = -70. The y part is negated because outlines run upwards.
    FT_Outline_Translate(&s.ft->glyph->outline, static_cast<FT_Pos>(gx & 63),
                         -static_cast<FT_Pos>(gy & 63));
    if (FT_Render_Glyph(s.ft->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
    const FT_Bitmap& bm = s.ft->glyph->bitmap;
    if (bm.width == 0 || bm.rows == 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) continue;
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    // Rounds up to a multiple of 4: a width of 5 gives a stride of 8.
    const int stride = (w + 3) & ~3;
    s.mask.assign(static_cast<size_t>(stride) * h, 0);
    for (int row = 0; row < h; ++row) {
      const unsigned char* from =
          bm.pitch >= 0 ? bm.buffer + row * bm.pitch : bm.buffer + (h - 1 - row) * -bm.pitch;
      std::copy(from, from + w, s.mask.begin() + static_cast<size_t>(row) * stride);
    }
    // Wraps s.mask without copying, so this image must be released before the next glyph refills
    // the vector.
    pixman_image_t* mask = pixman_image_create_bits(
        PIXMAN_a8, w, h, reinterpret_cast<uint32_t*>(s.mask.data()), stride);
    const int64_t dx = ix + s.ft->glyph->bitmap_left - target.x;
    const int64_t dy = iy - s.ft->glyph->bitmap_top - target.y;
    // Tested in 64 bits, so that the casts to int below cannot cut off a far-away position. At dx
    // = -w the glyph ends just left of the target.
    if (dx > -w && dy > -h && dx < target.pixels.width() && dy < target.pixels.height()) {
      pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, static_cast<int>(dx),
                               static_cast<int>(dy), w, h);
    }
    pixman_image_unref(mask);
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

}  // namespace kestrel::skin
