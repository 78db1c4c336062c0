/*
 * Maps a filter class, the two stage orders and stage 1's factor to a kernel from one of three
 * builds, and refreshes the per-stage lanes that the AVX-512 kernels read.
 */
#include "crestline/engine/frame_kernel.h"

namespace kestrel::crestline {

void PrepareFrameLanes(FrameJob& job) {
  for (size_t k = 0; k < job.lanes.size(); ++k) {
    BuildFrameLanes(job.stages[k].up, job.stages[k].order, job.stages[k].factor, job.lanes[k]);
  }
}

FrameKernelChoice SelectFrameKernel(bool legacy, int order1, int factor1, int order2,
                                    dsp::InstructionSet set) {
  const bool unrolled = FrameKernelUnrolled(order1, order2);
  switch (set) {
    case dsp::InstructionSet::Avx512:
      return {Avx512FrameKernel(legacy, order1, factor1, order2), unrolled};
    case dsp::InstructionSet::Avx2:
      return {Avx2FrameKernel(legacy, order1, factor1, order2), unrolled};
    // A processor with AVX but not AVX2 takes the baseline build, because the AVX2 one may contain
    // instructions it lacks.
    case dsp::InstructionSet::Avx:
    case dsp::InstructionSet::Sse2:
      break;
  }
  return {BaselineFrameKernel(legacy, order1, factor1, order2), unrolled};
}

}  // namespace kestrel::crestline
