// The panel's live controls, made from the layout's declarative ones.
#pragma once

#include <functional>
#include <optional>

#include "framework/param/parameter.h"
#include "ui/panelkit/layout.h"

namespace kestrel::panelkit {

class Panel;

// Which part of a control a point hits.
enum class Part { None = 0, Body = 1, Field = 2 };

// x <= px < x + w and y <= py < y + h.
struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  bool contains(double px, double py) const {
    return px >= x && px < x + w && py >= y && py < y + h;
  }
};

// What every widget keeps.
struct WidgetBase {
  Common common;
  const param::Parameter* param = nullptr;
  int steps = 0;     // the parameter's step count (1 for a switch)
  double wheel = 0;  // wheel notches not yet spent (with steps above 0)
};

class Widget {
 public:
  virtual ~Widget() = default;
  WidgetBase& data() { return base_; }
  const WidgetBase& data() const { return base_; }
  virtual bool isDial() const = 0;
  // The keyboard's activate action.
  virtual void enter(Panel& panel) = 0;
  // The value field, when the widget has one.
  virtual std::optional<Rect> field() const = 0;
  virtual Part hit(double x, double y) const = 0;
  // Starts the pointer action on a part.
  virtual void press(Panel& panel, Part part, double x, double y) = 0;
  // A wheel or arrow-key change of n steps; false when not taken.
  virtual bool turn(Panel& panel, double n) = 0;

 protected:
  explicit Widget(WidgetBase base) : base_(std::move(base)) {}
  WidgetBase base_;
};

class DialWidget : public Widget {
 public:
  DialWidget(WidgetBase base, const Dial& dial);
  bool isDial() const override { return true; }
  void enter(Panel& panel) override;
  std::optional<Rect> field() const override;
  Part hit(double x, double y) const override;
  void press(Panel& panel, Part part, double x, double y) override;
  bool turn(Panel& panel, double n) override;

  double place(double v) const { return place_(v); }
  double at(double t) const { return at_(t); }

 private:
  double x_, y_, r_, valueY_;
  std::function<double(double)> place_, at_;
};

class SwitchWidget : public Widget {
 public:
  SwitchWidget(WidgetBase base, const Switch& toggle);
  bool isDial() const override { return false; }
  void enter(Panel& panel) override;
  std::optional<Rect> field() const override { return std::nullopt; }
  Part hit(double x, double y) const override;
  void press(Panel& panel, Part part, double x, double y) override;
  bool turn(Panel&, double) override { return false; }

 private:
  std::function<bool(double, double)> hitTest_;
};

}  // namespace kestrel::panelkit
