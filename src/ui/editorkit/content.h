// What a hosted content implements for the editor kit: it handles window
// events, reports its size in logical units and paints whole frames. Its
// optional capabilities are separate interfaces, asked for at each use.
//
// Thread contract: every call comes on the host's UI thread, from inside a
// host call (attach, remove, size, scale, input) or a timer tick.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/editor/editor_view.h"
#include "ui/native/event.h"
#include "ui/native/pixfmt.h"

namespace kestrel::editorkit {

class Kit;

// An RGBA image: 8 bits per channel, premultiplied alpha, rows packed
// (Stride = 4 × Width), origin at the top left.
struct Image {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Stride = 0;
  std::vector<uint8_t> Pixels;

  native::RgbaView View() const { return {Pixels, Width, Height, Stride}; }
};

// What Paint receives: the image of the window's pixel size, the logical
// size it shows and the scale between them (image side / logical side).
// The image is reused between paints without being cleared: Paint covers
// every pixel.
struct Frame {
  Image RGBA;
  framework::EditorSize Logical;
  double ScaleX = 0;
  double ScaleY = 0;
};

class Content {
 public:
  virtual ~Content() = default;
  // A window event with X and Y in logical units; true when it was used.
  virtual bool Event(Kit& kit, const native::Event& event) = 0;
  virtual framework::EditorSize LogicalSize() = 0;
  virtual void Paint(Frame& frame) = 0;
};

// Brackets every attachment (a window open, a timer running).
class Attacher {
 public:
  virtual ~Attacher() = default;
  virtual void Attached(Kit& kit) = 0;
  virtual void Detached(Kit& kit) = 0;
};

// Called on every host timer tick, after the window's events.
class Ticker {
 public:
  virtual ~Ticker() = default;
  virtual void Tick(Kit& kit) = 0;
};

// Keys the host sends to the plug view (onKeyDown / onKeyUp).
class HostKeys {
 public:
  virtual ~HostKeys() = default;
  // True when the key was used.
  virtual bool HostKey(Kit& kit, const framework::EditorKey& key, bool down) = 0;
};

}  // namespace kestrel::editorkit
