// The content's handle on its hosted editor: repaint requests, the pointer
// grab, the parameter gestures the editor ends for the content, and the native window
// (for focus and clipboard) while attached. A Kit outlives attachments.
//
// Thread contract: UI thread, from inside the content's calls.
#pragma once

#include "ui/editorkit/param_drag.h"
#include "ui/native/window.h"

namespace kestrel::editorkit {

class hostedEditor;

class Kit {
 public:
  explicit Kit(hostedEditor* editor) : editor(editor) {}

  // A repaint is due; it happens at the end of the current event or tick.
  void Invalidate();
  // Grabs the pointer; false without an open window or when refused.
  bool Capture();
  void ReleaseCapture();
  // The editor ends this gesture (end edit, grab released) when the focus
  // goes or the editor is removed. Added once; the drag must outlive the editor
  // or stay registered only while it lives (contents embed their drags).
  void Track(ParamDrag* drag);
  // The window while attached, else null.
  native::Window* Window();

 private:
  hostedEditor* editor;
};

}  // namespace kestrel::editorkit
