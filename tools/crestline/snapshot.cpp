// snapshot: a picture of a class's editor as a host shows it. The editor is
// made through createView("editor"), scaled, embedded in a window of the
// tool's own on the X display, ticked through the run loop the tool plays,
// and read back from the X server.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "../common/failure.h"
#include "../common/png_writer.h"
#include "commands.h"
#include "setup.h"
#include "view_host.h"
#include "x_capture.h"

namespace kestrel::tools {
namespace {

using Clock = std::chrono::steady_clock;

// The view's timer rounds run at least this often before the picture is
// taken, and until two read-backs in a row agree or the time is up (an
// editor that animates is taken as it is then).
constexpr int kMinTicks = 2;
constexpr auto kSettleTime = std::chrono::seconds(3);

double parseScale(const Options& o) {
  if (!o.Has("scale")) return 1;
  const std::string text = o.Get("scale");
  double v = 0;
  if (!ParseDecimal(text, &v) || v <= 0) {
    Fail("invalid scale \"" + text + "\" (a content scale factor such as 1, 1.5 or 2)");
  }
  return v;
}

int32_t widthOf(const vst3::ViewRect& r) {
  return r.right - r.left;
}
int32_t heightOf(const vst3::ViewRect& r) {
  return r.bottom - r.top;
}

}  // namespace

const CommandLine& SnapshotCommand() {
  static const CommandLine line{
      "snapshot",
      "Take a picture of a class's editor on the X display (DISPLAY).",
      {"crestline snapshot BUNDLE --out FILE.png [--class N|NAME] [--program N|NAME] "
       "[--param PARAM=VALUE]... [--state-in FILE] [--scale S]"},
      {{"out", "FILE.png", "the picture, a PNG file"},
       ClassOption(),
       ProgramOption(),
       ParamOption(),
       {"state-in", "FILE", "load a state or preset file first"},
       {"scale", "S", "the editor's content scale, 0.5..8 (default 1)"}},
      kValueNotes};
  return line;
}

void RunSnapshot(const std::vector<std::string>& args) {
  Options o = ParseOptions(SnapshotCommand(), args);
  if (o.positional.size() != 1) Fail("snapshot needs exactly one BUNDLE argument");
  if (!o.Has("out")) Fail("snapshot needs --out FILE.png");
  const double scale = parseScale(o);
  // The display first: without one nothing else is worth loading. Destroyed
  // last, after the editor has left it.
  CaptureWindow window;

  Module module(o.positional[0]);
  const ClassDescription& cls = ChooseClass(module, o);
  Instance instance(module, cls);
  ConfigureInstance(module, instance, o, "state-in");

  // The editor goes before the frame it holds.
  ViewFrame frame;
  EditorSession editor(instance.controller(), cls.name, frame);
  if (scale != 1) editor.SetContentScale(scale);
  const vst3::ViewRect initial = editor.Size();
  if (widthOf(initial) < 1 || heightOf(initial) < 1) {
    Fail("the editor of \"" + cls.name + "\" reports an empty size");
  }
  window.Show(widthOf(initial), heightOf(initial));
  // A size the window cannot take is refused to the editor (it keeps its
  // old one) and reported once the plug-in has returned.
  std::string refused;
  frame.onResize = [&](int32_t w, int32_t h) {
    if (window.Resize(w, h)) return true;
    refused = window.SizeProblem(w, h);
    return false;
  };
  editor.Attach(window.window());

  // The editor painted its first picture inside attached; the rounds after
  // it carry what the editor's own tick changes. A round's event pump waits
  // for the X server, so what was shown before it is on the server by now.
  std::optional<RgbPicture> shown;
  const auto until = Clock::now() + kSettleTime;
  for (int ticks = 1;; ++ticks) {
    frame.Tick();
    const vst3::ViewRect now = editor.Size();
    RgbPicture picture = window.Read(widthOf(now), heightOf(now));
    const bool settled = ticks >= kMinTicks && shown && *shown == picture;
    shown = std::move(picture);
    if (settled || !refused.empty() || Clock::now() >= until) break;
  }
  editor.Remove();
  if (!refused.empty()) Fail(refused);

  WritePng(o.Get("out"), {shown->rgb.data(), shown->width, shown->height, false},
           PngUse::kSmallest);
  std::printf("wrote the editor of \"%s\" (%dx%d pixels, content scale %g) to %s\n",
              cls.name.c_str(), shown->width, shown->height, scale, o.Get("out").c_str());
}

}  // namespace kestrel::tools
