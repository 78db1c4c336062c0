/*
 * Turns native events into value edits, tracks the focused control, the held one and the open
 * entry box, and paints them. Event ignores everything while no window is attached. Values travel
 * by two routes: set wraps one value in a gesture of its own, while hold, change and release
 * spread a gesture over a pointer drag. Hooks, host calls and window calls may detach the panel,
 * so code that goes on after them compares the attachment number saved before. Paint records how
 * each control looks, and Tick compares fresh looks with that record to request repaints.
 */
#include "ui/panelkit/panel.h"

#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "core/utf.h"
#include "ui/panelkit/liberation_fonts.h"
#include "ui/panelkit/value_text.h"

namespace kestrel::panelkit {

namespace {

// The parameter flag of a control the user may not change.
constexpr uint32_t kIsReadOnly = 2;

constexpr painter::Rgba kColorBody{50, 50, 54, 255};
constexpr painter::Rgba kColorAccent{242, 169, 59, 255};
constexpr painter::Rgba kColorText{243, 241, 236, 255};

// Presses on the same part within this time and distance are a double press.
constexpr auto kDoublePressTime = std::chrono::milliseconds(400);
constexpr double kDoublePressDistance = 4;

// The entry box's text: bold, 12 units.
constexpr double kEntryTextSize = 12;

// Blends from a to b by t, rounds by adding 0.5 before the cut, and makes the result opaque. With
// t = 0.45, channels 50 and 242 give 50 + 86.4 + 0.5 = 136.9, stored as 136.
painter::Rgba mix(painter::Rgba a, painter::Rgba b, double t) {
  auto channel = [t](uint8_t p, uint8_t q) {
    return static_cast<uint8_t>(static_cast<int>(p + (q - p) * t + 0.5));
  };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), 255};
}

bool has(uint8_t mods, uint8_t bit) {
  return (mods & bit) != 0;
}

}  // namespace

Result<std::unique_ptr<Panel>> Panel::New(Params* params, const Source& source, Layout layout,
                                          PanelOptions options) {
  std::unique_ptr<Panel> panel(new Panel(params, std::move(layout), std::move(options)));
  // Widgets are added in layout order, so hit testing and focus follow the order of the layout's
  // controls. An error return destroys the partly built panel.
  for (const Control& control : panel->layout_.Controls) {
    const Common& common = CommonOf(control);
    const param::Parameter* param = source.Get(common.ID);
    if (param == nullptr) {
      return Error::New(fmt::Printf("panelkit: %s has no parameter %u",
                                    fmt::Quote(panel->layout_.Title).c_str(), common.ID));
    }
    WidgetBase base{common, param, param->StepCount, 0};
    if (const Dial* dial = std::get_if<Dial>(&control)) {
      // Only the presence of the hooks is compared: both or neither pass. One alone would map
      // between value and travel in a single direction.
      if (static_cast<bool>(dial->Place) != static_cast<bool>(dial->At)) {
        return Error::New(fmt::Printf("panelkit: the dial of %s needs both Place and At",
                                      fmt::Quote(param->Name).c_str()));
      }
      panel->widgets_.push_back(std::make_unique<DialWidget>(std::move(base), *dial));
    } else {
      panel->widgets_.push_back(
          std::make_unique<SwitchWidget>(std::move(base), std::get<Switch>(control)));
    }
  }
  return panel;
}

Panel::Panel(Params* params, Layout layout, PanelOptions options)
    : layout_(std::move(layout)),
      params_(params),
      now_(std::move(options.now)),
      fonts_(std::move(options.fonts)) {
  drag_.Params = params;
  // Double presses are timed with this clock; the default is steady, so a change of the system
  // time cannot stretch or shorten the interval.
  if (!now_) now_ = [] { return std::chrono::steady_clock::now(); };
  if (!fonts_) fonts_ = NewLiberationFonts();
}

// ---- values and edits ----

int Panel::widgetIndex(const Widget& w) const {
  // Finds the widget by address, not by parameter id, so two controls bound to one parameter stay
  // distinct.
  for (size_t i = 0; i < widgets_.size(); ++i) {
    if (widgets_[i].get() == &w) return static_cast<int>(i);
  }
  return -1;
}

// Reads the parameter anew on each call, since other threads may change it, and then applies the
// control's Value hook. Two calls in a row can therefore differ.
double Panel::value(const Widget& w) const {
  const WidgetBase& b = w.data();
  double v = params_->Normalized(b.common.ID).first;
  return b.common.Value ? b.common.Value(v) : v;
}

