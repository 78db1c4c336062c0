// The block kernels behind the registry entries: the section recursion run
// over a buffer in place, starting from (d0, d1) and returning the final
// history. Each kernel gives the same per-element results; they differ in how
// many elements one loop turn handles and in the instructions used.
#pragma once

#include <cstddef>

#include "dsp/filter/biquad/coefficients.h"

namespace kestrel::dsp {

// Two elements per loop turn, plain C++.
History processBlockGeneric(const Coefficients& c, double d0, double d1, double* buf,
                            std::size_t n);
// Two elements per loop turn with SSE2 (requires SSE2).
History processBlockSSE2(const Coefficients& c, double d0, double d1, double* buf, std::size_t n);
// Four elements per loop turn with AVX2 (requires AVX2).
History processBlockAVX2(const Coefficients& c, double d0, double d1, double* buf, std::size_t n);

}  // namespace kestrel::dsp
