#include "ui/painter/rasterizer.h"

#include <algorithm>
#include <cstdlib>

namespace kestrel::painter {

namespace {

constexpr int kShift = 8;  // 1/256-pixel sub-pixel units
constexpr int kScale = 1 << kShift;
constexpr int kMask = kScale - 1;
// Edges wider than this are split so that the products of the cell walk
// stay within 32 bits.
constexpr int kWidthLimit = 16384 << kShift;

// Nearest integer, halves away from zero.
int roundToInt(double v) {
  return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);
}
int subpixel(double v) {
  return roundToInt(v * kScale);
}

// Floor division and its non-negative remainder, as the cell walk needs them.
void floorDivide(long long p, long long d, int& quotient, int& remainder) {
  long long q = p / d;
  long long r = p % d;
  if (r < 0) {
    --q;
    r += d;
  }
  quotient = static_cast<int>(q);
  remainder = static_cast<int>(r);
}

}  // namespace

Rasterizer::Rasterizer() {
  // Master alpha 1 and gamma 1: the identity table.
  for (int i = 0; i < 256; ++i) gamma_[i] = static_cast<uint8_t>(i);
}

void Rasterizer::Reset() {
  cells_.clear();
  current_ = Cell{0x7fffffff, 0x7fffffff, 0, 0};
  sorted_ = false;
  open_ = false;
}

void Rasterizer::SetClipBox(double x1, double y1, double x2, double y2) {
  clipX1_ = x1;
  clipY1_ = y1;
  clipX2_ = x2;
  clipY2_ = y2;
  covers_.assign(static_cast<size_t>(std::max(0.0, x2 - x1)) + 2, 0);
}

void Rasterizer::MoveTo(double x, double y) {
  if (sorted_) Reset();
  ClosePolygon();
  startX_ = lastX_ = x;
  startY_ = lastY_ = y;
  lastFlags_ = clipFlags(x, y);
  open_ = false;
}

void Rasterizer::LineTo(double x, double y) {
  if (sorted_) Reset();
  clipLineTo(x, y);
  open_ = true;
}

void Rasterizer::ClosePolygon() {
  if (!open_) return;
  clipLineTo(startX_, startY_);
  open_ = false;
}

// Flags: 1 right of the box, 2 below it, 4 left of it, 8 above it.
unsigned Rasterizer::clipFlags(double x, double y) const {
  return (x > clipX2_ ? 1u : 0u) | (y > clipY2_ ? 2u : 0u) | (x < clipX1_ ? 4u : 0u) |
         (y < clipY1_ ? 8u : 0u);
}

unsigned Rasterizer::clipFlagsY(double y) const {
  return (y > clipY2_ ? 2u : 0u) | (y < clipY1_ ? 8u : 0u);
}

void Rasterizer::clipLineY(double x1, double y1, double x2, double y2, unsigned f1, unsigned f2) {
  f1 &= 10;
  f2 &= 10;
  if ((f1 | f2) == 0) {
    line(subpixel(x1), subpixel(y1), subpixel(x2), subpixel(y2));
    return;
  }
  if (f1 == f2) return;  // wholly above or wholly below: no cover inside
  double tx1 = x1, ty1 = y1, tx2 = x2, ty2 = y2;
  if (f1 & 8) {
    tx1 = x1 + (clipY1_ - y1) * (x2 - x1) / (y2 - y1);
    ty1 = clipY1_;
  }
  if (f1 & 2) {
    tx1 = x1 + (clipY2_ - y1) * (x2 - x1) / (y2 - y1);
    ty1 = clipY2_;
  }
  if (f2 & 8) {
    tx2 = x1 + (clipY1_ - y1) * (x2 - x1) / (y2 - y1);
    ty2 = clipY1_;
  }
  if (f2 & 2) {
    tx2 = x1 + (clipY2_ - y1) * (x2 - x1) / (y2 - y1);
    ty2 = clipY2_;
  }
  line(subpixel(tx1), subpixel(ty1), subpixel(tx2), subpixel(ty2));
}

