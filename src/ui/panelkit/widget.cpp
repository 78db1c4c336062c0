/*
 * Turns pointer, wheel and keyboard actions on dials and switches into calls on the Panel, through
 * which values are read and written. hit() names the part under a point, and a dial's press() acts
 * on that part. Pressing a dial's body only records where a drag starts, while pressing a switch
 * changes its value at once.
 */
#include "ui/panelkit/widget.h"

#include <algorithm>
#include <cmath>

#include "ui/panelkit/panel.h"

namespace kestrel::panelkit {

DialWidget::DialWidget(WidgetBase base, const Dial& dial)
    : Widget(std::move(base)),
      x_(dial.X),
      y_(dial.Y),
      r_(dial.Radius == 0 ? 24 : dial.Radius),
      valueY_(dial.ValueY),
      place_(dial.Place),
      at_(dial.At) {
  // A ValueY of 0 counts as unset: with Y 100 and radius 24 the field centres on 138.
  if (valueY_ == 0) valueY_ = y_ + r_ + 14;
  if (!place_) place_ = [](double v) { return v; };
  if (!at_) at_ = [](double t) { return t; };
}

void DialWidget::enter(Panel& panel) {
  panel.openEntry(*this);
}

std::optional<Rect> DialWidget::field() const {
  const double fw = std::max(56.0, 16 + 2 * r_);
  return Rect{x_ - fw / 2, valueY_ - 10, fw, 20};
}

Part DialWidget::hit(double x, double y) const {
  if (std::hypot(x - x_, y - y_) <= r_ + 4) return Part::Body;
  if (field()->contains(x, y)) return Part::Field;
  return Part::None;
}

void DialWidget::press(Panel& panel, Part part, double x, double y) {
  if (part == Part::Field) {
    panel.openEntry(*this);
    return;
  }
  if (part != Part::Body || !panel.hold(*this)) return;
  panel.raw_ = place(std::clamp(panel.value(*this), 0.0, 1.0));
  panel.lastX_ = x;
  panel.lastY_ = y;
}

bool DialWidget::turn(Panel& panel, double n) {
  const double v = panel.value(*this);
  const double next = panel.moved(*this, v, n);
  // Comparing with the snapped current value means a turn that stays on the same step sets
  // nothing, yet still counts as taken.
  if (next != panel.snap(*this, v)) panel.set(*this, next);
  return true;
}

SwitchWidget::SwitchWidget(WidgetBase base, const Switch& toggle)
    : Widget(std::move(base)), hitTest_(toggle.Hit) {
  // enter() flips by subtracting the snapped value from 1, which needs a single step.
  base_.steps = 1;
}

void SwitchWidget::enter(Panel& panel) {
  panel.set(*this, 1 - panel.snap(*this, panel.value(*this)));
}

Part SwitchWidget::hit(double x, double y) const {
  return hitTest_ && hitTest_(x, y) ? Part::Body : Part::None;
}

void SwitchWidget::press(Panel& panel, Part, double, double) {
  enter(panel);
}

}  // namespace kestrel::panelkit
