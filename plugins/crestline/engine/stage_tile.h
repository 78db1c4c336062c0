// One tile of an oversampling stage with the work around the section cascade
// done inside the cascade's own loop (dsp::tile's source and sink), where it
// overlaps the latency-bound recursions: the up filter's zero-stuffed input,
// the down filter's input from the previous tile, the filter gains, the
// clamp that feeds the down filter's next tile, the decimated output and the
// output guards' trip test. Every value is computed with the operations and
// operand order of Stage::RunBlock's passes over the tile buffer.
#pragma once

#include <emmintrin.h>

#include <cstddef>

#include "dsp/filter/design/stereo_cascade.h"

namespace kestrel::crestline {

struct StageTile {
  // The up filter's sections as a, the down filter's as b; buf is the tile
  // buffer (used between groups of sections); n sub-samples of both filters.
  dsp::TileJob cascade;
  size_t factor;
  double tiny;
  __m128d factorLanes;
  bool unitGain;  // else the filters' gains below are applied to their inputs
  __m128d upGain, downGain;
  bool guarded;           // whether to test the outputs against the guard's limits
  const __m128d* in;      // the up filter's tile: stage input by frame
  const __m128d* downIn;  // the down filter's inputs by sub-sample
  __m128d* downNext;      // the down filter's inputs of the next tile, by sub-sample
  __m128d* out;           // the down filter's tile: stage output by frame
};

// Runs the tile; true when an output of either filter would trip its guard
// (magnitude above 10000, or NaN), in which case the caller runs the tile
// again sample by sample. Null when the kernels' instruction set has no
// such kernel.
using StageTileKernel = bool (*)(const StageTile& tile);

StageTileKernel StageTileKernelFor(const dsp::CascadeKernels& kernels);

// The AVX kernel (only call when the processor has AVX).
bool RunStageTileAvx(const StageTile& tile);

}  // namespace kestrel::crestline
