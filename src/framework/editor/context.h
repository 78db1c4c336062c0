// The editor contract, host side: the services a plug view gives its editor
// (parameter access, resize requests, timers, the project's dirty mark).
//
// Thread contract: UI thread only, like the editor that calls them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "core/error.h"
#include "framework/editor/editor_view.h"

namespace kestrel::framework {

// The parameters of the instance, as an editor sees them. Edits go to the
// instance first and are then announced to the host (begin, perform and end
// edit), within the same call.
class EditorParameters {
 public:
  virtual ~EditorParameters() = default;
  // The current normalised value (an atomic read: the audio thread may
  // change it) and true; 0 and false for an unknown id.
  virtual std::pair<double, bool> Normalized(uint32_t id) = 0;
  // "invalid argument" for an unknown id.
  virtual Error BeginEdit(uint32_t id) = 0;
  // "invalid argument" for an unknown id or a value that is not finite; the
  // value is clamped to 0..1.
  virtual Error PerformEdit(uint32_t id, double value) = 0;
  virtual Error EndEdit(uint32_t id) = 0;
};

// Cancels a timer started through EditorContext::StartTimer; calling it
// again, or after the plug view is gone, does nothing.
using EditorTimerCancel = std::function<void()>;
using EditorTick = std::function<void()>;

// Handed to EditorProvider::CreateEditor; the editor keeps it for its life.
struct EditorContext {
  std::shared_ptr<EditorParameters> Parameters;
  std::function<Error(EditorSize)> resize;
  std::function<Result<EditorTimerCancel>(std::chrono::nanoseconds, EditorTick)> startTimer;
  std::function<Error()> markDirty;

  // Asks the host for a new size, which then arrives through the editor's
  // Resize. "not implemented" without a resize service.
  Error RequestResize(EditorSize size) const;
  // Starts a host timer that calls `tick` about every `period`.
  // "not implemented" without a timer service.
  Result<EditorTimerCancel> StartTimer(std::chrono::nanoseconds period, EditorTick tick) const;
  // Tells the host the project has unsaved changes.
  Error MarkDirty() const;
};

}  // namespace kestrel::framework