void Rasterizer::clipLineTo(double x2, double y2) {
  const unsigned f2 = clipFlags(x2, y2);
  const double x1 = lastX_, y1 = lastY_;
  const unsigned f1 = lastFlags_;
  lastX_ = x2;
  lastY_ = y2;
  lastFlags_ = f2;
  if ((f1 & 10) == (f2 & 10) && (f1 & 10) != 0) return;  // wholly above or below

  // Where the edge meets a vertical side of the box.
  auto yAt = [&](double x) { return y1 + (x - x1) * (y2 - y1) / (x2 - x1); };
  switch (((f1 & 5) << 1) | (f2 & 5)) {
    case 0:  // both within the sides
      clipLineY(x1, y1, x2, y2, f1, f2);
      break;
    case 1: {  // the end is right of the box
      double y3 = yAt(clipX2_);
      unsigned f3 = clipFlagsY(y3);
      clipLineY(x1, y1, clipX2_, y3, f1, f3);
      clipLineY(clipX2_, y3, clipX2_, y2, f3, f2);
      break;
    }
    case 2: {  // the start is right of the box
      double y3 = yAt(clipX2_);
      unsigned f3 = clipFlagsY(y3);
      clipLineY(clipX2_, y1, clipX2_, y3, f1, f3);
      clipLineY(clipX2_, y3, x2, y2, f3, f2);
      break;
    }
    case 3:  // both right of the box
      clipLineY(clipX2_, y1, clipX2_, y2, f1, f2);
      break;
    case 4: {  // the end is left of the box
      double y3 = yAt(clipX1_);
      unsigned f3 = clipFlagsY(y3);
      clipLineY(x1, y1, clipX1_, y3, f1, f3);
      clipLineY(clipX1_, y3, clipX1_, y2, f3, f2);
      break;
    }
    case 6: {  // from the right of the box to its left
      double y3 = yAt(clipX2_);
      double y4 = yAt(clipX1_);
      unsigned f3 = clipFlagsY(y3);
      unsigned f4 = clipFlagsY(y4);
      clipLineY(clipX2_, y1, clipX2_, y3, f1, f3);
      clipLineY(clipX2_, y3, clipX1_, y4, f3, f4);
      clipLineY(clipX1_, y4, clipX1_, y2, f4, f2);
      break;
    }
    case 8: {  // the start is left of the box
      double y3 = yAt(clipX1_);
      unsigned f3 = clipFlagsY(y3);
      clipLineY(clipX1_, y1, clipX1_, y3, f1, f3);
      clipLineY(clipX1_, y3, x2, y2, f3, f2);
      break;
    }
    case 9: {  // from the left of the box to its right
      double y3 = yAt(clipX1_);
      double y4 = yAt(clipX2_);
      unsigned f3 = clipFlagsY(y3);
      unsigned f4 = clipFlagsY(y4);
      clipLineY(clipX1_, y1, clipX1_, y3, f1, f3);
      clipLineY(clipX1_, y3, clipX2_, y4, f3, f4);
      clipLineY(clipX2_, y4, clipX2_, y2, f4, f2);
      break;
    }
    case 12:  // both left of the box
      clipLineY(clipX1_, y1, clipX1_, y2, f1, f2);
      break;
  }
}

void Rasterizer::addCurrentCell() {
  if (current_.area | current_.cover) cells_.push_back(current_);
}

void Rasterizer::setCurrentCell(int x, int y) {
  if (current_.x == x && current_.y == y) return;
  addCurrentCell();
  current_ = Cell{x, y, 0, 0};
}

// One edge within the row ey; y1 and y2 are sub-pixel offsets in that row.
void Rasterizer::hline(int ey, int x1, int y1, int x2, int y2) {
  int ex1 = x1 >> kShift;
  const int ex2 = x2 >> kShift;
  const int fx1 = x1 & kMask;
  const int fx2 = x2 & kMask;

  if (y1 == y2) {  // horizontal: only moves along
    setCurrentCell(ex2, ey);
    return;
  }
  if (ex1 == ex2) {  // within one cell
    const int delta = y2 - y1;
    current_.cover += delta;
    current_.area += (fx1 + fx2) * delta;
    return;
  }

  // A run of adjacent cells along the row.
  long long p = static_cast<long long>(kScale - fx1) * (y2 - y1);
  int first = kScale;
  int incr = 1;
  long long dx = static_cast<long long>(x2) - x1;
  if (dx < 0) {
    p = static_cast<long long>(fx1) * (y2 - y1);
    first = 0;
    incr = -1;
    dx = -dx;
  }
  int delta, mod;
  floorDivide(p, dx, delta, mod);
  current_.cover += delta;
  current_.area += (fx1 + first) * delta;

  ex1 += incr;
  setCurrentCell(ex1, ey);
  y1 += delta;

  if (ex1 != ex2) {
    int lift, rem;
    floorDivide(static_cast<long long>(kScale) * (y2 - y1 + delta), dx, lift, rem);
    mod -= static_cast<int>(dx);
    while (ex1 != ex2) {
      delta = lift;
      mod += rem;
      if (mod >= 0) {
        mod -= static_cast<int>(dx);
        ++delta;
      }
      current_.cover += delta;
      current_.area += kScale * delta;
      y1 += delta;
      ex1 += incr;
      setCurrentCell(ex1, ey);
    }
  }
  const int last = y2 - y1;
  current_.cover += last;
  current_.area += (fx2 + kScale - first) * last;
}

