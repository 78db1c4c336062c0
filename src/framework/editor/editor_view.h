// The editor contract, editor side: what the plug view asks of an editor
// object, and the optional capabilities it looks for at call time (with
// dynamic_cast on the EditorView).
//
// Thread contract: every operation runs on the host's UI thread, inside a
// call of the host (view, size, scale, focus, key and wheel calls, timer
// ticks).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.h"

namespace kestrel::framework {

// A size in pixels.
struct EditorSize {
  int32_t Width = 0;
  int32_t Height = 0;
  bool operator==(const EditorSize&) const = default;
};

// A key from the host's onKeyDown / onKeyUp.
struct EditorKey {
  uint16_t Character = 0;  // UTF-16 unit
  int16_t Code = 0;        // VST3 virtual key code
  int16_t Modifiers = 0;   // 1 Shift, 2 Alternate, 4 Command, 8 Control
};

// The host's platform type string, passed through unchanged.
using EditorPlatform = std::string_view;

class EditorView {
 public:
  virtual ~EditorView() = default;
  // Opens the editor inside the host's window `parent` (a native window id).
  virtual Error Attach(EditorPlatform platform, uintptr_t parent) = 0;
  virtual EditorSize InitialSize() = 0;
  virtual void Remove() = 0;
  // The host's onSize.
  virtual Error Resize(EditorSize size) = 0;
  virtual bool SupportsPlatform(EditorPlatform platform) = 0;
};

// Keyboard, wheel and focus from the host; reached only while attached.
class EditorInput {
 public:
  virtual ~EditorInput() = default;
  virtual void OnFocus(bool focused) = 0;
  // True when the key was used.
  virtual bool OnKey(const EditorKey& key, bool down) = 0;
  // True when the wheel step was used.
  virtual bool OnWheel(float distance) = 0;
};

// An editor whose size the host may change freely.
class ResizableEditor {
 public:
  virtual ~ResizableEditor() = default;
  virtual EditorSize ConstrainSize(EditorSize size) = 0;
};

// An editor that follows the host's content scale factor.
class ScalableEditor {
 public:
  virtual ~ScalableEditor() = default;
  virtual Error SetScaleFactor(float factor) = 0;
};

}  // namespace kestrel::framework
