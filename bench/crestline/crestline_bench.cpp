// Stereo noise at 48 kHz through the clipper's processor, for every factory
// program and for the heaviest settings, both classes; beside it the scalar
// reference chain of the engine tests (one channel sample at a time through
// the scalar filters) on the same settings and signal.
//
// Counters: "rtf" is the real-time factor (seconds of audio per second of
// CPU time), "upd/ns" the filter section updates per nanosecond of CPU time
// (one update is one channel sample through one second- or first-order
// section). The block-size cases show the cost of short calls; the threaded
// case runs one instance per thread and reports each thread's own CPU time.
#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crestline/engine/engine.h"
#include "crestline/engine/reference_engine.h"
#include "crestline/processor.h"
#include "crestline/tables.h"
#include "framework/param/parameter.h"
#include "framework/process/context.h"

namespace kestrel::crestline {
namespace {

constexpr double kRate = 48000;
constexpr int kHeaviest = kProgramCount;  // the extra case after the programs

enum EngineKind { kFast, kScalar };

std::array<double, kParameterCount> settingsOf(int program) {
  if (program < kProgramCount) return programs[program].values;
  std::array<double, kParameterCount> v = programs[0].values;
  v[kStage1Factor] = v[kStage2Factor] = 16;
  v[kStage1Order] = v[kStage2Order] = 64;
  return v;
}

std::string nameOf(int program) {
  return program < kProgramCount ? std::string(programs[program].name) : "F16/O64 x2";
}

// Section updates per frame: both channels, both filters of both stages,
// factor sub-samples each through ceil(order / 2) sections.
double updatesPerFrame(const std::array<double, kParameterCount>& v) {
  const auto stage = [](double factor, double order) {
    return 2.0 * 2.0 * factor * static_cast<double>((static_cast<int>(order) + 1) / 2);
  };
  return stage(v[kStage1Factor], v[kStage1Order]) + stage(v[kStage2Factor], v[kStage2Order]);
}

double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Rig {
  std::unique_ptr<Processor> proc;
  std::vector<float> inL, inR, outL, outR;
  std::unique_ptr<process::Context> ctx;
  std::unique_ptr<enginetest::ReferenceEngine> scalar;
  bool ok = false;

  Rig(int program, bool legacy, int block) {
    proc = newProcessor(legacy);
    if (!proc->Initialize(kRate, block).ok() || !proc->SetActive(true).ok()) return;
    const auto values = settingsOf(program);
    for (int id = 0; id < kParameterCount; ++id) proc->Controls()[id]->SetPlain(values[id]);
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> noise(-1.f, 1.f);
    inL.resize(block);
    inR.resize(block);
    outL.resize(block);
    outR.resize(block);
    for (int i = 0; i < block; i++) {
      inL[i] = noise(rng);
      inR[i] = noise(rng);
    }
    ctx = std::make_unique<process::Context>(block, process::ChangeSlotsFor(block),
                                             proc->GetParameters());
    ctx->Input = {inL, inR};
    ctx->Output = {outL, outR};
    ctx->SampleRate = kRate;
    ctx->numSamples = block;
    ctx->hasNumSamples = true;
    scalar = std::make_unique<enginetest::ReferenceEngine>(kRate, legacy);
    ok = true;
  }
  void run(EngineKind engine) {
    if (engine == kFast) {
      proc->ProcessAudio(*ctx);
    } else {
      scalar->Process(proc->Controls(), inL, inR, outL, outR);
    }
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
    benchmark::ClobberMemory();
  }
};

void report(benchmark::State& state, int program, int block, double seconds) {
  const double frames = static_cast<double>(state.iterations()) * block;
  state.counters["rtf"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
  state.counters["upd/ns"] = benchmark::Counter(
      frames * updatesPerFrame(settingsOf(program)) * 1e-9, benchmark::Counter::kIsRate);
  if (seconds > 0) {
    state.counters["thread_rtf"] =
        benchmark::Counter(frames / kRate / seconds, benchmark::Counter::kAvgThreads);
  }
}

// Arguments: program (kProgramCount = heaviest), legacy, engine, block size.
void processNoise(benchmark::State& state) {
  const int program = static_cast<int>(state.range(0));
  const bool legacy = state.range(1) != 0;
  const EngineKind engine = static_cast<EngineKind>(state.range(2));
  const int block = static_cast<int>(state.range(3));
  Rig rig(program, legacy, block);
  if (!rig.ok) {
    state.SkipWithError("initialize failed");
    return;
  }
  rig.run(engine);  // configure the stages outside the timing
  const double start = threadSeconds();
  for (auto _ : state) rig.run(engine);
  const double seconds = threadSeconds() - start;
  state.SetLabel(nameOf(program) + (engine == kFast ? " fast" : " scalar"));
  report(state, program, block, seconds);
}

void programCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"program", "legacy", "scalar", "block"});
  for (int legacy = 0; legacy <= 1; legacy++) {
    for (int p = 0; p <= kHeaviest; p++) {
      for (int engine = kFast; engine <= kScalar; engine++) b->Args({p, legacy, engine, 512});
    }
  }
}