double Panel::snap(const Widget& w, double v) const {
  return Snap(v, w.data().steps);
}

// `n` counts hundredths of the range when there are no steps and whole steps otherwise: n = 1 adds
// 0.01, or 0.25 with 4 steps. The value is snapped before the addition too, so a stepped control
// moves on from a step.
double Panel::moved(const Widget& w, double v, double n) const {
  const int steps = w.data().steps;
  return snap(w, snap(w, v) + (steps == 0 ? n / 100 : n / steps));
}

bool Panel::enabled(const Widget& w) const {
  const WidgetBase& b = w.data();
  // Read-only wins over the Enabled hook, which is then not called; a missing hook means enabled.
  if ((b.param->Flags & kIsReadOnly) != 0) return false;
  return !b.common.Enabled || b.common.Enabled();
}

void Panel::invalidate() {
  if (window_ != nullptr) window_->Invalidate();
}

bool Panel::stillAttached(int attachment) const {
  // Attach and Detach both advance the number, so a panel detached and attached again during a
  // callback also counts as changed. A null test alone would miss that.
  return window_ != nullptr && attachment_ == attachment;
}

void Panel::set(Widget& w, double v) {
  const double nv = snap(w, v);
  // An unchanged value stops here, so no empty gesture reaches the host and no repaint is
  // requested.
  if (nv == value(w)) return;
  const Common& common = w.data().common;
  if (common.Edit) {
    common.Edit(nv);
  } else {
    if (!drag_.Begin(common.ID, 0, 0).ok()) return;
    drag_.Set(nv);
    drag_.End();
  }
  invalidate();
}

// Starts a pointer drag: opens the host gesture unless an Edit hook replaces it, marks the control
// as held, then grabs the pointer. True means the control is still held under the same attachment,
// so the caller may go on with the drag.
bool Panel::hold(Widget& w) {
  const int attachment = attachment_;
  const Common& common = w.data().common;
  if (!common.Edit) {
    // Begin can succeed and still leave no gesture, when the host calls back from the begin edit
    // and the gesture is ended there; hence the second test.
    if (!drag_.Begin(common.ID, 0, 0).ok() || !drag_.Active()) return false;
  }
  if (!stillAttached(attachment)) return false;
  const int index = widgetIndex(w);
  // Marked before Capture, so a release or detach that happens inside that call clears the mark
  // and the final test notices. If the grab fails, release undoes both mark and gesture.
  held_ = index;
  if (!window_->Capture()) {
    release();
    return false;
  }
  return stillAttached(attachment) && held_ == index;
}

void Panel::change(double v) {
  // Needs a held control, since `held_` is used as the index unchecked; move tests it first.
  const Common& common = widgets_[held_]->data().common;
  if (common.Edit) {
    common.Edit(v);
  } else {
    drag_.Set(v);
  }
  invalidate();
}

void Panel::release() {
  // The mark is cleared before the calls out, so a nested release does not give the capture back
  // twice. Calling this with nothing held is harmless: controls with an Edit hook have no gesture,
  // and the capture is returned only if a control was held.
  const bool wasHeld = held_ >= 0;
  held_ = -1;
  if (drag_.Active()) drag_.End();
  if (wasHeld && window_ != nullptr) window_->ReleaseCapture();
}

// ---- attachment ----

void Panel::Attach(Window* window) {
  ++attachment_;
  window_ = window;
  // With the record emptied, the next Tick of a panel that has widgets sees a different count and
  // asks for a repaint.
  painted_.clear();
}

void Panel::Detach() {
  // The box is dropped without a commit, so text still being typed is discarded.
  entry_.reset();
  // Must come before `window_` is cleared, because the pointer capture is given back through it.
  release();
  focus_ = -1;
  tabbed_ = false;
  click_.reset();
  ++attachment_;
  window_ = nullptr;
}

// ---- pointer ----

std::pair<int, Part> Panel::hitTest(double x, double y) const {
  for (size_t i = 0; i < widgets_.size(); ++i) {
    Part part = widgets_[i]->hit(x, y);
    // A disabled control does not block one beneath it: the search goes on to the next widget that
    // contains the point.
    if (part != Part::None && enabled(*widgets_[i])) return {static_cast<int>(i), part};
  }
  return {-1, Part::None};
}