void Rasterizer::line(int x1, int y1, int x2, int y2) {
  const long long dxWide = static_cast<long long>(x2) - x1;
  if (dxWide >= kWidthLimit || dxWide <= -kWidthLimit) {
    const int cx = static_cast<int>((static_cast<long long>(x1) + x2) >> 1);
    const int cy = static_cast<int>((static_cast<long long>(y1) + y2) >> 1);
    line(x1, y1, cx, cy);
    line(cx, cy, x2, y2);
    return;
  }
  const int dx = x2 - x1;
  int dy = y2 - y1;
  const int ex1 = x1 >> kShift;
  int ey1 = y1 >> kShift;
  const int ey2 = y2 >> kShift;
  const int fy1 = y1 & kMask;
  const int fy2 = y2 & kMask;

  setCurrentCell(ex1, ey1);
  if (ey1 == ey2) {  // within one row
    hline(ey1, x1, fy1, x2, fy2);
    return;
  }

  int incr = 1;
  if (dx == 0) {  // vertical: one cell per row, all alike but the ends
    const int twoFx = (x1 - (ex1 << kShift)) << 1;
    int first = kScale;
    if (dy < 0) {
      first = 0;
      incr = -1;
    }
    int delta = first - fy1;
    current_.cover += delta;
    current_.area += twoFx * delta;
    ey1 += incr;
    setCurrentCell(ex1, ey1);
    delta = first + first - kScale;
    const int area = twoFx * delta;
    while (ey1 != ey2) {
      current_.cover = delta;
      current_.area = area;
      ey1 += incr;
      setCurrentCell(ex1, ey1);
    }
    delta = fy2 - kScale + first;
    current_.cover += delta;
    current_.area += twoFx * delta;
    return;
  }

  // Several rows: cut the edge where it crosses each row boundary.
  long long p = static_cast<long long>(kScale - fy1) * dx;
  int first = kScale;
  if (dy < 0) {
    p = static_cast<long long>(fy1) * dx;
    first = 0;
    incr = -1;
    dy = -dy;
  }
  int delta, mod;
  floorDivide(p, dy, delta, mod);
  int xFrom = x1 + delta;
  hline(ey1, x1, fy1, xFrom, first);
  ey1 += incr;
  setCurrentCell(xFrom >> kShift, ey1);

  if (ey1 != ey2) {
    int lift, rem;
    floorDivide(static_cast<long long>(kScale) * dx, dy, lift, rem);
    mod -= dy;
    while (ey1 != ey2) {
      delta = lift;
      mod += rem;
      if (mod >= 0) {
        mod -= dy;
        ++delta;
      }
      const int xTo = xFrom + delta;
      hline(ey1, xFrom, kScale - first, xTo, first);
      xFrom = xTo;
      ey1 += incr;
      setCurrentCell(xFrom >> kShift, ey1);
    }
  }
  hline(ey1, xFrom, kScale - first, x2, fy2);
}

void Rasterizer::sortCells() {
  if (sorted_) return;
  addCurrentCell();
  current_ = Cell{0x7fffffff, 0x7fffffff, 0, 0};
  std::sort(cells_.begin(), cells_.end(),
            [](const Cell& a, const Cell& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  sorted_ = true;
}

// Twice-area (in 1/65 536 pixel²) to an 8-bit coverage, non-zero rule.
int Rasterizer::coverage(long long area) const {
  long long c = area >> (kShift * 2 + 1 - 8);
  if (c < 0) c = -c;
  if (c > 255) c = 255;
  return gamma_[c];
}

// The spans of one row from its cells [first, end), sorted by x.
void Rasterizer::rowSpans(size_t first, size_t end) {
  spans_.clear();
  const int width = static_cast<int>(covers_.size()) - 2;
  // Coverage outside the clip box (from rounding at its sides) is dropped.
  auto add = [&](int x, int length, int c, bool run) {
    int from = std::max(x, 0);
    int to = std::min(x + length, width);
    if (from >= to || c == 0) return;
    if (run) {
      spans_.push_back(Span{from, to - from, nullptr, static_cast<uint8_t>(c)});
      return;
    }
    uint8_t* out = covers_.data() + from;
    *out = static_cast<uint8_t>(c);
    if (!spans_.empty()) {
      Span& back = spans_.back();
      if (back.covers != nullptr && back.x + back.length == from) {
        ++back.length;
        return;
      }
    }
    spans_.push_back(Span{from, 1, out, 0});
  };
  long long cover = 0;
  size_t i = first;
  while (i < end) {
    int x = cells_[i].x;
    long long area = cells_[i].area;
    cover += cells_[i].cover;
    ++i;
    while (i < end && cells_[i].x == x) {
      area += cells_[i].area;
      cover += cells_[i].cover;
      ++i;
    }
    if (area != 0) {
      add(x, 1, coverage(cover * (kScale * 2) - area), false);
      ++x;
    }
    if (i < end && cells_[i].x > x) add(x, cells_[i].x - x, coverage(cover * (kScale * 2)), true);
  }
}

}  // namespace kestrel::painter
