// What the panel needs from the editor that hosts it: the parameter access
// with its begin, perform and end edits, one edit gesture at a time, and the
// window services (pointer capture, focus, repaint, clipboard). Everything
// here runs on the editor (UI) thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "core/error.h"

namespace kestrel::panelkit {

// The host-facing parameter access.
class Params {
 public:
  virtual ~Params() = default;
  // The current normalised value; false when the id is unknown. The value may
  // be changed by other threads at any time; this is one atomic read.
  virtual std::pair<double, bool> Normalized(uint32_t id) = 0;
  virtual Error BeginEdit(uint32_t id) = 0;
  virtual Error PerformEdit(uint32_t id, double value) = 0;
  virtual Error EndEdit(uint32_t id) = 0;
};

// One edit gesture: a begin edit, any number of perform edits, an end edit.
class ParamDrag {
 public:
  explicit ParamDrag(Params* params) : params_(params) {}

  // Ends an active gesture first. Fails with "editorkit: unknown parameter"
  // for an id the access does not know, or with the begin edit's error;
  // nothing is active then.
  Error Begin(uint32_t id, double x, double y);
  // Clamps to 0..1 and performs; nothing without a gesture or for NaN.
  void Set(double value);
  void End();
  bool Active() const { return active_; }
  uint32_t ID() const { return id_; }

 private:
  Params* params_;
  uint32_t id_ = 0;
  bool active_ = false;
  double value_ = 0;
  double last_ = 0;
};

// The window the panel is shown in, while attached.
class Window {
 public:
  virtual ~Window() = default;
  // Grabs the pointer; false when it cannot.
  virtual bool Capture() = 0;
  virtual void ReleaseCapture() = 0;
  // Asks for the keyboard focus.
  virtual void Focus() = 0;
  // A repaint is due.
  virtual void Invalidate() = 0;
  // The text arrives later as a clipboard event.
  virtual void RequestClipboardText() = 0;
  // Offers the text as the clipboard's; a failure is the window's to report.
  virtual void SetClipboardText(const std::string& text) = 0;
};

}  // namespace kestrel::panelkit