bool Panel::press(const native::Event& e) {
  if (e.Button != native::ButtonLeft) return false;
  // A press during a drag is swallowed, so it cannot start a second gesture or move the focus.
  if (held_ >= 0) return true;
  auto [hit, part] = hitTest(e.X, e.Y);
  const auto now = now_();

  bool twice = false;
  if (hit >= 0) {
    // Either the event's own click count or the stored press makes a double press. The stored one
    // must match in control and part and lie within the distance on each axis: after (10, 10), a
    // press at (13, 14) counts and one at (10, 15) does not.
    twice = e.Clicks >= 2 || (click_ && click_->widget == hit && click_->part == part &&
                              std::abs(click_->x - e.X) <= kDoublePressDistance &&
                              std::abs(click_->y - e.Y) <= kDoublePressDistance &&
                              now - click_->time <= kDoublePressTime);
  }
  if (twice) {
    // Forgotten here, so a third quick press does not pair with the second by time and distance.
    click_.reset();
  } else {
    click_ = StoredPress{hit, part, e.X, e.Y, now};
  }

  if (entry_) {
    // A press in the field that is being edited moves the caret or selects all, and keeps the box
    // open.
    if (entry_->widget == hit && part == Part::Field) {
      if (twice) {
        entry_->text.SelectAll();
      } else {
        placeCaret(e.X);
      }
      invalidate();
      return true;
    }
    // A press elsewhere commits the box first. If that detached the panel, the press counts as
    // used and nothing more is touched.
    if (!commit()) return true;
  }

  // A press on the background stores -1 and so drops the focus. Clearing `tabbed_` keeps the space
  // bar from activating a control that was focused by pointer.
  focus_ = hit;
  tabbed_ = false;
  invalidate();
  if (hit < 0) return layout_.BackgroundPress ? layout_.BackgroundPress(e.X, e.Y) : false;

  const int attachment = attachment_;
  window_->Focus();
  if (!stillAttached(attachment)) return true;

  Widget& w = *widgets_[hit];
  // A double press on a dial's body goes back to the parameter's default; other presses are left
  // to the widget.
  if (twice && w.isDial() && part == Part::Body) {
    set(w, snap(w, w.data().param->DefaultValue));
    return true;
  }
  w.press(*this, part, e.X, e.Y);
  return true;
}

bool Panel::move(const native::Event& e) {
  if (held_ < 0) return false;
  if (e.X == lastX_ && e.Y == lastY_) return true;
  const double fine = has(e.Mods, native::ModShift) ? 10 : 1;
  // Screen y grows downward, so moving up is positive. Twenty units up add 20 / 200 = 0.1 of the
  // travel, or 0.01 with Shift.
  const double dy = (lastY_ - e.Y) / fine;
  lastX_ = e.X;
  lastY_ = e.Y;
  auto* dial = dynamic_cast<DialWidget*>(widgets_[held_].get());
  if (dial == nullptr || dy == 0) return true;
  const double old = snap(*dial, dial->at(raw_));
  // The travel is kept unsnapped, so small moves on a stepped dial add up instead of vanishing at
  // each snap. Clamping forgets movement past an end, so turning back takes effect at once.
  raw_ = std::clamp(raw_ + dy / 200, 0.0, 1.0);
  // A press that turned into a drag must not count as the first half of a double press.
  click_.reset();
  const double next = snap(*dial, dial->at(raw_));
  if (next != old) change(next);
  return true;
}

bool Panel::wheel(const native::Event& e) {
  auto [hit, part] = hitTest(e.X, e.Y);
  if (hit < 0) return false;
  double n = e.WheelY;
  const bool shift = has(e.Mods, native::ModShift);
  // With Shift, a purely horizontal turn is taken as a vertical one with its sign reversed.
  if (n == 0 && shift) n = -e.WheelX;
  if (held_ >= 0 || entry_ || n == 0) return true;
  WidgetBase& b = widgets_[hit]->data();
  if (b.steps > 0) {
    // Stepped controls turn by whole units and keep the remainder per widget. Three turns of 0.4
    // total 0.4, 0.8 and 1.2: the third moves one step and leaves 0.2.
    const double total = b.wheel + n;
    n = std::trunc(total);
    b.wheel = total - n;
  } else if (shift) {
    n /= 10;
  }
  if (n == 0) return true;
  return widgets_[hit]->turn(*this, n);
}

// ---- keyboard ----

