// What a product registers for the LV2 UI binary: one UI class per plug-in.
// A UI instance knows its plug-in only through the port protocol (it may run
// in another process than the plug-in): the product gives it a parameter
// registry whose ids are the plug-in's control input port indices, and an
// editor that reads the port state the bridge keeps from the host's port
// events and the user's edits.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/editor/context.h"
#include "framework/editor/editor_view.h"
#include "lv2/ui/port_state.h"

namespace kestrel::param {
class Registry;
}

namespace kestrel::lv2::ui {

// The product's side of one UI instance. UI thread only.
class UIModel {
 public:
  virtual ~UIModel() = default;
  // The plug-in's parameters at their defaults; the id of each is the index
  // of its control input port. Lives as long as the model.
  virtual param::Registry& Parameters() = 0;
  // Inside instantiate: the editor over `ports` (which outlives the editor),
  // or null when there is none.
  virtual std::unique_ptr<framework::EditorView> NewEditor(const framework::EditorContext& context,
                                                           const PortState& ports) = 0;
};

struct UIClass {
  std::string URI;        // the UI's URI (the descriptor's)
  std::string PluginURI;  // the one plug-in it controls
  // Ports 0 .. ControlInputs-1 are the control inputs, port i the parameter
  // of id i.
  uint32_t ControlInputs = 0;
  // The control output ports the UI reads (the host sends them because the
  // UI's description asks for their notification).
  std::vector<uint32_t> Outputs;
  // A new model for one instance; null when it cannot be made.
  std::function<std::unique_ptr<UIModel>()> NewModel;
};

// Load time (a static initialiser of the product), before a host asks for a
// descriptor. Throws std::logic_error for a class without URIs or model, or
// a URI registered before.
void RegisterUIClass(UIClass c);

// The registered classes, in registration order; an entry stays where it is
// (the descriptors point at its URI).
const std::deque<UIClass>& UIClasses();

}  // namespace kestrel::lv2::ui
