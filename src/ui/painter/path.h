// A path of straight edges: the vertices a fill consumes.
#pragma once

#include <vector>

namespace kestrel::painter {

class Path {
 public:
  enum class Command { MoveTo, LineTo, Close };
  struct Vertex {
    Command command;
    double x, y;
  };

  void Reset() { vertices_.clear(); }
  void MoveTo(double x, double y) { vertices_.push_back({Command::MoveTo, x, y}); }
  void LineTo(double x, double y) { vertices_.push_back({Command::LineTo, x, y}); }
  void Close() { vertices_.push_back({Command::Close, 0, 0}); }
  const std::vector<Vertex>& vertices() const { return vertices_; }

  // The rectangle's outline, clockwise on screen from (x, y).
  void AddRectangle(double x, double y, double width, double height);
  // The outline between the corners (x1, y1) and (x2, y2), in either order,
  // with quarter-circle corners of `radius`, reduced so that it never exceeds
  // half the width or half the height. A radius that is not above 0 gives
  // square corners. Each quarter arc is a chain of points whose chords stray
  // at most 1/8 pixel from the circle.
  void AddRoundedRectangle(double x1, double y1, double x2, double y2, double radius);

 private:
  std::vector<Vertex> vertices_;
};

}  // namespace kestrel::painter
