// The scanline polygon rasterizer: edges are cut into cells of one pixel
// with 1/256-pixel precision, each cell keeping the signed vertical extent
// its edges cross (`cover`) and twice the area they leave to their right
// (`area`); a sweep along every row turns the running cover sum into 8-bit
// coverage under the non-zero winding rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel::painter {

// A run of pixels on one row: either each with its own coverage (`covers`)
// or, when `covers` is null, all with the coverage `cover` (0..255).
struct Span {
  int x = 0;
  int length = 0;
  const uint8_t* covers = nullptr;
  uint8_t cover = 0;
};

class Rasterizer {
 public:
  Rasterizer();

  // Forgets every polygon; keeps the clip box and the buffers.
  void Reset();
  // Edges are cut to the box x1 <= x <= x2, y1 <= y <= y2 (pixels) before
  // they become cells; parts left or right of it run along its sides, so
  // the cover they carry is kept.
  void SetClipBox(double x1, double y1, double x2, double y2);
  // Starts a new polygon, closing the open one. Pixel coordinates; they must
  // be finite (the caller drops a path that is not).
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  // Adds the edge back to the polygon's start.
  void ClosePolygon();

  // Calls emit(y, spans, count) for every row that has coverage, top to
  // bottom, spans left to right. The spans stay valid during the call only.
  template <typename Emit>
  void Sweep(Emit&& emit);

 private:
  struct Cell {
    int x, y, cover, area;
  };

  void clipLineTo(double x, double y);
  void clipLineY(double x1, double y1, double x2, double y2, unsigned f1, unsigned f2);
  unsigned clipFlags(double x, double y) const;
  unsigned clipFlagsY(double y) const;
  void line(int x1, int y1, int x2, int y2);
  void hline(int ey, int x1, int y1, int x2, int y2);
  void setCurrentCell(int x, int y);
  void addCurrentCell();
  void sortCells();
  int coverage(long long area) const;
  void rowSpans(std::size_t first, std::size_t end);

  std::vector<Cell> cells_;
  Cell current_{};
  bool sorted_ = false;

  double clipX1_ = 0, clipY1_ = 0, clipX2_ = 0, clipY2_ = 0;
  double startX_ = 0, startY_ = 0;  // the open polygon's first vertex
  double lastX_ = 0, lastY_ = 0;    // the previous vertex
  unsigned lastFlags_ = 0;          // its clip flags
  bool open_ = false;               // a polygon has vertices and no close yet

  uint8_t gamma_[256];
  std::vector<uint8_t> covers_;  // coverage per pixel of the row being swept
  std::vector<Span> spans_;
};

template <typename Emit>
void Rasterizer::Sweep(Emit&& emit) {
  ClosePolygon();
  sortCells();
  std::size_t i = 0;
  while (i < cells_.size()) {
    std::size_t end = i;
    while (end < cells_.size() && cells_[end].y == cells_[i].y) ++end;
    rowSpans(i, end);
    if (!spans_.empty()) emit(cells_[i].y, spans_.data(), spans_.size());
    i = end;
  }
}

}  // namespace kestrel::painter
