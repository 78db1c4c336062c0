// The frame kernels with the AVX2 instruction set: VEX forms (three operands,
// no register copies) of the 128-bit operations, and both filters of a stage
// in one 256-bit register.
#define FRAME_KERNEL_TARGET "avx2"
#define FRAME_KERNEL_ENTRY Avx2FrameKernel
#define FRAME_KERNEL_WAVEFRONT 0
#include "crestline/engine/frame_kernel_wide.h"
