// A small panel over real parameters: fake host access that records every
// edit, a fake window, a monospaced fake font and a clock the test moves.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/format.h"
#include "framework/param/parameter.h"
#include "ui/panelkit/panel.h"

namespace kestrel::panelkit::testing {

// These numbers are the ids in the edit log, so "begin 1" is a gesture on Frequency and "end 4"
// one on Hard Clip.
enum : uint32_t { kFreq = 1, kTime = 2, kMode = 3, kClip = 4, kLocked = 5 };

// Records begin, perform and end edits as text ("begin 1", "perform 1 0.5", "end 1").
class RecordingParams : public framework::EditorParameters {
 public:
  // Holds a reference, so the registry has to outlive this object.
  explicit RecordingParams(param::Registry& registry) : registry_(registry) {}
  std::pair<double, bool> Normalized(uint32_t id) override { return registry_.GetNormalized(id); }
  Error BeginEdit(uint32_t id) override { return record("begin", id); }
  // The edit is logged first. record also rejects an unknown id, and that must happen before
  // Get(id) is dereferenced below. Storing the value makes the next Normalized call return the
  // edited state.
  Error PerformEdit(uint32_t id, double v) override {
    if (Error err = record("perform", id, v)) return err;
    registry_.Get(id)->SetNormalized(v);
    return {};
  }
  Error EndEdit(uint32_t id) override { return record("end", id); }

  std::vector<std::string> log;

 private:
  // NAN stands for "no value": begin and end lines carry just the id, while perform passes v and
  // gets it appended, as in "perform 1 0.5". An unknown id returns an error and leaves no line in
  // the log.
  Error record(const char* what, uint32_t id, double v = NAN) {
    if (registry_.Get(id) == nullptr) return Error::New("invalid argument");
    std::string line = fmt::Printf("%s %u", what, id);
    if (!std::isnan(v)) line += " " + fmt::Num(v);
    log.push_back(line);
    return {};
  }
  param::Registry& registry_;
};

class FakeWindow : public Window {
 public:
  // The attempt is counted even when it is refused. Setting canCapture to false before a press
  // plays a window that cannot capture the pointer.
  bool Capture() override {
    ++captures;
    captured = canCapture;
    return canCapture;
  }
  void ReleaseCapture() override { captured = false; }
  void Focus() override { ++focusRequests; }
  void Invalidate() override { ++invalidations; }
  void RequestClipboardText() override { ++pasteRequests; }
  void SetClipboardText(const std::string& text) override { clipboard = text; }

  bool canCapture = true;
  bool captured = false;
  int captures = 0, focusRequests = 0, invalidations = 0, pasteRequests = 0;
  std::string clipboard;
};

// Every code point is half the text size wide; drawing is only recorded.
class MonoFonts : public EntryFonts {
 public:
  // Bytes of the form 10xxxxxx continue a UTF-8 sequence and are not counted, so a two-byte
  // character counts once. "250.00" at size 12 is 6 * 12 / 2 = 36 wide; bold makes no difference.
  double Width(bool, std::string_view text, double size) override {
    double n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n * size / 2;
  }
  void Draw(painter::Image, double, painter::Rgba ink, bool bold, double size,
            std::string_view text, double x, double y, TextAlign) override {
    drawn.push_back({std::string(text), x, y, size, bold, ink});
  }
  struct Call {
    std::string text;
    double x, y, size;
    bool bold;
    painter::Rgba ink;
  };
  std::vector<Call> drawn;
};

class RecordingSkin : public Skin {
 public:
  // Keeps the states of the latest paint only, and overwrites the whole image with one colour, so
  // nothing from an earlier frame shows through.
  void Paint(painter::Image image, double, const std::vector<State>& s) override {
    states = s;
    ++paints;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        uint8_t* p = image.pixel(x, y);
        p[0] = 10, p[1] = 20, p[2] = 30, p[3] = 255;
      }
    }
  }
  // While this is true the panel's Tick asks for a repaint even if no control changed.
  bool Tick() override { return wantsTick; }
  std::vector<State> states;
  int paints = 0;
  bool wantsTick = false;
};

