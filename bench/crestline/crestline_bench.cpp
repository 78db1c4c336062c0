// Stereo noise at 48 kHz through the clipper's processor, for every factory
// program and for the heaviest settings, both classes; beside it the scalar
// reference chain of the engine tests (one channel sample at a time through
// the scalar filters) on the same settings and signal.
//
// Counters: "rtf" is the real-time factor (seconds of audio per second of
// CPU time), "upd/ns" the filter section updates per nanosecond of CPU time
// (one update is one channel sample through one second- or first-order
// section), "of_bound" that rate as a fraction of the machine's multiply
// bound at the vector width the engine uses (five multiplies per update,
// against multiplyThroughput's independent multiplies at that width). The
// block-size cases show the cost of short calls; the threaded case runs one
// instance per thread and reports each thread's own CPU time.
//
// KESTREL_MAX_ISA=avx2 (or avx, sse2) in the environment runs the narrower
// kernels on a machine that has the wider ones.
#include <benchmark/benchmark.h>

#include <immintrin.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crestline/engine/engine.h"
#include "crestline/engine/reference_engine.h"
#include "crestline/processor.h"
#include "crestline/tables.h"
#include "dsp/instruction_set.h"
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

// Independent vector multiplies: twelve chains (held in sixteen registers),
// each multiplying by a value
// the compiler cannot know (1, so nothing grows or turns subnormal), enough
// to keep every multiply port busy across the multiply's latency. Each
// width's function is built for its own instruction set (a macro, as a
// template would be built for one). Returns double multiplies per ns.
volatile double gOne = 1.0;

#define KESTREL_MULTIPLY_RATE(V, SET1, MUL)                                                \
  {                                                                                        \
    constexpr int kChains = 12;                                                            \
    constexpr long kRounds = 1 << 20;                                                      \
    const V factor = SET1(gOne);                                                           \
    V x[kChains];                                                                          \
    for (int c = 0; c < kChains; ++c) x[c] = SET1(gOne);                                   \
    const auto start = std::chrono::steady_clock::now();                                   \
    for (long r = 0; r < kRounds; ++r) {                                                   \
      _Pragma("GCC unroll 12") for (int c = 0; c < kChains; ++c) x[c] = MUL(x[c], factor); \
    }                                                                                      \
    const double ns =                                                                      \
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start) \
            .count();                                                                      \
    for (int c = 0; c < kChains; ++c) benchmark::DoNotOptimize(x[c]);                      \
    return double(kChains) * double(kRounds) * double(sizeof(V) / sizeof(double)) / ns;    \
  }

double multiplyRate128() KESTREL_MULTIPLY_RATE(__m128d, _mm_set1_pd, _mm_mul_pd)
    __attribute__((target("avx"))) double multiplyRate256()
        KESTREL_MULTIPLY_RATE(__m256d, _mm256_set1_pd, _mm256_mul_pd)
            __attribute__((target("avx512f"))) double multiplyRate512()
                KESTREL_MULTIPLY_RATE(__m512d, _mm512_set1_pd, _mm512_mul_pd)

    // The machine's double multiplies per nanosecond at a vector width, the
    // best of a few runs (measured once per process, on first use).
    double multipliesPerNs(int width) {
  static const auto rates = [] {
    std::array<double, 3> best{};
    for (int run = 0; run < 5; ++run) {
      best[0] = std::max(best[0], multiplyRate128());
      if (__builtin_cpu_supports("avx")) best[1] = std::max(best[1], multiplyRate256());
      if (__builtin_cpu_supports("avx512f")) best[2] = std::max(best[2], multiplyRate512());
    }
    return best;
  }();
  return rates[width >= 512 ? 2 : width >= 256 ? 1 : 0];
}

// The vector width of the engine's tiles and frame kernels.
int widthInUse() {
  switch (dsp::WidestInstructionSet()) {
    case dsp::InstructionSet::Avx512:
      return 512;
    case dsp::InstructionSet::Avx2:
    case dsp::InstructionSet::Avx:
      return 256;
    case dsp::InstructionSet::Sse2:
      break;
  }
  return 128;
}

// Arguments: width (128, 256, 512).
void multiplyThroughput(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  if ((width == 512 && !__builtin_cpu_supports("avx512f")) ||
      (width == 256 && !__builtin_cpu_supports("avx"))) {
    state.SkipWithError("the processor has no vectors of this width");
    return;
  }
  // The best of the iterations: a run can only be slowed by the machine.
  double best = 0;
  for (auto _ : state) {
    best = std::max(best, width == 512   ? multiplyRate512()
                          : width == 256 ? multiplyRate256()
                                         : multiplyRate128());
  }
  state.counters["mul/ns"] = best;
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
  // Five multiplies per update against the machine's multiplies per ns.
  state.counters["of_bound"] = benchmark::Counter(
      frames * updatesPerFrame(settingsOf(program)) * 5e-9 / multipliesPerNs(widthInUse()),
      benchmark::Counter::kIsRate);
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
  state.SetLabel(nameOf(program) +
                 (engine == kFast
                      ? std::string(" fast ") + dsp::InstructionSetName(dsp::WidestInstructionSet())
                      : std::string(" scalar")));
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
  state.SetLabel(nameOf(program) + (schedule == Schedule::Blocks ? " blocks " : " frames ") +
                 engine.InstructionSetName());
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

BENCHMARK(multiplyThroughput)->Arg(128)->Arg(256)->Arg(512)->Iterations(3);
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
