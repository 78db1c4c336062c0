// The frame kernels with the AVX2 instruction set: VEX forms (three operands,
// no register copies) of the 128-bit operations, and both filters of a stage
// in one 256-bit register. Only the code inside the target region below is
// built for AVX2; reached only through SelectFrameKernel when the processor
// reports AVX2.
#include <immintrin.h>

#include <emmintrin.h>

#include <iterator>
#include <utility>

#include "crestline/engine/engine_class.h"
#include "crestline/engine/frame.h"
#include "crestline/engine/frame_kernel.h"
#include "crestline/engine/stage.h"
#include "crestline/engine/sub_samples.h"
#include "dsp/filter/design/output_guard.h"

#define KERNEL_INLINE inline __attribute__((always_inline))

// GCC and clang name the region differently (the fuzzing build uses clang).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace kestrel::crestline {

namespace {

#include "crestline/engine/two_filters_avx.h"

#include "crestline/engine/frame_kernel_body.h"

}  // namespace

FrameKernel Avx2FrameKernel(bool legacy, int order1, int factor1, int order2) {
  return legacy ? pick<LegacyClass>(order1, factor1, order2)
                : pick<CurrentClass>(order1, factor1, order2);
}

}  // namespace kestrel::crestline

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
