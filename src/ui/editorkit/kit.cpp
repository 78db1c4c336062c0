/*
 * Forwards the content's requests to the hosted editor's own state: a repaint only sets the dirty
 * flag, drags join a list without duplicates, and capture calls do nothing when no window is open.
 */
#include "ui/editorkit/kit.h"

#include <algorithm>

#include "ui/editorkit/hosted_editor.h"

namespace kestrel::editorkit {

void Kit::Invalidate() {
  editor->dirty = true;
}

bool Kit::Capture() {
  return editor->window != nullptr && editor->window->Capture();
}

void Kit::ReleaseCapture() {
  if (editor->window != nullptr) editor->window->ReleaseCapture();
}

void Kit::Track(ParamDrag* drag) {
  if (drag == nullptr) return;
  if (std::find(editor->tracked.begin(), editor->tracked.end(), drag) == editor->tracked.end()) {
    editor->tracked.push_back(drag);
  }
}

native::Window* Kit::Window() {
  return editor->window.get();
}

}  // namespace kestrel::editorkit
