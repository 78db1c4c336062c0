// The frame kernels with AVX-512 (F, DQ, VL): the AVX2 build's operations
// (both filters of a stage in one 256-bit register) with the EVEX forms'
// 32 vector registers, which hold the histories and coefficients of more
// sections without spilling; and for the stages those kernels do not
// unroll, each filter's frame as a wavefront four sections wide
// (frame_wavefront_body.h).
#define FRAME_KERNEL_TARGET "avx2,avx512f,avx512dq,avx512vl"
#define FRAME_KERNEL_ENTRY Avx512FrameKernel
#define FRAME_KERNEL_WAVEFRONT 1
#include "crestline/engine/frame_kernel_wide.h"
