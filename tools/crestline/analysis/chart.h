// Measurement charts drawn with the project's vector painter and fonts: a
// figure of one or more panels, each with linear or logarithmic axes,
// labelled ticks, lines, markers and a legend, saved as PNG.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/painter/context.h"
#include "ui/painter/image.h"
#include "ui/skin/font.h"

namespace kestrel::tools::analysis {

using painter::Rgba;

struct Axis {
  double lo = 0, hi = 1;
  bool logarithmic = false;
  std::string label;
  std::vector<double> ticks;
  // The text of a tick value, e.g. "1k" for 1000 Hz.
  std::string (*tickText)(double) = nullptr;
};

// Ticks for a frequency axis: 10, 20, 50, 100, ... within lo..hi.
std::vector<double> FrequencyTicks(double lo, double hi);
// Evenly spaced ticks from lo to hi, `step` apart.
std::vector<double> StepTicks(double lo, double hi, double step);
// "20", "500", "1k", "12.5k".
std::string HertzText(double hz);
// "0", "-20", "1.5".
std::string NumberText(double v);

class Figure;

// One plotting area of a figure, in device pixels.
class Panel {
 public:
  Panel(Figure& figure, double x, double y, double width, double height, Axis xAxis, Axis yAxis,
        std::string title);

  // Device position of a data point (clamped into the plot area for y).
  double X(double v) const;
  double Y(double v) const;

  // A polyline through the points, clipped to the plot area vertically.
  void Line(const std::vector<double>& xs, const std::vector<double>& ys, Rgba colour,
            double width);
  // Markers at the points: circles or crosses.
  enum class Mark { Circle, Cross };
  void Markers(const std::vector<double>& xs, const std::vector<double>& ys, Mark mark, Rgba colour,
               double size);
  // A legend row in the top right corner (rows stack downwards).
  void Legend(const std::string& text, Rgba colour);

 private:
  Figure& figure_;
  double x0_, y0_, x1_, y1_;
  Axis x_, y_;
  int legendRows_ = 0;
};

class Figure {
 public:
  Figure(int width, int height, const std::string& title);
  ~Figure();

  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  painter::ImageBuffer& image() { return image_; }

  // Writes the figure as an 8-bit RGB PNG; throws Failure when it cannot.
  void SavePng(const std::string& path);

  // Drawing primitives shared by the panels.
  void Segments(const std::vector<double>& xy, Rgba colour, double width);
  void Polygon(const std::vector<double>& xy, Rgba colour);
  void Rectangle(double x, double y, double w, double h, Rgba colour);
  enum class Align { Left, Centre, Right };
  // Text with its baseline at y.
  void Text(double x, double y, const std::string& text, double points, Rgba colour, Align align,
            bool bold = false);

 private:
  skin::Face& face(double points, bool bold);

  painter::ImageBuffer image_;
  std::unique_ptr<painter::Context> context_;
  std::map<std::pair<int, bool>, std::unique_ptr<skin::Face>> faces_;
};

}  // namespace kestrel::tools::analysis
