#include "ui/editorkit/kit.h"

#include <algorithm>

#include "ui/editorkit/view.h"

namespace kestrel::editorkit {

void Kit::Invalidate() {
  v->dirty = true;
}

bool Kit::Capture() {
  return v->win != nullptr && v->win->Capture();
}

void Kit::ReleaseCapture() {
  if (v->win != nullptr) v->win->ReleaseCapture();
}

void Kit::Track(ParamDrag* drag) {
  if (drag == nullptr) return;
  if (std::find(v->tracked.begin(), v->tracked.end(), drag) == v->tracked.end()) {
    v->tracked.push_back(drag);
  }
}

native::Window* Kit::Window() {
  return v->win.get();
}

}  // namespace kestrel::editorkit
