// The clipper through the built module as a host runs it: dlopen the bundle,
// create an instance from the factory, start it at 48 kHz and call process
// through the IAudioProcessor table with stereo noise. The settings go in
// through the edit controller. Counters as in crestline_bench: "rtf" is the
// real-time factor; "thread_rtf" the same from the thread's own CPU time
// (the threaded case runs one instance per thread).
#include <benchmark/benchmark.h>

#include <time.h>

#include <array>
#include <random>
#include <string>

#include "module.h"
#include "process.h"

namespace kestrel {
namespace {

using testhost::Instance;
using testhost::Module;
using testhost::ProcessBuffers;

constexpr double kRate = 48000;
constexpr int kHeaviest = 9;  // after the nine factory programs

const Module& crestline() {
  static const Module module(testhost::CrestlineModulePath());
  return module;
}

double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Plain values of parameters 1, 2, 4, 5 for the heaviest case: both stages
// at factor 16 and order 64.
constexpr std::array<std::array<double, 2>, 4> kHeaviestPlain = {
    {{1, 16}, {2, 64}, {4, 16}, {5, 64}}};

// Arguments: program (9 = heaviest), class index, block size.
void moduleProcess(benchmark::State& state) {
  const int program = static_cast<int>(state.range(0));
  const int32_t classIndex = static_cast<int32_t>(state.range(1));
  const int block = static_cast<int>(state.range(2));
  if (!crestline().ok()) {
    state.SkipWithError(("module: " + crestline().error()).c_str());
    return;
  }
  Instance inst(crestline(), classIndex);
  if (!inst.ok() || !inst.Start(kRate, block)) {
    state.SkipWithError("instance did not start");
    return;
  }
  auto set = [&](uint32_t id, double plain) {
    const double v = inst.e().plainParamToNormalized(inst.controller(), id, plain);
    inst.e().setParamNormalized(inst.controller(), id, v);
  };
  if (program < kHeaviest) {
    set(9, program);  // the "Program" parameter
  } else {
    for (const auto& p : kHeaviestPlain) set(static_cast<uint32_t>(p[0]), p[1]);
  }
  ProcessBuffers buf(2, 2, block);
  std::mt19937 rng(12345 + state.thread_index());
  std::uniform_real_distribution<float> noise(-1.f, 1.f);
  for (auto& channel : buf.in)
    for (float& x : channel) x = noise(rng);
  vst3::ProcessData* data = buf.data();
  // Taken once, as a host keeps it: asking for the interface on every call
  // would time a query and a release (two atomic counts) with each block.
  vst3::IAudioProcessor* const processor = inst.audio();
  const auto process = processor->lpVtbl->process;
  if (process(processor, data) != vst3::kResultOk) {
    state.SkipWithError("process failed");
    return;
  }
  const double start = threadSeconds();
  for (auto _ : state) {
    process(processor, data);
    benchmark::DoNotOptimize(buf.out[0].data());
    benchmark::ClobberMemory();
  }
  const double seconds = threadSeconds() - start;
  inst.Stop();
  const double audio = static_cast<double>(state.iterations()) * block / kRate;
  state.counters["rtf"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
  state.counters["thread_rtf"] =
      benchmark::Counter(audio / seconds, benchmark::Counter::kAvgThreads);
  state.SetLabel(std::string(classIndex == 0 ? "current " : "legacy ") +
                 (program == kHeaviest ? "F16/O64 x2" : "program " + std::to_string(program)));
}

// Every program at 512 frames; the light ("Default" and "Bypass"), medium
// and heaviest settings also at 1 and 32 frames per call.
void cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"program", "class", "block"});
  for (int classIndex = 0; classIndex <= 1; ++classIndex) {
    for (int program = 0; program <= kHeaviest; ++program) {
      const bool lengths = program <= 1 || program == 5 || program == kHeaviest;
      if (lengths) {
        b->Args({program, classIndex, 1});
        b->Args({program, classIndex, 32});
      }
      b->Args({program, classIndex, 512});
    }
  }
}

BENCHMARK(moduleProcess)->Apply(cases)->Unit(benchmark::kMicrosecond);
// Eight instances processing at once, one per thread, against one alone.
BENCHMARK(moduleProcess)
    ->Name("moduleInstances")
    ->Args({5, 0, 512})
    ->Threads(1)
    ->Threads(8)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrel

BENCHMARK_MAIN();
