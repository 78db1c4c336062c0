// Fuzzes the panel's value parser and its text-entry box on the Crestline
// panel of either class (the first byte's low bit), without a window: the
// real layout and parameters, a fake window and fake host access. The rest
// of the input is a script of panel events (opening a value field, typed
// code points, named keys with modifiers, Control shortcuts, pastes of raw
// bytes, commits, focus loss, ticks) and of direct ParseEntry calls.
//
// Checked after every step: the box holds at most 24 code points with caret
// and anchor inside the text; every edit the host receives is a finite value
// in 0..1 of a known parameter inside one begin/end gesture; ParseEntry gives
// none or a value in 0..1 on the control's steps, and the text the box opens
// with reads back as the value it shows.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "crestline/panel/processor_editor.h"
#include "crestline/panel/knobs.h"
#include "crestline/processor.h"
#include "ui/panelkit/panel.h"
#include "ui/panelkit/value_text.h"

namespace {

using namespace kestrel;
namespace native = kestrel::native;

void check(bool ok) {
  if (!ok) std::abort();
}

// The host's side of the edit protocol over the processor's registry.
class CheckedParams : public framework::EditorParameters {
 public:
  explicit CheckedParams(param::Registry& registry) : registry_(registry) {}
  std::pair<double, bool> Normalized(uint32_t id) override { return registry_.GetNormalized(id); }
  Error BeginEdit(uint32_t id) override {
    check(registry_.Get(id) != nullptr && open_ < 0);
    open_ = static_cast<int64_t>(id);
    return {};
  }
  Error PerformEdit(uint32_t id, double v) override {
    check(registry_.Get(id) != nullptr && open_ == static_cast<int64_t>(id));
    check(std::isfinite(v) && v >= 0 && v <= 1);
    registry_.Get(id)->SetNormalized(v);
    return {};
  }
  Error EndEdit(uint32_t id) override {
    check(open_ == static_cast<int64_t>(id));
    open_ = -1;
    return {};
  }

