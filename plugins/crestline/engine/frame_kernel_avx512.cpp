// The frame kernels with AVX-512 (F, DQ, VL): the AVX2 build's operations
// (both filters of a stage in one 256-bit register) with the EVEX forms'
// 32 vector registers, which hold the histories and coefficients of more
// sections without spilling. Only the code inside the target region below
// is built for AVX-512; reached only through SelectFrameKernel when the
// processor reports it.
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
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512dq,avx512vl"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512dq,avx512vl")
#endif

namespace kestrel::crestline {

namespace {

#include "crestline/engine/two_filters_avx.h"

#include "crestline/engine/frame_kernel_body.h"

}  // namespace

FrameKernel Avx512FrameKernel(bool legacy, int order1, int factor1, int order2) {
  return legacy ? pick<LegacyClass>(order1, factor1, order2)
                : pick<CurrentClass>(order1, factor1, order2);
}

}  // namespace kestrel::crestline

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
