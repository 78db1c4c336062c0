// The frame kernels' build for one of the wide instruction sets, included
// once by frame_kernel_avx2.cpp and once by frame_kernel_avx512.cpp, each of
// which defines first:
// - FRAME_KERNEL_TARGET: the target the region below is built for (a string
//   as the target attribute takes it);
// - FRAME_KERNEL_ENTRY: the name of the build's entry (frame_kernel.h);
// - FRAME_KERNEL_WAVEFRONT: 1 when stages not unrolled run the wavefront of
//   frame_wavefront_body.h (AVX-512), 0 when they run the loop over sections.
// The headers come first, outside the region, so that the helpers the
// kernels inline keep their baseline out-of-line copies and no wide
// instruction reaches other callers; only the code inside the region is
// built for the target, and it is reached only through SelectFrameKernel
// when the processor reports the set.
#include <immintrin.h>

#include <emmintrin.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "crestline/engine/engine_class.h"
#include "crestline/engine/frame.h"
#include "crestline/engine/frame_kernel.h"
#include "crestline/engine/frame_lanes.h"
#include "crestline/engine/stage.h"
#include "crestline/engine/sub_samples.h"
#include "dsp/filter/design/output_guard.h"

#define KERNEL_INLINE inline __attribute__((always_inline))
#define FRAME_KERNEL_PRAGMA(x) _Pragma(#x)

// GCC and clang name the region differently (the fuzzing build uses clang).
#if defined(__clang__)
#define FRAME_KERNEL_REGION(isa) \
  FRAME_KERNEL_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
FRAME_KERNEL_REGION(FRAME_KERNEL_TARGET)
#else
#define FRAME_KERNEL_REGION(isa) FRAME_KERNEL_PRAGMA(GCC target(isa))
#pragma GCC push_options
FRAME_KERNEL_REGION(FRAME_KERNEL_TARGET)
#endif

namespace kestrel::crestline {

namespace {

#include "crestline/engine/two_filters_avx.h"

#include "crestline/engine/frame_kernel_body.h"

#if FRAME_KERNEL_WAVEFRONT
#include "crestline/engine/frame_wavefront_body.h"
#endif

}  // namespace

FrameKernel FRAME_KERNEL_ENTRY(bool legacy, int order1, int factor1, int order2) {
#if FRAME_KERNEL_WAVEFRONT
  if (!FrameKernelUnrolled(order1, order2)) {
    return legacy ? &waveFrames<LegacyClass> : &waveFrames<CurrentClass>;
  }
#endif
  constexpr bool kLoops = !FRAME_KERNEL_WAVEFRONT;
  return legacy ? pick<LegacyClass, kLoops>(order1, factor1, order2)
                : pick<CurrentClass, kLoops>(order1, factor1, order2);
}

}  // namespace kestrel::crestline

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
