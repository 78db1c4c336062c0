// The window services the panel uses while attached: pointer capture,
// keyboard focus, repaint requests and the clipboard. The panel's editor
// (editor.h) implements them on the editor kit's Kit and native window.
// Editor (UI) thread only.
#pragma once

#include <string>

namespace kestrel::panelkit {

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
