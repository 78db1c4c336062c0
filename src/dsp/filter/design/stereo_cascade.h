// The bare section cascade of a stereo filter (sections order/2 - 1 down to 0,
// then the first-order section for odd orders, as ButterworthCut and the
// legacy low-pass run them, without gain or output guard) for two or four
// filters at once. Two filters form a pair that shares one design (the up and
// down filter of an oversampling stage); the kernels run the recursions of a
// pair, or of two pairs, in lockstep so that they overlap. Every lane gets
// exactly the result of running its filter alone.
#pragma once

#include <emmintrin.h>

#include "dsp/filter/design/stereo_section.h"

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

struct CascadeKernels {
  const char* name;
  void (*pair)(CascadePair& p);
  // Two independent pairs (their orders may differ).
  void (*quad)(CascadePair& p, CascadePair& q);
};

enum class KernelChoice {
  Best,      // the widest kernel the processor supports
  Baseline,  // SSE2 only
};

// The kernels for the choice; the AVX kernels are returned only when the
// processor reports AVX.
const CascadeKernels& SelectCascadeKernels(KernelChoice choice);

// The SSE2 and AVX kernels themselves (AVX: only call when the processor has it).
const CascadeKernels& Sse2CascadeKernels();
const CascadeKernels& AvxCascadeKernels();

}  // namespace kestrel::dsp
