/*
 * Draws measurement charts into an opaque white image and saves them as PNG. A Figure owns the
 * pixels, the drawing context and a cache of fonts; a Panel owns none of these and draws through a
 * reference to its Figure, which must outlive it. A Panel paints its background, grid, ticks and
 * labels when constructed, so later calls land on top in the order they are made. Data values
 * become pixels through axisPosition and then X or Y, while the Figure's own primitives take
 * pixels directly.
 */
#include "chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "../../common/png_writer.h"
#include "ui/skin/embedded_fonts.h"
#include "ui/skin/surface.h"

namespace kestrel::tools::analysis {
namespace {

constexpr Rgba kInk{40, 40, 46, 255};
constexpr Rgba kGrid{222, 224, 230, 255};
constexpr Rgba kFrame{120, 122, 130, 255};
constexpr double kTickPoints = 15;
constexpr double kLabelPoints = 17;

// Returns 0 at lo and 1 at hi, and goes beyond that range for values outside. On a logarithmic
// axis from 20 to 20000, the value 200 gives 1/3. The limits must differ, and must be positive on
// a logarithmic axis.
double axisPosition(const Axis& a, double v) {
  if (a.logarithmic) {
    return (std::log10(v) - std::log10(a.lo)) / (std::log10(a.hi) - std::log10(a.lo));
  }
  return (v - a.lo) / (a.hi - a.lo);
}

}  // namespace

std::vector<double> FrequencyTicks(double lo, double hi) {
  std::vector<double> out;
  for (double decade = 1; decade <= hi; decade *= 10) {
    for (double m : {1.0, 2.0, 5.0}) {
      const double v = m * decade;
      // The 0.1 % tolerance keeps a tick that equals a limit from being lost to rounding.
      if (v >= lo * 0.999 && v <= hi * 1.001) out.push_back(v);
    }
  }
  return out;
}

std::vector<double> StepTicks(double lo, double hi, double step) {
  std::vector<double> out;
  // Starts at the first multiple of step not below lo: lo = -50 with step 20 begins at -40. The
  // step must be positive. The small allowance at the end keeps the last tick when repeated
  // addition overshoots hi slightly.
  for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) {
    // A sum that should be zero can come out as a tiny number or as negative zero, which would be
    // printed as such on the axis.
    out.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
  }
  return out;
}

// The %g format keeps six significant digits and drops trailing zeros.
std::string NumberText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string HertzText(double hz) {
  if (hz >= 1000) return NumberText(hz / 1000) + "k";
  return NumberText(hz);
}

Figure::Figure(int width, int height, const std::string& title) : image_(width, height) {
  image_.fill(Rgba{255, 255, 255, 255});
  // The context draws straight into image_, which is declared before it and so is destroyed after
  // it.
  context_ = painter::NewContextForImageWithOptions(image_.view(), {});
  Text(width / 2.0, 42, title, 24, kInk, Align::Centre, true);
}

Figure::~Figure() = default;

skin::Face& Figure::face(double points, bool bold) {
  // Sizes are cached to a quarter of a point: 15 and 15.1 both give the key 60 and share the face
  // made for whichever came first. Faces are held by pointer and stay until the figure is
  // destroyed, so a returned reference remains valid as the cache grows.
  auto key = std::make_pair(static_cast<int>(std::lround(points * 4)), bold);
  auto& slot = faces_[key];
  if (!slot) {
    slot = std::make_unique<skin::Face>(
        skin::Embedded(bold ? skin::EmbeddedFont::LiberationSansBold
                            : skin::EmbeddedFont::LiberationSansRegular),
        points);
  }
  return *slot;
}

