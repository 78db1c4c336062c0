// The clipper through both plug-in formats' entry points, for the same
// factory program and the same stereo noise at 48 kHz: the VST3 module's
// process call (dlopen, factory, IAudioProcessor table; the program chosen
// with the "Program" parameter) and the LV2 binary's run (dlopen,
// lv2_descriptor; the program's values in the control ports). Both run in one
// process on the same data, so the figures compare directly.
// Counters as in crestline_module_bench ("rtf": real-time factor). Compare
// with the repetitions interleaved, so that the machine's drift falls on both:
//   crestline_lv2_bench --benchmark_repetitions=10
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// (one command line).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <lv2/core/lv2.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "crestline/tables.h"
#include "module.h"
#include "process.h"

namespace kestrel {
namespace {

constexpr double kRate = 48000;

const testhost::Module& vst3Module() {
  static const testhost::Module module(testhost::CrestlineModulePath());
  return module;
}

using DescriptorFn = const LV2_Descriptor* (*)(uint32_t);

DescriptorFn lv2Entry() {
  static void* dl = dlopen(KESTREL_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
  static auto fn = dl ? reinterpret_cast<DescriptorFn>(dlsym(dl, "lv2_descriptor")) : nullptr;
  return fn;
}

void noise(std::vector<float>& l, std::vector<float>& r) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> dist(-1.f, 1.f);
  for (float& x : l) x = dist(rng);
  for (float& x : r) x = dist(rng);
}

void label(benchmark::State& state, const char* format, int program, int classIndex,
           int iterationsFrames) {
  const double audio = static_cast<double>(state.iterations()) * iterationsFrames / kRate;
  state.counters["rtf"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
  state.SetLabel(std::string(format) + (classIndex == 0 ? " current " : " legacy ") +
                 std::string(crestline::programs[static_cast<size_t>(program)].name));
}

// Arguments: program, class index, block size.
void vst3Process(benchmark::State& state) {
  const int program = static_cast<int>(state.range(0));
  const int32_t classIndex = static_cast<int32_t>(state.range(1));
  const int block = static_cast<int>(state.range(2));
  if (!vst3Module().ok()) return state.SkipWithError(vst3Module().error().c_str());
  testhost::Instance inst(vst3Module(), classIndex);
  if (!inst.ok() || !inst.Start(kRate, block)) return state.SkipWithError("no instance");
  inst.e().setParamNormalized(inst.controller(), crestline::kProgramParameterID,
                              program / static_cast<double>(crestline::kProgramCount - 1));
  testhost::ProcessBuffers buf(2, 2, block);
  noise(buf.in[0], buf.in[1]);
  vst3::ProcessData* data = buf.data();
  vst3::IAudioProcessor* const processor = inst.audio();
  const auto process = processor->lpVtbl->process;
  if (process(processor, data) != vst3::kResultOk) return state.SkipWithError("process failed");
  for (auto _ : state) {
    process(processor, data);
    benchmark::DoNotOptimize(buf.out[0].data());
    benchmark::ClobberMemory();
  }
  inst.Stop();
  label(state, "VST3", program, classIndex, block);
}

void lv2Run(benchmark::State& state) {
  const int program = static_cast<int>(state.range(0));
  const uint32_t classIndex = static_cast<uint32_t>(state.range(1));
  const uint32_t block = static_cast<uint32_t>(state.range(2));
  if (lv2Entry() == nullptr) return state.SkipWithError("no lv2_descriptor");
  const LV2_Descriptor* d = lv2Entry()(classIndex);
  const LV2_Feature* const features[] = {nullptr};
  LV2_Handle h = d->instantiate(d, kRate, "/", features);
  if (h == nullptr) return state.SkipWithError("no instance");
  std::array<float, crestline::kParameterCount> controls;
  for (size_t c = 0; c < controls.size(); ++c) {
    controls[c] = static_cast<float>(crestline::programs[static_cast<size_t>(program)].values[c]);
    d->connect_port(h, static_cast<uint32_t>(c), &controls[c]);
  }
  std::array<float, 3> meters{};
  if (classIndex == 0) {
    for (uint32_t m = 0; m < 3; ++m) d->connect_port(h, 13 + m, &meters[m]);
  }
  std::vector<float> inL(block), inR(block), outL(block), outR(block);
  noise(inL, inR);
  d->connect_port(h, 9, inL.data());
  d->connect_port(h, 10, inR.data());
  d->connect_port(h, 11, outL.data());
  d->connect_port(h, 12, outR.data());
  d->activate(h);
  const auto run = d->run;
  run(h, block);
  for (auto _ : state) {
    run(h, block);
    benchmark::DoNotOptimize(outL.data());
    benchmark::ClobberMemory();
  }
  d->deactivate(h);
  d->cleanup(h);
  label(state, "LV2", program, static_cast<int>(classIndex), static_cast<int>(block));
}

// "Default", "Bypass" (the call's own part weighs most), "Even More" and
// "Rippler", both classes, at 32 and 512 frames.
void cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"program", "class", "block"});
  for (int classIndex = 0; classIndex <= 1; ++classIndex) {
    for (int program : {0, 1, 5, 8}) {
      for (int block : {32, 512}) b->Args({program, classIndex, block});
    }
  }
}

BENCHMARK(vst3Process)->Apply(cases)->Unit(benchmark::kMicrosecond);
BENCHMARK(lv2Run)->Apply(cases)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrel

BENCHMARK_MAIN();
