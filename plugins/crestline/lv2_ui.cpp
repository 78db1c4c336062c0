// The Crestline UIs of the LV2 bundle (crestline_ui.so): one per class, the
// class's panel over the UI instance's port state, registered at load time.
#include <memory>

#include "crestline/panel/editor.h"
#include "crestline/processor.h"
#include "crestline/tables.h"
#include "lv2/ui/ui_class.h"

namespace {

using namespace kestrel;

// The ports of both plug-ins: the controls in id order, then the audio
// ports, then the current class's three meters.
constexpr uint32_t kMeterPorts[] = {13, 14, 15};

// A processor that is never initialised holds the UI's parameters (its
// registry) and the panel's display word; its engine stays empty.
class crestlineModel final : public lv2::ui::UIModel {
 public:
  explicit crestlineModel(bool legacy) : processor_(legacy) {}

  param::Registry& Parameters() override { return *processor_.GetParameters(); }
  std::unique_ptr<framework::EditorView> NewEditor(const framework::EditorContext& context,
                                                   const lv2::ui::PortState&) override {
    return crestline::panel::newEditor(processor_, context);
  }

 private:
  crestline::Processor processor_;
};

lv2::ui::UIClass uiClass(const char* pluginURI, bool legacy) {
  lv2::ui::UIClass c;
  c.PluginURI = pluginURI;
  c.URI = c.PluginURI + "#ui";
  c.ControlInputs = crestline::kControlCount;
  if (!legacy) c.Outputs.assign(std::begin(kMeterPorts), std::end(kMeterPorts));
  c.NewModel = [legacy] { return std::make_unique<crestlineModel>(legacy); };
  return c;
}

const bool registered = [] {
  lv2::ui::RegisterUIClass(uiClass("http://tessel-audio.org/plugins/crestline", false));
  lv2::ui::RegisterUIClass(uiClass("http://tessel-audio.org/plugins/crestline-2008", true));
  return true;
}();

}  // namespace
