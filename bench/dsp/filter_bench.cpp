// Per-sample Butterworth cost at the engine's orders, and the block variants
// of the section recursion (items = samples).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "dsp/filter/biquad/registry.h"
#include "dsp/filter/design/butterworth_cut.h"
#include "dsp/filter/design/lowpass_rbj.h"

namespace kestrel::dsp {
namespace {

// The fixed seed makes each call with the same n return the same samples, so filter orders and
// block variants are timed on equal input.
std::vector<double> signal(size_t n) {
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> dist(-1, 1);
  std::vector<double> v(n);
  for (double& x : v) x = dist(rng);
  return v;
}

void BM_ButterworthProcessSample64(benchmark::State& state) {
  ButterworthCut f;
  // Configured once, ahead of the loop, so the timing covers filtering and not coefficient design.
  f.Configure(static_cast<int>(state.range(0)), false, 20000, 4 * 48000);
  const std::vector<double> in = signal(4096);
  for (auto _ : state) {
    // Summing the outputs gives every call a used result, at the price of one addition per sample
    // in the timing.
    double acc = 0;
    for (double x : in) acc += f.ProcessSample64(x);
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_ButterworthProcessSample64)->Arg(8)->Arg(64);

void BM_ProcessBlock(benchmark::State& state, BlockEntry entry) {
  // Must precede the first ProcessBlock call: running instructions the processor lacks would kill
  // the whole process.
  if (!CPUSupportsLevel(entry.SIMDLevel)) {
    state.SkipWithError("instruction set not offered by this processor");
    return;
  }
  const Coefficients c = LowpassRBJ(5000, 0.7071067811865476, 48000);
  const std::vector<double> in = signal(static_cast<size_t>(state.range(0)));
  std::vector<double> buf = in;
  History h;
  for (auto _ : state) {
    h = entry.ProcessBlock(c, h.d0, h.d1, buf);
    benchmark::DoNotOptimize(buf.data());
    benchmark::ClobberMemory();
  }
  // 1000 iterations at length 64 count as 64000 items, so rates compare across lengths.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One benchmark per registered entry, registered before main runs.
[[maybe_unused]] const bool registered = [] {
  // Entries this processor cannot run are registered too, and skipped when run.
  for (const BlockEntry& e : Blocks().Entries()) {
    benchmark::RegisterBenchmark(("BM_ProcessBlock/" + e.Name).c_str(), BM_ProcessBlock, e)
        ->Arg(64)
        ->Arg(4096);
  }
  return true;
}();

}  // namespace
}  // namespace kestrel::dsp