 private:
  param::Registry& registry_;
  int64_t open_ = -1;
};

class QuietWindow : public panelkit::Window {
 public:
  bool Capture() override { return true; }
  void ReleaseCapture() override {}
  void Focus() override {}
  void Invalidate() override {}
  void RequestClipboardText() override {}
  void SetClipboardText(const std::string& text) override { clipboard = text; }
  std::string clipboard;
};

// Every code point is half the text size wide (the caret placement only
// needs widths); nothing is drawn.
class MonoFonts : public panelkit::EntryFonts {
 public:
  double Width(bool, std::string_view text, double size) override {
    double n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n * size / 2;
  }
  void Draw(painter::Image, double, painter::Rgba, bool, double, std::string_view, double, double,
            panelkit::TextAlign) override {}
};

struct Bytes {
  const uint8_t* p;
  size_t n;
  uint8_t next() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  std::string take(size_t want) {
    const size_t k = want < n ? want : n;
    std::string s(reinterpret_cast<const char*>(p), k);
    p += k;
    n -= k;
    return s;
  }
};

struct Fixture {
  explicit Fixture(bool legacy)
      : processor(crestline::newProcessor(legacy)), params(*processor->GetParameters()) {
    auto made = panelkit::Panel::New(&params, panelkit::RegistrySource(*processor->GetParameters()),
                                     crestline::panel::layout(*processor),
                                     {.now = [this] { return now; }, .fonts = fonts});
    check(!made.err);
    panel = std::move(made.value);
  }
  std::unique_ptr<crestline::Processor> processor;
  CheckedParams params;
  QuietWindow window;
  std::shared_ptr<MonoFonts> fonts = std::make_shared<MonoFonts>();
  std::chrono::steady_clock::time_point now{std::chrono::seconds(1000)};
  std::unique_ptr<panelkit::Panel> panel;
};

void checkEntry(const panelkit::Panel& panel) {
  const panelkit::TextEntry* e = panel.entry();
  if (e == nullptr) return;
  check(e->text().size() <= panelkit::TextEntry::kMaxLength);
  check(e->caret() <= e->text().size() && e->anchor() <= e->text().size());
}

// ParseEntry on one control of the layout: none or a value on its steps;
// and what the box would open with at v reads back as the value shown.
void checkParse(const Fixture& f, size_t control, const std::string& text, double v) {
  const auto& controls = f.panel->layout().Controls;
  const panelkit::Common& common = panelkit::CommonOf(controls[control % controls.size()]);
  const param::Parameter* param = f.processor->GetParameters()->Get(common.ID);
  check(param != nullptr);
  const int steps = std::holds_alternative<panelkit::Switch>(controls[control % controls.size()])
                        ? 1
                        : param->StepCount;
  if (auto got = panelkit::ParseEntry(common, *param, steps, text, v)) {
    check(*got >= 0 && *got <= 1);
    if (steps > 0) check(std::fabs(*got * steps - std::round(*got * steps)) < 1e-9);
  }
  if (!std::holds_alternative<panelkit::Dial>(controls[control % controls.size()])) return;
  const double shown = panelkit::Snap(v, steps);
  const auto back =
      panelkit::ParseEntry(common, *param, steps, panelkit::Editable(common, *param, v), v);
  check(back.has_value());
  // Stepped knobs name their step exactly; the gain knobs show 0.1 dB of 12.
  check(std::fabs(*back - shown) <= (steps > 0 ? 1e-12 : 0.05 / 12 + 1e-9));
}

native::Event keyEvent(native::Key key, uint8_t mods, int32_t rune, uint32_t raw) {
  native::Event e;
  e.Kind = native::EventKeyDown;
  e.Key = key, e.Mods = mods, e.Rune = rune, e.RawKey = raw;
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Bytes in{data + 1, size - 1};
  Fixture f((data[0] & 1) != 0);
  f.panel->Attach(&f.window);
  using crestline::panel::knobs;
  for (int ops = 0; in.n > 0 && ops < 256; ++ops) {
    f.now += std::chrono::milliseconds(in.next() % 2 ? 10 : 700);
    switch (in.next() % 10) {
      case 0: {  // a press and release on a knob's value field opens the box
        const auto& k = knobs[in.next() % knobs.size()];
        native::Event e;
        e.Kind = native::EventPress;
        e.Button = native::ButtonLeft;
        e.Clicks = 1;
        e.X = k.x + (static_cast<int>(in.next() % 64) - 32);
        e.Y = k.valueY + (static_cast<int>(in.next() % 24) - 12);
        f.panel->Event(e);
        e.Kind = native::EventRelease;
        f.panel->Event(e);
        break;
      }
      case 1: {  // a typed code point, valid or not
        uint32_t rune = in.next();
        if (rune & 0x80) rune = (rune << 16 | in.next() << 8 | in.next()) & 0x7FFFFFFF;
        f.panel->Event(keyEvent(native::KeyNone, 0, static_cast<int32_t>(rune), rune & 0xFF));
        break;
      }
      case 2: {  // a named key with modifiers
        const auto key = static_cast<native::Key>(in.next() % 29);
        f.panel->Event(keyEvent(key, in.next() & 0x1F, 0, 0));
        break;
      }
      case 3: {  // Control (maybe with Shift or Alt) and a letter
        const uint8_t raw = in.next();
        f.panel->Event(keyEvent(native::KeyNone, native::ModControl | (in.next() & 5), raw, raw));
        break;
      }
      case 4: {  // a paste of raw bytes, or a failed one
        native::Event e;
        e.Kind = native::EventClipboard;
        e.Ok = in.next() % 4 != 0;
        e.Text = in.take(in.next() % 48);
        f.panel->Event(e);
        break;
      }
      case 5:
        f.panel->Event(keyEvent(native::KeyEnter, 0, '\r', 0xff0d));
        break;
      case 6: {
        native::Event e;
        e.Kind = native::EventFocusOut;
        f.panel->Event(e);
        break;
      }
      case 7:
        f.panel->Tick();
        break;
      case 8: {  // the host sets a value while the box may be open
        const uint32_t id = in.next() % 9;
        f.processor->GetParameters()->Get(id)->SetNormalized(in.next() / 255.0);
        break;
      }
      default: {  // ParseEntry directly, on a control at some value
        const size_t control = in.next();
        uint16_t raw = static_cast<uint16_t>(in.next() << 8 | in.next());
        const double v = raw / 65535.0;
        checkParse(f, control, in.take(in.next() % 40), v);
        break;
      }
    }
    checkEntry(*f.panel);
  }
  f.panel->Detach();
  return 0;
}