bool Panel::key(const native::Event& e) {
  if (held_ >= 0) return false;
  const bool tab = e.Key == native::KeyTab || e.Key == native::KeyBackTab;
  // Tab is kept out of the box's own keys, so that it commits the text and moves the focus on.
  if (entry_ && !tab) return entryKey(e);
  if (has(e.Mods, native::ModControl | native::ModAlt | native::ModSuper)) return false;
  if (tab) {
    const int attachment = attachment_;
    if (entry_ && !commit()) return true;
    if (stillAttached(attachment)) {
      nextFocus(e.Key == native::KeyBackTab || has(e.Mods, native::ModShift));
    }
    return true;
  }
  if (focus_ < 0 || !enabled(*widgets_[focus_])) return false;
  Widget& w = *widgets_[focus_];
  const int steps = w.data().steps;
  // Shift refines only a control without steps; a stepped one keeps moving by whole units.
  const double fine = has(e.Mods, native::ModShift) && steps == 0 ? 10 : 1;
  // Integer division gives a page of 2 for 25 steps, and the minimum of 1 keeps the page keys
  // working below ten steps.
  const double page = steps == 0 ? 10 : std::max(1, steps / 10);
  switch (e.Key) {
    case native::KeyRight:
    case native::KeyUp:
      return w.turn(*this, 1 / fine);
    case native::KeyLeft:
    case native::KeyDown:
      return w.turn(*this, -1 / fine);
    case native::KeyPageUp:
      return w.turn(*this, page);
    case native::KeyPageDown:
      return w.turn(*this, -page);
    case native::KeyHome:
    case native::KeyEnd:
      if (!w.isDial()) return false;
      set(w, e.Key == native::KeyHome ? 0 : 1);
      return true;
    case native::KeyEnter:
      w.enter(*this);
      return true;
    default:
      break;
  }
  // Space activates a control reached by Tab that has no value field (the
  // switch), as a button's space bar does.
  const bool spaceActivates = tabbed_ && !w.field();
  if (e.Key == native::KeySpace) {
    if (!spaceActivates) return false;
    w.enter(*this);
    return true;
  }
  // A space that arrives only as a character is claimed for such a control but does not activate
  // it.
  return e.Rune == ' ' && spaceActivates;
}

bool Panel::entryKey(const native::Event& e) {
  // Refers into the open box, so it must not be used once a commit, a reset or a detach has closed
  // that box.
  TextEntry& text = entry_->text;
  const bool shift = has(e.Mods, native::ModShift);
  const bool control = has(e.Mods, native::ModControl);
  const bool alt = has(e.Mods, native::ModAlt);
  switch (e.Key) {
    case native::KeyLeft:
      text.MoveCaretBy(-1, shift);
      break;
    case native::KeyRight:
      text.MoveCaretBy(1, shift);
      break;
    case native::KeyHome:
      text.MoveCaret(0, shift);
      break;
    case native::KeyEnd:
      text.MoveCaret(text.text().size(), shift);
      break;
    case native::KeyEnter:
      commit();
      return true;  // commit invalidates
    case native::KeyEscape:
      entry_.reset();
      break;
    case native::KeyBackspace:
      text.Erase(-1);
      break;
    case native::KeyDelete:
      text.Erase(1);
      break;
    default: {
      char letter = 0;
      // Control together with Alt is no shortcut here; it falls through to the typing branch, so
      // characters made with both are still inserted.
      if (control && !alt && e.Key == native::KeyNone) {
        if (e.RawKey >= 'a' && e.RawKey <= 'z') letter = static_cast<char>(e.RawKey);
        if (e.RawKey >= 'A' && e.RawKey <= 'Z') letter = static_cast<char>(e.RawKey - 'A' + 'a');
      }
      if (letter == 'a') {
        text.SelectAll();
      } else if (letter == 'c') {
        if (text.hasSelection()) copySelection();
      } else if (letter == 'x') {
        if (text.hasSelection()) {
          copySelection();
          if (!entry_) return true;  // the copy detached the panel
          entry_->text.Erase(0);
        }
      } else if (letter == 'v') {
        if (window_ != nullptr) window_->RequestClipboardText();
      } else if (e.Rune != 0 && (!control || alt) && !has(e.Mods, native::ModSuper)) {
        std::string typed;
        utf::AppendUTF8(typed, static_cast<char32_t>(e.Rune));
        text.Insert(typed);
      }
      break;
    }
  }
  invalidate();
  // Keys without a meaning here are claimed as well, so they do not pass on while the user is
  // typing.
  return true;
}

