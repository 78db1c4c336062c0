// One parameter edit gesture: begin edit when it starts, a perform edit for
// every value set, end edit when it ends (or when the hosted editor ends it for the
// content, on focus loss and on remove; see Kit::Track).
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>

#include "core/error.h"
#include "framework/editor/context.h"

namespace kestrel::editorkit {

class hostedEditor;

class ParamDrag {
 public:
  // The parameters the gesture edits (the plug view's EditorParameters).
  framework::EditorParameters* Params = nullptr;
  // Drag sensitivity settings for the content; the kit reads neither.
  double Range = 0;
  double Fine = 0;
  // The drag axis is x rather than y.
  bool Horizontal = false;

  // Starts a gesture on parameter `id` at (x, y), ending an active one
  // first. ErrUnknownParameter when the id is not found; the begin edit's
  // error leaves no gesture active.
  Error Begin(uint32_t id, double x, double y);
  // Sends `value` clamped to 0..1; nothing without a gesture or for NaN.
  void Set(double value);
  void End();
  bool Active() const { return active_; }
  uint32_t ID() const { return id_; }
  // The last value set, and the gesture's start along its axis (x, or -y
  // so that upward is positive).
  double Value() const { return value_; }
  double Start() const { return last_; }

 private:
  friend class hostedEditor;
  // Ends the gesture without anything else (the hosted editor's end of all drags).
  bool endQuietly();

  uint32_t id_ = 0;
  bool active_ = false;
  double value_ = 0;
  double last_ = 0;
};

}  // namespace kestrel::editorkit
