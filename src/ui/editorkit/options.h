// How an editor view is made (see New in editor.h).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "framework/editor/editor_view.h"
#include "ui/native/window.h"

namespace kestrel::editorkit {

struct Options {
  // Platform types accepted; empty means every type the window supports.
  std::vector<std::string> Platforms;
  // The window title (WM_NAME).
  std::string Title;
  // Input wanted by the window; only empty versus non-empty matters.
  native::InputMask Input = 0;
  // Timer period asked from the host; 16 ms when 0 or less.
  std::chrono::nanoseconds Tick{0};
  // The content follows the host's content scale factor.
  bool Scalable = false;
  // Accepted scale factors; 0.5 and 8 when 0 or less.
  double MinScale = 0;
  double MaxScale = 0;
  // When set the editor is freely resizable and this constrains the sizes
  // the host proposes.
  std::function<framework::EditorSize(framework::EditorSize)> Constrain;
  // Paint at the window's backing pixel size (the same as its size on X11).
  bool BackingResolution = false;
};

}  // namespace kestrel::editorkit