void Panel::nextFocus(bool back) {
  const int n = static_cast<int>(widgets_.size());
  if (n == 0) return;
  // With no focus, forward starts at -1 and reaches 0 first, while backward starts at 0 and wraps:
  // with three widgets, (-1 % 3 + 3) % 3 = 2. The n tries end on the starting control itself; if
  // none is enabled, the focus stays as it was.
  int i = focus_ >= 0 ? focus_ : (back ? 0 : -1);
  for (int k = 0; k < n; ++k) {
    i = ((i + (back ? -1 : 1)) % n + n) % n;
    if (enabled(*widgets_[i])) {
      focus_ = i;
      tabbed_ = true;
      invalidate();
      return;
    }
  }
}

bool Panel::Event(const native::Event& e) {
  if (window_ == nullptr) return false;
  switch (e.Kind) {
    case native::EventPress:
      return press(e);
    case native::EventRelease:
      if (e.Button != native::ButtonLeft || held_ < 0) return false;
      release();
      return true;
    case native::EventMove:
      return move(e);
    case native::EventWheel:
      return wheel(e);
    case native::EventKeyDown:
      return key(e);
    case native::EventFocusOut:
      // The drag ends before the commit below, which may open a gesture of its own through the
      // same `drag_`.
      release();
      focus_ = -1;
      tabbed_ = false;
      if (entry_) commit();
      invalidate();
      return false;
    case native::EventClipboard:
      // The box can close between the paste request and the arrival of the text; late text is then
      // ignored.
      if (!e.Ok || !entry_) return false;
      entry_->text.Insert(FirstLine(e.Text));
      invalidate();
      return true;
    default:
      return false;
  }
}

// ---- the entry box ----

void Panel::openEntry(Widget& w) {
  if (!w.field()) return;
  const WidgetBase& b = w.data();
  // Each opening takes a new serial, so a box closed and reopened between two paints still differs
  // from the painted record.
  entry_.emplace(
      OpenEntry{widgetIndex(w), TextEntry(Editable(b.common, *b.param, value(w))), ++entrySerial_});
  invalidate();
}

// Closes the box and applies its text. False means that the panel was detached meanwhile, and the
// caller must stop.
bool Panel::commit() {
  if (!entry_) return true;
  // Moved out and closed before hooks or the host run, so a nested commit or detach finds no box.
  OpenEntry closing = std::move(*entry_);
  entry_.reset();
  invalidate();
  const std::string text = closing.text.utf8();
  // Untouched text sends no edit; reading a rounded display text back could shift the value.
  if (text == closing.text.before()) return true;
  const int attachment = attachment_;
  Widget& w = *widgets_[closing.widget];
  const WidgetBase& b = w.data();
  // Text that cannot be read leaves the value as it is; the box closes all the same.
  if (auto parsed = ParseEntry(b.common, *b.param, b.steps, text, value(w))) set(w, *parsed);
  return stillAttached(attachment);
}

double Panel::textWidth(std::u32string_view text) const {
  return fonts_ ? fonts_->Width(true, utf::UTF32ToUTF8(text), kEntryTextSize) : 0;
}

double Panel::EntryOffset(size_t i) const {
  if (!entry_) return 0;
  const Rect box = *widgets_[entry_->widget]->field();
  const std::u32string& text = entry_->text.text();
  i = std::min(i, text.size());
  // The text is centred in the box and the width of the first i characters is added. A box at 10
  // with width 60, text of width 20 and a prefix of 5 give 10 + 30 - 10 + 5 = 35.
  return box.x + box.w / 2 - textWidth(text) / 2 +
         textWidth(std::u32string_view(text).substr(0, i));
}

void Panel::placeCaret(double x) {
  const size_t length = entry_->text.text().size();
  size_t best = 0;
  // Compares every caret stop, including the one after the last character, in logical units like
  // the press itself.
  double bestDistance = std::abs(EntryOffset(0) - x);
  for (size_t i = 1; i <= length; ++i) {
    double d = std::abs(EntryOffset(i) - x);
    if (d < bestDistance) {  // a tie keeps the lower index
      best = i;
      bestDistance = d;
    }
  }
  entry_->text.Place(best);
}

void Panel::copySelection() {
  if (window_ != nullptr) window_->SetClipboardText(entry_->text.selectedUtf8());
}

// ---- painting ----

std::vector<Panel::Look> Panel::looks() const {
  std::vector<Look> out;
  out.reserve(widgets_.size());
  for (size_t i = 0; i < widgets_.size(); ++i) {
    const Widget& w = *widgets_[i];
    // Zero stands for no open box on this control; States and Paint test for it.
    uint64_t entry = entry_ && entry_->widget == static_cast<int>(i) ? entry_->serial : 0;
    out.push_back({value(w), focus_ == static_cast<int>(i), !enabled(w), entry});
  }
  return out;
}

