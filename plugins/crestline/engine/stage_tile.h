// One run of an oversampling stage's two filters through the section cascade
// with the work around the cascade done inside the cascade's own loop
// (dsp::tile's source and sink), where it overlaps the latency-bound
// recursions: the up filter's zero-stuffed input, the down filter's input
// from the queue of clamped up outputs, the filter gains, the clamp that
// feeds the queue, the decimated output and the output guards' trip test.
// Every value is computed with the operations and operand order of the
// per-sample stage (Stage::Run).
#pragma once

#include <emmintrin.h>

#include <cstddef>

#include "dsp/filter/design/stereo_cascade.h"
#include "dsp/instruction_set.h"

namespace kestrel::crestline {

// What every run of one stage's filters shares.
struct StageTileFilters {
  size_t factor;
  __m128d factorLanes;
  bool unitGain;  // else the filters' gains below are applied to their inputs
  __m128d upGain, downGain;
  bool guarded;  // whether to test the outputs against the guard's limits
};

struct StageTile {
  // The up filter's sections as a, the down filter's as b (or a stand-in
  // for a filter that takes no samples here); buf is the tile buffer (used
  // between groups of sections); n sub-samples of each filter.
  dsp::TileJob cascade;
  StageTileFilters filters;
  // Which filters take samples (a filter that does not has a stand-in).
  bool upLive, downLive;
  // Whether a cascade of up to dsp::kTileDeepGroupSections sections runs as
  // one group (dsp::tile::runAsOneGroup): then the down filter may read an
  // output of the up filter as soon as that many samples after it was
  // written. Otherwise as many groups of dsp::kTileGroupSections as it takes,
  // which is faster over long runs (all histories in registers).
  bool oneGroup;
  // The up filter's first sample is sub-sample upSub of frame in[0].
  const __m128d* in;
  size_t upSub;
  // The down filter's input for its sample t at queueIn[(downAt + t) & mask];
  // the clamped output of the up filter's sample s to
  // queueOut[(upAt + s) & mask].
  const __m128d* queueIn;
  size_t downAt;
  __m128d* queueOut;
  size_t upAt;
  size_t mask;
  // The down filter's first sample is sub-sample downSub of frame out[0];
  // its sub-sample 0 outputs are the stage's output.
  __m128d* out;
  size_t downSub;
};

// Runs the tile; true when an output of a filter that takes samples would
// trip its guard (magnitude above dsp::kGuardCeiling, or NaN), in which case the caller
// runs the tile again sample by sample.
using StageTileKernel = bool (*)(const StageTile& tile);

// The kernel for an instruction set (dsp/instruction_set.h), or null for
// SSE2, which has none.
StageTileKernel StageTileKernelFor(dsp::InstructionSet set);

// The AVX and AVX-512 kernels (only call when the processor has the set).
bool RunStageTileAvx(const StageTile& tile);
bool RunStageTileAvx512(const StageTile& tile);

}  // namespace kestrel::crestline
