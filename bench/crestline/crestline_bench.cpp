// Stereo noise at 48 kHz in 512-sample blocks through the clipper, for every
// factory program and for the heaviest settings. The "rtf" counter is the
// real-time factor: seconds of audio processed per second of CPU time.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "crestline/processor.h"
#include "crestline/tables.h"
#include "framework/param/parameter.h"
#include "framework/process/context.h"

namespace kestrel::crestline {
namespace {

constexpr double kRate = 48000;
constexpr int kBlock = 512;
constexpr int kHeaviest = kProgramCount;  // the extra case after the programs

void processNoise(benchmark::State& state) {
  const int program = static_cast<int>(state.range(0));
  const bool legacy = state.range(1) != 0;
  auto proc = newProcessor(legacy);
  if (proc->Initialize(kRate, kBlock) || proc->SetActive(true)) {
    state.SkipWithError("initialize failed");
    return;
  }
  if (program < kProgramCount) {
    proc->ApplyFactoryProgram(program);
  } else {
    // Both stages at factor 16 and order 64.
    proc->Controls()[kStage1Factor]->SetPlain(16);
    proc->Controls()[kStage1Order]->SetPlain(64);
    proc->Controls()[kStage2Factor]->SetPlain(16);
    proc->Controls()[kStage2Order]->SetPlain(64);
  }

  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> noise(-1.f, 1.f);
  std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
  for (int i = 0; i < kBlock; i++) {
    inL[i] = noise(rng);
    inR[i] = noise(rng);
  }
  process::Context ctx(kBlock, process::ChangeSlotsFor(kBlock), proc->GetParameters());
  ctx.Input = {inL, inR};
  ctx.Output = {outL, outR};
  ctx.SampleRate = kRate;
  ctx.numSamples = kBlock;
  ctx.hasNumSamples = true;

  proc->ProcessAudio(ctx);  // configure the stages outside the timing
  for (auto _ : state) {
    proc->ProcessAudio(ctx);
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(program < kProgramCount ? std::string(programs[program].name)
                                         : std::string("F16/O64 x2"));
  state.counters["rtf"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
}

void programCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"program", "legacy"});
  for (int legacy = 0; legacy <= 1; legacy++) {
    for (int p = 0; p <= kHeaviest; p++) b->Args({p, legacy});
  }
}

BENCHMARK(processNoise)->Apply(programCases)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrel::crestline

BENCHMARK_MAIN();
