// The bare section cascade of a stereo filter (sections order/2 - 1 down to 0,
// then the first-order section for odd orders, as ButterworthCut and the
// legacy low-pass run them, without gain or output guard) for two or four
// filters at once. Two filters form a pair that shares one design (the up and
// down filter of an oversampling stage); the kernels run the recursions of a
// pair, or of two pairs, in lockstep so that they overlap. Every lane gets
// exactly the result of running its filter alone.
#pragma once

#include <emmintrin.h>

#include <cstddef>

#include "dsp/filter/design/stereo_section.h"
#include "dsp/instruction_set.h"

namespace kestrel::dsp {

// Two filters with the same order and the same coefficients in the sections
// that order uses: a with input xa, b with input xb (replaced by the outputs).
struct CascadePair {
  StereoSection* a;
  StereoSection* b;
  int order;
  __m128d xa;
  __m128d xb;
};

// A run of samples of two filters of one design, their cascades run over the
// whole run at once: sample k of filter a in buf[4k] (channel 0) and
// buf[4k + 1] (channel 1), of filter b in buf[4k + 2] and buf[4k + 3],
// replaced by the cascade's outputs. The coefficients come from design (the
// sections of either filter, or of any filter of that design); a and b hold
// the histories, which may be those of a stand-in for a filter that has no
// samples in this run. Every lane gets exactly the result of running its
// filter alone, sample after sample.
struct TileJob {
  const StereoSection* design;
  StereoSection* a;
  StereoSection* b;
  int order;
  double* buf;
  size_t n;
};

// Sections the tile kernel runs together in one pass over a tile; a
// cascade with more takes a pass per group of them.
inline constexpr int kTileGroupSections = 4;
// The most sections a kernel may take in one pass as one deeper group
// (dsp::tile::runAsOneGroup).
inline constexpr int kTileDeepGroupSections = 8;

struct CascadeKernels {
  const char* name;
  void (*pair)(CascadePair& p);
  // Two independent pairs (their orders may differ).
  void (*quad)(CascadePair& p, CascadePair& q);
  void (*tile)(const TileJob& job);
};

// The kernels for the choice (dsp/instruction_set.h): the AVX kernels for
// every set from AVX on, else the SSE2 ones.
const CascadeKernels& SelectCascadeKernels(KernelChoice choice);

// The SSE2 and AVX kernels themselves (AVX: only call when the processor has it).
const CascadeKernels& Sse2CascadeKernels();
const CascadeKernels& AvxCascadeKernels();

}  // namespace kestrel::dsp
