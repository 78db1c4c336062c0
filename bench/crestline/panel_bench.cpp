// What the clipper's panel costs the host's UI thread.
//
// In this process, on the studio skin itself: a steady paint (nothing
// changed: the plate copied, the pointers redrawn, the cached parts copied),
// a paint after one knob moved (its value text and the readout repainted),
// and a paint that prepares the plate anew (a new editor once the pictures
// are decoded), each at scale 1 (804 x 488) and 2 (1608 x 976).
//
// Decoding the embedded pictures and fonts happens once per process, so the
// first paint and the opening of an editor are measured in fresh processes:
// each iteration starts this program again as a child that does the work
// once and reports its own elapsed time (manual time). "FirstPaint" is a new
// processor, skin and first paint, decoding included; "OpenEditor" goes
// through the built module as a host does (createView, content scale,
// attached, which paints and shows the first picture), on the X display
// named by DISPLAY (skipped without one).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "crestline/panel/knobs.h"
#include "crestline/panel/processor_editor.h"
#include "crestline/panel/studio.h"
#include "crestline/processor.h"
#include "framework/param/parameter.h"
#include "panel_states.h"

#ifdef PANEL_BENCH_MODULE
#include "testhost.h"
#include "xhost.h"
#endif

extern char** environ;

namespace kestrel::crestline::panel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 804;
constexpr int kHeight = 488;

struct Rig {
  explicit Rig(double scale)
      : processor(newProcessor(false)),
        studio(FeedOf(*processor), panelkit::RegistrySource(*processor->GetParameters())),
        states(statesOf(*processor)),
        image(static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale)),
        scale(scale) {}
  void paint() { studio.Paint(image.view(), scale, states); }

  std::unique_ptr<Processor> processor;
  Studio studio;
  std::vector<panelkit::State> states;
  painter::ImageBuffer image;
  double scale;
};

void BM_SteadyPaint(benchmark::State& state) {
  Rig rig(static_cast<double>(state.range(0)));
  rig.paint();  // the plate and the parts
  for (auto _ : state) {
    rig.paint();
    benchmark::DoNotOptimize(rig.image.bytes().data());
  }
}
BENCHMARK(BM_SteadyPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The Input Gain knob moves between two values, one step each paint.
void BM_PaintAfterKnobMoved(benchmark::State& state) {
  Rig rig(static_cast<double>(state.range(0)));
  rig.paint();
  const Knob& k = knobs[0];
  const double values[] = {0.30, 0.70};
  int i = 0;
  for (auto _ : state) {
    const double v = values[i ^= 1];
    rig.states[0].Value = v;
    rig.states[0].Text = k.format(v);
    rig.paint();
    benchmark::DoNotOptimize(rig.image.bytes().data());
  }
}
BENCHMARK(BM_PaintAfterKnobMoved)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A new editor's first paint once the pictures are decoded: the plate, the
// resized sprites and every part prepared.
void BM_PreparePlate(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0));
  Rig(scale).paint();  // decodes
  for (auto _ : state) {
    Rig rig(scale);
    rig.paint();
    benchmark::DoNotOptimize(rig.image.bytes().data());
  }
}
BENCHMARK(BM_PreparePlate)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// --- fresh processes ----------------------------------------------------------

// This program, for the children (argv[0] may be relative to a folder the
// benchmark library never changes, but /proc names it whatever it was).
std::string self = "/proc/self/exe";

// Runs this program as `self --fresh WHAT SCALE`; the seconds it reports,
// or a negative value when it failed.
double runChild(const char* what, int scale) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const std::string scaleText = std::to_string(scale);
  char* argv[] = {self.data(), const_cast<char*>("--fresh"), const_cast<char*>(what),
                  const_cast<char*>(scaleText.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return -1;
  }
  char text[64] = {};
  size_t got = 0;
  while (got < sizeof text - 1) {
    const ssize_t n = read(fds[0], text + got, sizeof text - 1 - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::atof(text);
}

void freshProcess(benchmark::State& state, const char* what) {
  const int scale = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const double seconds = runChild(what, scale);
    if (seconds < 0) {
      state.SkipWithError((std::string(what) + " failed in the child process").c_str());
      return;
    }
    state.SetIterationTime(seconds);
  }
}

void BM_FirstPaint(benchmark::State& state) {
  freshProcess(state, "first-paint");
}
BENCHMARK(BM_FirstPaint)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// In the child: decoding, processor, skin, plate and the first paint.
double firstPaint(int scale) {
  const auto t0 = Clock::now();
  Rig rig(scale);
  rig.paint();
  benchmark::DoNotOptimize(rig.image.bytes().data());
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

#ifdef PANEL_BENCH_MODULE
void BM_OpenEditor(benchmark::State& state) {
  if (const std::string why = testhost::x11::SkipReason(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  freshProcess(state, "open-editor");
}
BENCHMARK(BM_OpenEditor)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// In the child: the module loaded and an instance made (not timed), then
// createView, the content scale and attached, which returns once the first
// picture is painted and handed to the X server; the round trip at the end
// waits until the server has it.
double openEditor(int scale) {
  namespace x11 = testhost::x11;
  auto x = x11::XConnection::Connect();
  if (!x) return -1;
  testhost::Module module(testhost::CrestlineModulePath());
  if (!module.ok()) return -1;
  testhost::Instance instance(module, 0);
  if (!instance.ok()) return -1;
  instance.c().initialize(instance.component(), nullptr);
  testhost::PlugFrame frame;
  const xcb_window_t parent = x->CreateHostWindow(static_cast<uint16_t>(kWidth * scale),
                                                  static_cast<uint16_t>(kHeight * scale));

  const auto t0 = Clock::now();
  vst3::IPlugView* view = instance.e().createView(instance.controller(), "editor");
  if (view == nullptr) return -1;
  view->lpVtbl->setFrame(view, frame.frame());
  if (scale != 1) {
    void* obj = nullptr;
    view->lpVtbl->queryInterface(view, vst3::kIPlugViewContentScaleSupportIID.data(), &obj);
    if (obj == nullptr) return -1;
    auto* s = static_cast<vst3::IPlugViewContentScaleSupport*>(obj);
    s->lpVtbl->setContentScaleFactor(s, static_cast<float>(scale));
    s->lpVtbl->release(s);
  }
  const vst3::tresult attached = view->lpVtbl->attached(
      view, reinterpret_cast<void*>(uintptr_t{parent}), vst3::kPlatformTypeX11EmbedWindowID);
  x->Sync();
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();

  if (attached == vst3::kResultOk) view->lpVtbl->removed(view);
  view->lpVtbl->release(view);
  x->Destroy(parent);
  instance.c().terminate(instance.component());
  return attached == vst3::kResultOk ? seconds : -1;
}
#endif

}  // namespace
}  // namespace kestrel::crestline::panel

int main(int argc, char** argv) {
  using namespace kestrel::crestline::panel;
  if (argc == 4 && std::strcmp(argv[1], "--fresh") == 0) {
    const int scale = std::atoi(argv[3]);
    double seconds = -1;
    if (std::strcmp(argv[2], "first-paint") == 0) seconds = firstPaint(scale);
#ifdef PANEL_BENCH_MODULE
    if (std::strcmp(argv[2], "open-editor") == 0) seconds = openEditor(scale);
#endif
    if (seconds < 0) return 1;
    std::printf("%.9f\n", seconds);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
