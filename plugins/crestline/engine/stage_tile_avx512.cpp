// The stage tile for AVX-512 (F, DQ, VL): compiled for that set only and
// reached only through StageTileKernelFor when the processor has it. The
// cascade runs two sections per 512-bit register (cascade_tile_paired.h), so
// one multiply instruction does the work of two in the AVX tile; the work
// around the cascade is the AVX tile's (stage_tile_io.h), in 256-bit
// registers. The only inline functions it shares with other files are
// always inlined, so it leaves no copy of one for the linker to pick; short
// cascades it hands to the AVX tile.

// GCC 12's AVX-512 intrinsics pass an undefined register as the merge source
// of their unmasked forms, which its -Wuninitialized reports at every use;
// the warnings are about the compiler's own header, not this code. Set
// before the header is first read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <immintrin.h>

#include <cstddef>

#include "crestline/engine/stage_tile.h"
#include "crestline/engine/sub_samples.h"
#include "dsp/filter/design/cascade_tile_paired.h"
#include "dsp/filter/design/output_guard.h"
#include "dsp/filter/design/tile_lanes_avx512.h"

namespace kestrel::crestline {

namespace {

using Quad = dsp::tile::Lanes4x;

// Cascades of fewer sections run in the AVX tile: with one to three
// registers per step the paired layout's shuffle sits in the recursions'
// path and there are too few multiplies to fill the ports ("Default" and
// "Light" were 2 % and 7 % slower paired; "Normal", four sections, 10 %
// faster).
constexpr int kPairedFromSections = 4;

// Sections per group. A section's recursion (add, multiply, subtract, add)
// takes about ten cycles per sample, as long as the twenty multiplies of
// eight sections in four registers take at two per cycle: a group of eight
// waits on both at once and runs at about three quarters of the multiply
// rate. Groups of ten and twelve (five and six registers) leave the
// recursions slack and run close to it, with most coefficients read from
// memory and every history still in a register; fourteen and more run out
// of registers (and a cascade of up to eight sections stays one group, as
// t.oneGroup needs).
constexpr int kWidestGroup = 12;

// Always inlined into the tile's own function (see tile::runPaired).
template <class Source, class Sink>
[[gnu::always_inline]] inline void runCascade(const StageTile& t, Source& source, Sink& sink) {
  dsp::tile::runPaired<dsp::tile::Lanes8, kPairedFromSections, kWidestGroup>(t.cascade, source,
                                                                             sink);
}

// The next frame start stays in a general register: with the one-group runs
// inline in the tile's function the compiler packed it with the frame index
// (they advance together) into a vector register, at a move out of it for
// every sample's compare.
[[gnu::always_inline]] inline void keepFrameCounter(size_t& next) {
  asm("" : "+r"(next));
}

#include "crestline/engine/stage_tile_io.h"

}  // namespace

bool RunStageTileAvx512(const StageTile& t) {
  const int order = t.cascade.order < 0 ? 0 : t.cascade.order;
  if ((order + 1) / 2 < kPairedFromSections) return RunStageTileAvx(t);
  return runAnyTile(t);
}

}  // namespace kestrel::crestline