void Figure::Segments(const std::vector<double>& xy, Rgba colour, double width) {
  // Each segment becomes a quadrilateral; all of them go into one path, so
  // the non-zero rule joins overlapping pieces without darker seams.
  context_->SetFillColor(colour);
  context_->ResetPath();
  const double half = width / 2;
  bool any = false;
  // The list is x, y, x, y, and each step moves one point on, so the end of one segment starts the
  // next. Fewer than two points draw nothing.
  for (size_t i = 0; i + 3 < xy.size(); i += 2) {
    const double x0 = xy[i], y0 = xy[i + 1], x1 = xy[i + 2], y1 = xy[i + 3];
    const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    // Written as a negation so that a NaN length is skipped too, along with zero lengths that have
    // no direction.
    if (!(len > 1e-9)) continue;
    // Extended by half the width at both ends so consecutive pieces overlap.
    const double ux = dx / len * half, uy = dy / len * half;
    // The normal is the direction turned by 90 degrees. A line from (0,0) to (10,0) of width 2
    // gets the corners (-1,1), (11,1), (11,-1) and (-1,-1). Every piece winds the same way, so
    // overlaps never cancel under the non-zero rule.
    const double nx = -uy, ny = ux;
    context_->MoveTo(x0 - ux + nx, y0 - uy + ny);
    context_->LineTo(x1 + ux + nx, y1 + uy + ny);
    context_->LineTo(x1 + ux - nx, y1 + uy - ny);
    context_->LineTo(x0 - ux - nx, y0 - uy - ny);
    context_->ClosePolygon();
    any = true;
  }
  if (any) context_->FillPath();
  context_->ResetPath();
}

void Figure::Polygon(const std::vector<double>& xy, Rgba colour) {
  // Three points, or six numbers, are the least that enclose an area.
  if (xy.size() < 6) return;
  context_->SetFillColor(colour);
  context_->ResetPath();
  context_->MoveTo(xy[0], xy[1]);
  for (size_t i = 2; i + 1 < xy.size(); i += 2) context_->LineTo(xy[i], xy[i + 1]);
  context_->ClosePolygon();
  context_->FillPath();
  context_->ResetPath();
}

void Figure::Rectangle(double x, double y, double w, double h, Rgba colour) {
  context_->SetFillColor(colour);
  context_->FillRectangle(x, y, w, h);
}

void Figure::Text(double x, double y, const std::string& text, double points, Rgba colour,
                  Align align, bool bold) {
  skin::Face& f = face(points, bold);
  // Positions are in 64ths of a pixel, as is the advance. Text 640 units wide centred on x = 100
  // starts at 6400 - 320 = 6080, which is pixel 95.
  int64_t x64 = std::llround(x * 64);
  const int64_t advance = f.Advance(text);
  if (align == Align::Centre) x64 -= advance / 2;
  if (align == Align::Right) x64 -= advance;
  f.Draw(skin::Surface(image_.view()), colour, text, x64, std::llround(y * 64));
}

void Figure::SavePng(const std::string& path) {
  // The figure is opaque, so its premultiplied pixels are plain RGB.
  std::vector<uint8_t> rgb(static_cast<size_t>(width()) * height() * 3);
  const auto& bytes = image_.bytes();
  // The image has four bytes per pixel and the output three, so the two indices advance at
  // different rates and the fourth byte is dropped.
  for (size_t i = 0, o = 0; o < rgb.size(); i += 4, o += 3) {
    rgb[o] = bytes[i];
    rgb[o + 1] = bytes[i + 1];
    rgb[o + 2] = bytes[i + 2];
  }
  WritePng(path, {rgb.data(), width(), height(), false}, PngUse::kSmallest);
}

