// The clipper's skin: a brushed-steel plate with the knobs' bodies, captions
// and frames painted once per scale, and on every paint only what moves (the
// pointers, the value texts, the lit lamps, the readout and the button).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crestline/panel/feed.h"
#include "crestline/panel/knobs.h"
#include "ui/painter/image.h"
#include "ui/panelkit/layout.h"
#include "ui/skin/brush.h"

namespace kestrel::crestline::panel {

// x of the lamps' centres: the input, stage 1 and stage 2.
inline constexpr std::array<double, 3> lampX = {125, 267, 410};

// Editor thread only (paint, tick and presses); reads the meters and the
// display word through its feed.
class Studio final : public panelkit::Skin {
 public:
  // The knobs' first values come from `source` (read here only).
  Studio(std::shared_ptr<const Feed> feed, const panelkit::Source& source);

  void Paint(painter::Image image, double scale,
             const std::vector<panelkit::State>& states) override;
  bool Tick() override;

  // A press on the background: a lit lamp under it goes dark until the
  // engine reports a new peak above the one held at the press (the held peak
  // decays for seconds, so the next tick alone would light it again).
  // Returns whether the press was used.
  bool clearLamp(double x, double y);

  double switchX() const { return switchX_; }
  const std::string& readout() const { return readout_; }
  int lamp(int i) const { return lamps_[i]; }

 private:
  void preparePlate(const skin::Surface& image, double scale);
  void updateReadout(const std::vector<panelkit::State>& states);

  std::shared_ptr<const Feed> feed_;
  bool legacy_;
  double switchX_;
  std::optional<skin::Brush> brush_;
  std::optional<skin::Brush> labels_;
  painter::ImageBuffer plate_;
  std::array<int, 3> lamps_{};
  // The held peak a press cleared each lamp at, until a higher peak comes.
  std::array<std::optional<float>, 3> cleared_{};
  // The last value seen of each knob, by knob.
  std::array<double, knobs.size()> observed_{};
  uint64_t revision_;
  std::string readout_;
};

}  // namespace kestrel::crestline::panel
