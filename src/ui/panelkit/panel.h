// The panel: the live controls of a layout and everything about them that
// is not drawing — hit testing, drags, double presses, the wheel, keyboard
// and focus, the text-entry box, the edits sent to the host, and the
// decision when to repaint. All of it runs on the editor (UI) thread; the
// panel holds no locks. Parameter values are read through the Params access,
// which other threads change: the panel only compares and shows them.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/error.h"
#include "framework/editor/context.h"
#include "ui/editorkit/param_drag.h"
#include "ui/native/event.h"
#include "ui/painter/context.h"
#include "ui/panelkit/entry_fonts.h"
#include "ui/panelkit/layout.h"
#include "ui/panelkit/panel_window.h"
#include "ui/panelkit/text_entry.h"
#include "ui/panelkit/widget.h"

namespace kestrel::panelkit {

using Clock = std::function<std::chrono::steady_clock::time_point()>;
// The host-facing parameter access: begin, perform and end edits.
using Params = framework::EditorParameters;

struct PanelOptions {
  Clock now;                          // empty: the steady clock
  std::shared_ptr<EntryFonts> fonts;  // empty: the embedded Liberation Sans
};

class Panel {
 public:
  // Fails with "panelkit: %q has no parameter %d" for a control whose id the
  // source does not know, or with "panelkit: the dial of %q needs both Place
  // and At" for a dial with only one of the two.
  static Result<std::unique_ptr<Panel>> New(Params* params, const Source& source, Layout layout,
                                            PanelOptions options = {});

  const Layout& layout() const { return layout_; }
  // The drag every edit without an Edit hook goes through; the editor ends
  // it when the focus goes or the editor is removed.
  editorkit::ParamDrag& drag() { return drag_; }

  // The panel is shown in the window from now on; the next tick repaints.
  void Attach(Window* window);
  // Discards the entry box without an edit, ends the gesture, clears the
  // focus and the stored press; the window is none afterwards.
  void Detach();
  bool attached() const { return window_ != nullptr; }

  // Paints the whole panel (the skin, then the entry box) at `scale` device
  // pixels per logical unit.
  void Paint(painter::Image image, double scale);
  // Once per editor tick: invalidates when the skin asks or a painted look changed.
  void Tick();
  // An input event in logical units; whether it was used.
  bool Event(const native::Event& event);

  // What the skin is handed: one state per control, from the last paint.
  std::vector<State> States() const;
  // The focused control's index, or none.
  std::optional<size_t> focus() const;
  // The open entry box, or null.
  const TextEntry* entry() const { return entry_ ? &entry_->text : nullptr; }
  // The entry box position of code point i in logical units.
  double EntryOffset(size_t i) const;

 private:
  friend class DialWidget;
  friend class SwitchWidget;

  struct OpenEntry {
    int widget;
    TextEntry text;
    uint64_t serial;  // tells one opening from the next
  };
  struct Look {
    double value;
    bool focused, disabled;
    uint64_t entry;  // serial of the box open on this widget, 0 for none
  };
  struct StoredPress {
    int widget;
    Part part;
    double x, y;
    std::chrono::steady_clock::time_point time;
  };

  Panel(Params* params, Layout layout, PanelOptions options);

  int widgetIndex(const Widget& w) const;
  double value(const Widget& w) const;
  double snap(const Widget& w, double v) const;
  double moved(const Widget& w, double v, double n) const;
  bool enabled(const Widget& w) const;
  void invalidate();
  bool stillAttached(int attachment) const;

  void set(Widget& w, double v);
  bool hold(Widget& w);
  void change(double v);
  void release();

  std::pair<int, Part> hitTest(double x, double y) const;
  bool press(const native::Event& e);
  bool move(const native::Event& e);
  bool wheel(const native::Event& e);
  bool key(const native::Event& e);
  bool entryKey(const native::Event& e);
  void nextFocus(bool back);

  void openEntry(Widget& w);
  // Closes the box; parses and sets a changed text. False when the panel
  // was detached meanwhile.
  bool commit();
  void placeCaret(double x);
  void copySelection();
  double textWidth(std::u32string_view text) const;

  std::vector<Look> looks() const;
  void paintEntry(const Widget& w, double scale);

  Layout layout_;
  Params* params_;
  std::vector<std::unique_ptr<Widget>> widgets_;
  Window* window_ = nullptr;
  editorkit::ParamDrag drag_;
  Clock now_;
  std::shared_ptr<EntryFonts> fonts_;
  int attachment_ = 0;
  int focus_ = -1;
  bool tabbed_ = false;
  int held_ = -1;
  double raw_ = 0;
  double lastX_ = 0, lastY_ = 0;
  std::optional<StoredPress> click_;
  std::optional<OpenEntry> entry_;
  uint64_t entrySerial_ = 0;
  std::vector<Look> painted_;

  // The vector painter bound to the last painted image.
  painter::Image canvasImage_;
  std::unique_ptr<painter::Context> canvas_;
  double canvasScale_ = 0;
};

}  // namespace kestrel::panelkit
