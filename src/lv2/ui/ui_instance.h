// One LV2 UI instance: the product's model, the port state, the editor
// embedded in the host's parent window, and the editor's services in LV2's
// terms (parameters over the write function and ui:touch, timers run from
// the host's idle calls, the size told through ui:resize).
//
// Thread contract: the host's UI thread; every call comes from inside one of
// the host's calls of the descriptor or its idle interface.
#pragma once

#include <lv2/ui/ui.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/error.h"
#include "framework/editor/context.h"
#include "framework/editor/editor_view.h"
#include "lv2/ui/host_features.h"
#include "lv2/ui/idle_timers.h"
#include "lv2/ui/port_parameters.h"
#include "lv2/ui/port_state.h"
#include "lv2/ui/ui_class.h"

namespace kestrel::lv2::ui {

class UIInstance {
 public:
  // Makes the model and the editor, applies the host's scale factor and
  // attaches the editor to the parent window, then tells the host its size.
  // Errors: a feature the UI needs is missing (ui:parent with a window,
  // ui:idleInterface), the product made no model or editor, the editor's
  // attach failed (its error, as it is).
  static Result<std::unique_ptr<UIInstance>> New(const UIClass& cls, const HostFeatures& features,
                                                 HostPorts host);
  // Removes the editor (a gesture still held ends at the host) and stops its
  // timers.
  ~UIInstance();
  UIInstance(const UIInstance&) = delete;
  UIInstance& operator=(const UIInstance&) = delete;

  // The editor's own X window (the X11 UI's widget); 0 once it is gone.
  uint64_t Window();
  // The host's port_event: the float protocol only (format 0, one float);
  // anything else is ignored.
  void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);
  // The host's idle call: runs the due timers (the editor pumps its window
  // events in its tick). Non-zero once the UI is closed (its window went
  // with the parent).
  int Idle();
  // The options interface (opts:interface): get answers the scale factor,
  // set applies a new one. Each returns the bitwise OR of the options'
  // LV2_Options_Status (an unknown key, a factor the editor refuses).
  uint32_t GetOptions(LV2_Options_Option* options);
  uint32_t SetOptions(const LV2_Options_Option* options);

 private:
  UIInstance(const UIClass& cls, std::unique_ptr<UIModel> model, const HostFeatures& features,
             HostPorts host);
  framework::EditorContext makeContext();
  // The editor's resize request: applied at once and told to the host, or
  // after the attach when it comes from inside it (the host then hears the
  // size once, at the end of New).
  Error requestResize(framework::EditorSize size);
  // Resizes the editor (its window).
  Error applySize(framework::EditorSize size);
  // ui:resize with the current size, when the host offers it.
  void tellHostSize();
  Error applyScale(float factor);
  Result<framework::EditorTimerCancel> startTimer(std::chrono::nanoseconds period,
                                                  framework::EditorTick tick);

  std::unique_ptr<UIModel> model_;
  PortState ports_;
  HostPorts host_;
  const LV2UI_Resize* resize_;
  OptionKeys keys_;
  float scale_ = 1;  // the factor the editor follows
  IdleTimers timers_;
  framework::EditorSize size_;
  bool attaching_ = false;
  std::optional<framework::EditorSize> pending_;
  // Destroyed first: its context points at the members above.
  std::unique_ptr<framework::EditorView> view_;
};

}  // namespace kestrel::lv2::ui
