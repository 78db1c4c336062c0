// The declarative description of a panel: its controls bound to parameter
// ids, the skin that paints them and the states the skin is handed. Filled
// in by the effect, read by the panel kit; coordinates are logical panel
// units (the layout's Width by Height).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "framework/param/parameter.h"
#include "ui/painter/image.h"

namespace kestrel::panelkit {

// What every control carries. All hooks are optional.
struct Common {
  uint32_t ID = 0;    // the parameter id
  std::string Label;  // empty: the parameter's name
  // False disables the control (it is skipped by hit testing and focus).
  std::function<bool()> Enabled;
  // Maps the parameter's normalised value to the value the control shows and edits.
  std::function<double(double)> Value;
  // The display text of a control value.
  std::function<std::string(double)> Format;
  // Reads typed text as a plain value; false when it cannot.
  std::function<std::pair<double, bool>(std::string_view)> Parse;
  // Replaces the host edit protocol: receives every new control value.
  std::function<void(double)> Edit;
};

// A rotary knob centred on (X, Y) with a value field under it.
struct Dial {
  Common common;
  double X = 0, Y = 0;
  double Radius = 0;  // 0: 24
  double ValueY = 0;  // centre line of the value field; 0: Y + radius + 14
  // Value 0..1 to travel position 0..1 and back; both or neither.
  std::function<double(double)> Place;
  std::function<double(double)> At;
  std::string Low, High;  // end captions of the skinless look
};

// A two-state button.
struct Switch {
  std::function<bool(double x, double y)> Hit;  // the hit area
  Common common;
  double X = 0, Y = 0;
};

using Control = std::variant<Dial, Switch>;

inline const Common& CommonOf(const Control& c) {
  return std::visit([](const auto& k) -> const Common& { return k.common; }, c);
}

// One control as the skin paints it.
struct State {
  uint32_t ID = 0;
  double Value = 0;  // the control value (after the Value hook)
  std::string Text;  // the display text of Value
  bool Focused = false;
  bool Disabled = false;
  bool Typing = false;  // the text-entry box is open on this control
};

// Paints the whole panel. Editor (UI) thread only.
class Skin {
 public:
  virtual ~Skin() = default;
  // Covers every pixel of the RGBA (premultiplied) image at `scale` device
  // pixels per logical unit; one state per control, in layout order.
  virtual void Paint(painter::Image image, double scale, const std::vector<State>& states) = 0;
  // True when the skin wants a repaint for reasons of its own (meters, lamps).
  virtual bool Tick() = 0;
};

// Where the panel finds the parameters of its controls.
class Source {
 public:
  virtual ~Source() = default;
  // The parameter with this id, or null.
  virtual const param::Parameter* Get(uint32_t id) const = 0;
};

// The parameter registry as a Source.
class RegistrySource : public Source {
 public:
  explicit RegistrySource(const param::Registry& registry) : registry_(registry) {}
  const param::Parameter* Get(uint32_t id) const override { return registry_.Get(id); }

 private:
  const param::Registry& registry_;
};

struct Layout {
  std::string Title;  // also the editor window's title
  int Width = 0, Height = 0;
  // In hit-test priority and keyboard focus order.
  std::vector<Control> Controls;
  std::shared_ptr<panelkit::Skin> Skin;
  // Called when a press hits no control; returns whether it was used.
  std::function<bool(double x, double y)> BackgroundPress;
};

}  // namespace kestrel::panelkit
