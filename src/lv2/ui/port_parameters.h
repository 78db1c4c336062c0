// The parameter access an LV2 UI gives its editor: values come from the
// instance's port state; an edit sets it there and goes out to the plug-in
// through the host's write function (the float protocol, the parameter's
// plain value), inside a ui:touch grab when the host offers touch, so that
// the host records it as the user's gesture.
//
// Thread contract: UI thread.
#pragma once

#include <lv2/ui/ui.h>

#include <cstdint>
#include <utility>

#include "framework/editor/context.h"
#include "lv2/ui/port_state.h"

namespace kestrel::lv2::ui {

// The host's side of the port protocol; `touch` may be null.
struct HostPorts {
  LV2UI_Write_Function write = nullptr;
  LV2UI_Controller controller = nullptr;
  const LV2UI_Touch* touch = nullptr;
};

class PortParameters final : public framework::EditorParameters {
 public:
  PortParameters(PortState& ports, HostPorts host) : ports_(ports), host_(host) {}

  // An id that is no control input port is unknown: 0 and false here,
  // ErrUnknownParameter from the edits.
  std::pair<double, bool> Normalized(uint32_t id) override;
  Error BeginEdit(uint32_t id) override;
  // The value is clamped to 0..1 and written as the parameter's plain value;
  // ErrNotFinite for NaN and infinities.
  Error PerformEdit(uint32_t id, double value) override;
  Error EndEdit(uint32_t id) override;

 private:
  // The user's gesture on `id` begins (grabbed) or ends: held in the port
  // state, and told to the host through ui:touch when it offers it.
  Error grab(uint32_t id, bool grabbed);

  PortState& ports_;
  HostPorts host_;
};

}  // namespace kestrel::lv2::ui
