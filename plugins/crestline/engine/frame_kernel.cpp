#include "crestline/engine/frame_kernel.h"

namespace kestrel::crestline {

FrameKernelChoice SelectFrameKernel(bool legacy, int order1, int factor1, int order2,
                                    dsp::InstructionSet set) {
  const bool unrolled = order1 < kUnrolledStageOrders && order2 == 0;
  switch (set) {
    case dsp::InstructionSet::Avx512:
      return {Avx512FrameKernel(legacy, order1, factor1, order2), unrolled};
    case dsp::InstructionSet::Avx2:
      return {Avx2FrameKernel(legacy, order1, factor1, order2), unrolled};
    case dsp::InstructionSet::Avx:
    case dsp::InstructionSet::Sse2:
      break;
  }
  return {BaselineFrameKernel(legacy, order1, factor1, order2), unrolled};
}

}  // namespace kestrel::crestline
