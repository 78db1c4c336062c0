// The stage tile for AVX: compiled with -mavx only and reached only through
// StageTileKernelFor when the processor has AVX. The only inline functions
// it shares with the SSE2 code are always inlined (the sub-sample inputs, the
// clamp, the guard's pieces), so it leaves no AVX copy of one that the
// linker could pick for other callers.
#include <immintrin.h>

#include <cstddef>

#include "crestline/engine/stage_tile.h"
#include "crestline/engine/sub_samples.h"
#include "dsp/filter/design/cascade_tile.h"
#include "dsp/filter/design/output_guard.h"
#include "dsp/filter/design/tile_lanes_avx.h"

namespace kestrel::crestline {

namespace {

using Quad = dsp::tile::Lanes4;

// Longer runs take the cascade in groups of up to five sections, fewer and
// more even than groups of four: a group of five keeps nearly all of its
// histories in registers and pays for its longer ends over 64 sub-samples
// or more (over shorter runs it is slower).
constexpr int kWideGroup = 5;
constexpr size_t kWideRunSamples = 64;

template <class Source, class Sink>
void runCascade(const StageTile& t, Source& source, Sink& sink) {
  if (t.oneGroup) {
    dsp::tile::runAsOneGroup<Quad>(t.cascade, source, sink);
  } else if (t.cascade.n >= kWideRunSamples) {
    dsp::tile::run<Quad, kWideGroup>(t.cascade, source, sink);
  } else {
    dsp::tile::run<Quad>(t.cascade, source, sink);
  }
}

// The frame counters are left to the compiler here: keeping the next frame
// start in a general register, as the AVX-512 tile does, made these groups
// keep their histories in memory (a third slower).
[[gnu::always_inline]] inline void keepFrameCounter(size_t&) {}

#include "crestline/engine/stage_tile_io.h"

}  // namespace

bool RunStageTileAvx(const StageTile& t) {
  return runAnyTile(t);
}

}  // namespace kestrel::crestline
