// The Crestline UIs of the LV2 bundle (crestline_ui.so): one per class, the
// class's panel over the UI instance's port state, registered at load time.
// The UI may run in another process than the plug-in: it makes its own
// parameter registry from the table and reads the class's meters from the
// plug-in's control outputs.
#include <array>
#include <iterator>
#include <memory>
#include <optional>

#include "crestline/lv2/plugins.h"
#include "crestline/panel/editor.h"
#include "crestline/panel/feed.h"
#include "crestline/parameter_registry.h"
#include "crestline/tables.h"
#include "lv2/ui/ui_class.h"
#include "ui/panelkit/layout.h"

namespace {

using namespace kestrel;

// The plug-ins' ports: one control input per parameter row (port index ==
// parameter id), the stereo input and output, then the current class's
// control outputs: the held peaks after the input gain, stage 1 and stage 2.
constexpr uint32_t kFirstMeterPort = crestline::kParameterCount + 4;
constexpr std::array<uint32_t, 3> kMeterPorts = {kFirstMeterPort, kFirstMeterPort + 1,
                                                 kFirstMeterPort + 2};

// What the panel reads besides the parameter values, from the port state:
// the readout names the parameter the user or the host changed last, the
// lamps follow the meter ports.
class portFeed final : public crestline::panel::Feed {
 public:
  portFeed(const lv2::ui::PortState& ports, bool legacy) : ports_(ports), legacy_(legacy) {}

  bool Legacy() const override { return legacy_; }
  uint64_t Display() const override {
    const lv2::ui::PortState::Change last = ports_.LastChange();
    return (last.Count << 4) | (last.ID & 0xF);
  }
  std::optional<std::array<float, 3>> Meters() const override {
    if (legacy_) return std::nullopt;
    return std::array<float, 3>{ports_.Output(kMeterPorts[0]), ports_.Output(kMeterPorts[1]),
                                ports_.Output(kMeterPorts[2])};
  }

 private:
  const lv2::ui::PortState& ports_;
  bool legacy_;
};

class crestlineModel final : public lv2::ui::UIModel {
 public:
  explicit crestlineModel(bool legacy)
      : legacy_(legacy), parameters_(crestline::NewParameterRegistry()), source_(*parameters_) {}

  param::Registry& Parameters() override { return *parameters_; }
  std::unique_ptr<framework::EditorView> NewEditor(const framework::EditorContext& context,
                                                   const lv2::ui::PortState& ports) override {
    return crestline::panel::newEditor(std::make_shared<portFeed>(ports, legacy_), source_,
                                       context);
  }

 private:
  bool legacy_;
  std::unique_ptr<param::Registry> parameters_;
  panelkit::RegistrySource source_;
};

lv2::ui::UIClass uiClass(const char* pluginURI, bool legacy) {
  lv2::ui::UIClass c;
  c.PluginURI = pluginURI;
  c.URI = c.PluginURI + "#ui";
  c.ControlInputs = crestline::kParameterCount;
  if (!legacy) c.Outputs.assign(kMeterPorts.begin(), kMeterPorts.end());
  c.NewModel = [legacy] { return std::make_unique<crestlineModel>(legacy); };
  return c;
}

const bool registered = [] {
  lv2::ui::RegisterUIClass(uiClass(crestline::kClipperURI, false));
  lv2::ui::RegisterUIClass(uiClass(crestline::kLegacyClipperURI, true));
  return true;
}();

}  // namespace
