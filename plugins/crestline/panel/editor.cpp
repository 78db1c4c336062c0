/*
 * Turns the parameter table's knob rows and its switch row into panel kit controls, with one
 * shared studio as their skin. The controls go in as the knobs in row order and then the button,
 * the order in which the studio reads their states back. The view is then made over the same
 * source that gave the knobs their starting values.
 */
#include "crestline/panel/editor.h"

#include <cmath>
#include <utility>

#include "crestline/panel/knobs.h"
#include "crestline/panel/studio.h"
#include "ui/panelkit/editor.h"

namespace kestrel::crestline::panel {

panelkit::Layout layout(std::shared_ptr<const Feed> feed, const panelkit::Source& source) {
  // Read before the feed is moved into the studio; afterwards the pointer here is empty.
  const bool legacy = feed->Legacy();
  auto studio = std::make_shared<Studio>(std::move(feed), source);
  panelkit::Layout l;
  l.Title = legacy ? "Crestline (2008)" : "Crestline";
  l.Width = kPanelWidth;
  l.Height = kPanelHeight;
  // The hook shares the skin: a copy of it may outlive this layout.
  l.BackgroundPress = [studio](double x, double y) { return studio->clearLamp(x, y); };
  for (const Knob& k : knobs) {
    panelkit::Dial d;
    d.common.ID = k.id;
    d.common.Format = [k](double v) { return k.format(v); };
    d.X = k.x;
    d.Y = k.y;
    d.Radius = k.r;
    d.ValueY = k.valueY;
    if (k.order()) {
      // The low orders get more of the knob's travel.
      d.Place = [](double v) { return std::sqrt(v); };
      // The inverse of Place, so dragging and drawing agree: value 0.25 sits at travel 0.5, and
      // travel 0.5 gives 0.25 back.
      d.At = [](double t) { return t * t; };
    }
    l.Controls.emplace_back(std::move(d));
  }
  panelkit::Switch hardClip;
  hardClip.common.ID = controls[kSwitchRow].id;
  // The engraved caption left of the button belongs to it.
  hardClip.Hit = [x = studio->switchX(), y = controls[kSwitchRow].panel.y](double px, double py) {
    return px >= x - 170 && px <= x + 39 && std::fabs(py - y) <= 39;
  };
  hardClip.X = studio->switchX();
  hardClip.Y = controls[kSwitchRow].panel.y;
  l.Controls.emplace_back(std::move(hardClip));
  // Comes last, because the button's position above is still read through this pointer.
  l.Skin = std::move(studio);
  return l;
}

std::unique_ptr<framework::EditorView> newEditor(std::shared_ptr<const Feed> feed,
                                                 const panelkit::Source& source,
                                                 const framework::EditorContext& context) {
  return panelkit::NewEditor(context, source, layout(std::move(feed), source));
}

}  // namespace kestrel::crestline::panel