Panel::Panel(Figure& figure, double x, double y, double width, double height, Axis xAxis,
             Axis yAxis, std::string title)
    : figure_(figure),
      x0_(x + 78),
      y0_(y + 34),
      x1_(x + width - 16),
      y1_(y + height - 56),
      x_(std::move(xAxis)),
      y_(std::move(yAxis)) {
  // The frame is drawn after the grid so that grid lines do not cross it.
  figure_.Rectangle(x0_, y0_, x1_ - x0_, y1_ - y0_, Rgba{250, 250, 252, 255});
  auto tickText = [](const Axis& a, double v) {
    return a.tickText != nullptr ? a.tickText(v) : NumberText(v);
  };
  for (double t : x_.ticks) {
    const double px = X(t);
    figure_.Segments({px, y0_, px, y1_}, kGrid, 1);
    figure_.Segments({px, y1_, px, y1_ + 6}, kFrame, 1.2);
    figure_.Text(px, y1_ + 24, tickText(x_, t), kTickPoints, kInk, Figure::Align::Centre);
  }
  for (double t : y_.ticks) {
    const double py = Y(t);
    figure_.Segments({x0_, py, x1_, py}, kGrid, 1);
    figure_.Segments({x0_ - 6, py, x0_, py}, kFrame, 1.2);
    figure_.Text(x0_ - 10, py + 5, tickText(y_, t), kTickPoints, kInk, Figure::Align::Right);
  }
  figure_.Segments({x0_, y0_, x1_, y0_, x1_, y1_, x0_, y1_, x0_, y0_}, kFrame, 1.4);
  figure_.Text((x0_ + x1_) / 2, y1_ + 48, x_.label, kLabelPoints, kInk, Figure::Align::Centre);
  figure_.Text(x0_ - 70, y0_ - 10, y_.label, kLabelPoints, kInk, Figure::Align::Left);
  figure_.Text((x0_ + x1_) / 2, y0_ - 10, title, kLabelPoints, kInk, Figure::Align::Centre, true);
}

double Panel::X(double v) const {
  // Not clamped, so a value outside the axis lands beside the plot area; callers choose x data and
  // ticks that fit.
  return x0_ + axisPosition(x_, v) * (x1_ - x0_);
}

double Panel::Y(double v) const {
  const double t = std::clamp(axisPosition(y_, v), 0.0, 1.0);
  // Pixel rows grow downwards, so larger values are subtracted from the bottom edge. On an axis
  // from -60 to 0 between rows 344 and 34, -30 lands on row 189, and -90 is held at 344.
  return y1_ - t * (y1_ - y0_);
}

void Panel::Line(const std::vector<double>& xs, const std::vector<double>& ys, Rgba colour,
                 double width) {
  std::vector<double> xy;
  xy.reserve(xs.size() * 2);
  for (size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
    // A dropped point leaves no gap: its neighbours are joined directly. Surplus values in the
    // longer list are ignored.
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) continue;
    // Zero has no place on a logarithmic axis, which matters for the 0 Hz bin of a spectrum.
    if (x_.logarithmic && xs[i] <= 0) continue;
    xy.push_back(X(xs[i]));
    xy.push_back(Y(ys[i]));
  }
  figure_.Segments(xy, colour, width);
}

void Panel::Markers(const std::vector<double>& xs, const std::vector<double>& ys, Mark mark,
                    Rgba colour, double size) {
  for (size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
    const double cx = X(xs[i]), cy = Y(ys[i]), r = size / 2;
    if (mark == Mark::Circle) {
      std::vector<double> ring;
      // Seventeen points make sixteen sides, the last point repeating the first to close the ring.
      for (int k = 0; k <= 16; ++k) {
        const double a = 2 * M_PI * k / 16;
        ring.push_back(cx + r * std::cos(a));
        ring.push_back(cy + r * std::sin(a));
      }
      figure_.Segments(ring, colour, 1.8);
    } else {
      figure_.Segments({cx - r, cy - r, cx + r, cy + r}, colour, 1.8);
      figure_.Segments({cx - r, cy + r, cx + r, cy - r}, colour, 1.8);
    }
  }
}

void Panel::Legend(const std::string& text, Rgba colour) {
  // The first baseline is 24 pixels below the top edge and each call adds 24 more. The white box
  // hides whatever lies under it, so the legend belongs after the lines.
  const double y = y0_ + 24 + 24 * legendRows_++;
  figure_.Rectangle(x1_ - 338, y - 18, 332, 24, Rgba{255, 255, 255, 255});
  figure_.Segments({x1_ - 330, y - 5, x1_ - 300, y - 5}, colour, 3);
  figure_.Text(x1_ - 292, y, text, kTickPoints, kInk, Figure::Align::Left);
}

}  // namespace kestrel::tools::analysis