std::vector<State> Panel::States() const {
  std::vector<State> states;
  states.reserve(painted_.size());
  // States come from the painted record, not from fresh reads, so the skin shows exactly the
  // values that Tick compares later.
  for (size_t i = 0; i < painted_.size() && i < widgets_.size(); ++i) {
    const WidgetBase& b = widgets_[i]->data();
    const Look& look = painted_[i];
    states.push_back({b.common.ID, look.value, Shown(b.common, *b.param, look.value), look.focused,
                      look.disabled, look.entry != 0});
  }
  return states;
}

void Panel::Paint(painter::Image image, double scale) {
  // The drawing context is kept as long as the same image comes in, and rebuilt when it changes.
  if (!(image == canvasImage_) || !canvas_) {
    canvasImage_ = image;
    canvas_ = painter::NewContextForImageWithOptions(image, {});
  }
  canvasScale_ = scale;
  // Taken before painting, so a value that changes during the paint differs from the record and is
  // caught by the next Tick.
  painted_ = looks();
  if (layout_.Skin) {
    layout_.Skin->Paint(image, scale, States());
  } else if (canvas_) {
    // Without a skin the panel is a plain body, so no stale pixels remain.
    canvas_->SetColor(kColorBody);
    canvas_->FillRectangle(0, 0, image.width(), image.height());
  }
  // The box is painted after the skin, which covers every pixel and would hide it.
  for (size_t i = 0; i < painted_.size(); ++i) {
    if (painted_[i].entry != 0) paintEntry(*widgets_[i], scale);
  }
}

void Panel::paintEntry(const Widget& w, double scale) {
  if (!canvas_ || !entry_) return;
  // The field exists because openEntry refuses widgets that have none.
  const Rect box = *w.field();
  const double bx = box.x, by = box.y, bw = box.w, bh = box.h;
  painter::Context& ctx = *canvas_;
  ctx.SetColor(kColorAccent);
  ctx.FillRoundedRectangle(bx * scale, by * scale, bw * scale, bh * scale, 4 * scale);
  ctx.SetColor(kColorBody);
  // Insetting by one unit on each side leaves the accent visible as a border: a 60 by 20 box gets
  // a 58 by 18 body.
  ctx.FillRoundedRectangle((bx + 1) * scale, (by + 1) * scale, (bw - 2) * scale, (bh - 2) * scale,
                           3 * scale);
  const double mid = by + bh / 2;
  const TextEntry& text = entry_->text;
  if (text.hasSelection()) {
    const double from = EntryOffset(text.selectionStart());
    const double to = EntryOffset(text.selectionEnd());
    ctx.SetColor(mix(kColorBody, kColorAccent, 0.45));
    // Drawn before the text, so the highlight lies behind the letters.
    ctx.FillRectangle(from * scale, (mid - 8) * scale, (to - from) * scale, 16 * scale);
  }
  if (fonts_) {
    // Left-aligned at the computed start rather than centred again, so that text, selection and
    // caret share one origin.
    fonts_->Draw(canvasImage_, scale, kColorText, true, kEntryTextSize, text.utf8(), EntryOffset(0),
                 mid + 4.5, TextAlign::Left);
  }
  ctx.SetColor(kColorText);
  ctx.FillRectangle(EntryOffset(text.caret()) * scale, (mid - 8) * scale, scale, 16 * scale);
}

void Panel::Tick() {
  if (window_ == nullptr) return;
  // When the skin asks for a repaint the comparison is skipped, since painting records new looks
  // anyway.
  if (layout_.Skin && layout_.Skin->Tick()) {
    invalidate();
    return;
  }
  const std::vector<Look> now = looks();
  bool changed = now.size() != painted_.size();
  for (size_t i = 0; !changed && i < now.size(); ++i) {
    const Look& a = now[i];
    const Look& b = painted_[i];
    // Exact comparison; a NaN never equals, so it repaints.
    changed = !(a.value == b.value) || a.focused != b.focused || a.disabled != b.disabled ||
              a.entry != b.entry;
  }
  if (changed) invalidate();
}

std::optional<size_t> Panel::focus() const {
  if (focus_ < 0) return std::nullopt;
  return static_cast<size_t>(focus_);
}

}  // namespace kestrel::panelkit