// Knob centres: Freq (100, 100), Time (250, 100), Mode (400, 100), the
// locked dial (700, 100), all radius 24 with their value fields at y 138;
// the Hard Clip switch is the circle of radius 20 around (550, 100).
class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ASSERT macros return from the function they stand in, so this lambda has to return void.
    auto add = [&](param::Builder b) {
      auto [p, err] = b.TryBuild();
      ASSERT_FALSE(err) << err.Message();
      ASSERT_FALSE(registry.Add(p));
    };
    param::Builder freq(kFreq, "Frequency");
    // The span is 20000, so the default 1020 is (1020 - 20) / 20000 = 0.05 normalized, the number
    // the reset tests expect in the log.
    freq.param().Min = 20, freq.param().Max = 20020, freq.param().Unit = "Hz";
    add(freq.Default(1020));
    param::Builder time(kTime, "Time");
    // A normalized value times 1000 is the time shown: 0.25 reads "250.00 ms".
    time.param().Min = 0, time.param().Max = 1000, time.param().Unit = "ms";
    add(time.Default(100));
    param::Builder mode(kMode, "Mode");
    mode.param().Min = 0, mode.param().Max = 4;
    // Four steps give five positions: 0, 0.25, 0.5, 0.75 and 1.
    add(mode.Steps(4).Default(0));
    add(param::Builder::Choice(kClip, "Hard Clip", {{0, "Off", {}}, {1, "On", {}}}));
    param::Builder locked(kLocked, "Locked");
    locked.param().Flags |= 2;  // read-only
    add(locked.Default(0.5));

    layout.Title = "Test Panel";
    layout.Width = 800, layout.Height = 200;
    // The panel and the test share this skin, so a test can read the states that were last
    // painted.
    layout.Skin = skin;
    Switch clip;
    clip.Hit = [](double x, double y) { return std::hypot(x - 550, y - 100) <= 20; };
    clip.common.ID = kClip;
    clip.X = 550, clip.Y = 100;
    // The order here fixes the indices that focus() and the skin's states use: 0 Frequency, 1
    // Time, 2 Mode, 3 Hard Clip, 4 Locked. Tab follows it too.
    layout.Controls = {dial(kFreq, 100), dial(kTime, 250), dial(kMode, 400), clip,
                       dial(kLocked, 700)};
  }

  // Place and At both stay unset. Setting one without the other makes Panel::New fail.
  static Dial dial(uint32_t id, double x) {
    Dial d;
    d.common.ID = id;
    d.X = x, d.Y = 100;
    return d;
  }

  // Set hooks on layout before calling this. It may be called again within a test: the panel is
  // replaced, while parameter values, the edit log and the window's counters carry over.
  void build() {
    auto made =
        Panel::New(&params, source, layout, {.now = [this] { return now; }, .fonts = fonts});
    ASSERT_FALSE(made.err) << made.err.Message();
    panel = std::move(made.value);
    panel->Attach(&window);
  }

  double value(uint32_t id) { return registry.Get(id)->GetNormalized(); }
  // Writes to the registry directly, as host automation would, so nothing appears in the edit log.
  void setValue(uint32_t id, double v) { registry.Get(id)->SetNormalized(v); }
  // Empties the log as it returns it, so the next check sees just the edits made since.
  std::vector<std::string> takeLog() { return std::exchange(params.log, {}); }

  static native::Event pointer(native::EventKind kind, double x, double y, uint8_t mods = 0) {
    native::Event e;
    e.Kind = kind;
    e.X = x, e.Y = y, e.Mods = mods;
    // Wheel events also come out with the left button here; wheel() resets it.
    e.Button = kind == native::EventMove ? native::ButtonNone : native::ButtonLeft;
    e.Clicks = 1;
    return e;
  }
  bool press(double x, double y, int clicks = 1) {
    auto e = pointer(native::EventPress, x, y);
    e.Clicks = clicks;
    return panel->Event(e);
  }
  bool release(double x, double y) { return panel->Event(pointer(native::EventRelease, x, y)); }
  bool move(double x, double y, uint8_t mods = 0) {
    return panel->Event(pointer(native::EventMove, x, y, mods));
  }
  // The vertical amount comes before the horizontal one, unlike x and y.
  bool wheel(double x, double y, double dy, double dx = 0, uint8_t mods = 0) {
    auto e = pointer(native::EventWheel, x, y, mods);
    e.Button = native::ButtonNone;
    e.WheelY = dy, e.WheelX = dx;
    return panel->Event(e);
  }
  bool key(native::Key k, uint8_t mods = 0, int32_t rune = 0, uint32_t raw = 0) {
    native::Event e;
    e.Kind = native::EventKeyDown;
    e.Key = k, e.Mods = mods, e.Rune = rune, e.RawKey = raw;
    return panel->Event(e);
  }
  bool type(std::string_view text) {
    bool used = true;
    // key() stands left of && so that the remaining characters are still sent after one was
    // refused. Each byte becomes its own key event, which limits text to ASCII.
    for (char c : text) used = key(native::KeyNone, 0, c, static_cast<uint8_t>(c)) && used;
    return used;
  }
  bool paste(std::string text, bool ok = true) {
    native::Event e;
    e.Kind = native::EventClipboard;
    e.Text = std::move(text), e.Ok = ok;
    return panel->Event(e);
  }
  void advance(int ms) { now += std::chrono::milliseconds(ms); }

  param::Registry registry;
  // source and params are built from registry, so registry must stay declared above them.
  RegistrySource source{registry};
  RecordingParams params{registry};
  FakeWindow window;
  std::shared_ptr<RecordingSkin> skin = std::make_shared<RecordingSkin>();
  std::shared_ptr<MonoFonts> fonts = std::make_shared<MonoFonts>();
  Layout layout;
  // Declared after params, source and window, which it was given by pointer or reference, so that
  // it is destroyed before them.
  std::unique_ptr<Panel> panel;
  std::chrono::steady_clock::time_point now{std::chrono::seconds(1000)};
};

}  // namespace kestrel::panelkit::testing
