#include "crestline/engine/frame_kernel.h"

namespace kestrel::crestline {

FrameKernelChoice SelectFrameKernel(bool legacy, int order1, int factor1, int order2, bool avx2) {
  const bool unrolled = order1 < kUnrolledStageOrders && order2 == 0;
  return {avx2 ? Avx2FrameKernel(legacy, order1, factor1, order2)
               : BaselineFrameKernel(legacy, order1, factor1, order2),
          unrolled};
}

bool ProcessorHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

}  // namespace kestrel::crestline