// Short calls: the fast engine at 1, 32 and 512 frames per call.
void blockCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"program", "legacy", "scalar", "block"});
  for (int legacy = 0; legacy <= 1; legacy++) {
    for (int p : {0, 5, kHeaviest}) {
      for (int block : {1, 32, 512}) b->Args({p, legacy, kFast, block});
    }
  }
}

// The engine alone with a fixed schedule (Auto's crossovers come from
// these): the many-frame tiles against the frame kernel, by call length.
// Arguments: program, legacy, schedule (0 blocks, 1 frames), block size.
void engineSchedule(benchmark::State& state) {
  const int program = static_cast<int>(state.range(0));
  const bool legacy = state.range(1) != 0;
  const Schedule schedule = state.range(2) == 0 ? Schedule::Blocks : Schedule::Frames;
  const int block = static_cast<int>(state.range(3));
  Rig rig(program, legacy, block);
  if (!rig.ok) {
    state.SkipWithError("initialize failed");
    return;
  }
  Engine engine(kRate, legacy, dsp::KernelChoice::Best, schedule);
  const Settings settings = SettingsFrom(rig.proc->Controls());
  auto run = [&] {
    engine.Process(settings, rig.inL.data(), rig.inR.data(), rig.outL.data(), rig.outR.data(),
                   static_cast<size_t>(block));
    benchmark::DoNotOptimize(rig.outL.data());
    benchmark::ClobberMemory();
  };
  run();
  const double start = threadSeconds();
  for (auto _ : state) run();
  const double seconds = threadSeconds() - start;
  state.SetLabel(nameOf(program) + (schedule == Schedule::Blocks ? " blocks" : " frames"));
  report(state, program, block, seconds);
}

void scheduleCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"program", "legacy", "frames", "block"});
  for (int legacy = 0; legacy <= 1; legacy++) {
    for (int p : {0, 1, 2, 3}) {  // Default, Bypass (no sections), Light, Normal: one group
      for (int block : {1, 2, 4, 8, 16, 32, 128, 256, 384, 512, 1024}) {
        for (int schedule = 0; schedule <= 1; schedule++) b->Args({p, legacy, schedule, block});
      }
    }
  }
}

BENCHMARK(processNoise)->Apply(programCases)->Unit(benchmark::kMicrosecond);
BENCHMARK(processNoise)->Name("blockSize")->Apply(blockCases)->Unit(benchmark::kMicrosecond);
BENCHMARK(engineSchedule)->Apply(scheduleCases)->Unit(benchmark::kMicrosecond);
// One instance per thread, eight at once, against one alone.
BENCHMARK(processNoise)
    ->Name("instances")
    ->Args({5, 0, kFast, 512})
    ->Threads(1)
    ->Threads(8)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrel::crestline

BENCHMARK_MAIN();
