// The whole chain frame by frame in one function per filter class and pair
// of stage orders: input gain, stage 1, stage 2, the shared peaks, Hard Clip
// and the output gain, with exactly the results of the engine's per-frame
// chain. For low orders each filter's histories stay in registers for the
// whole call (loaded once, stored once) and the cascades are unrolled; higher
// orders run a loop over the sections in memory, or with AVX-512 each
// filter's frame as a wavefront over its sections (frame_wavefront_body.h).
// One pointer call per call, none per sample.
#pragma once

#include <emmintrin.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "crestline/engine/frame_lanes.h"
#include "dsp/filter/design/stereo_section.h"
#include "dsp/instruction_set.h"

namespace kestrel::crestline {

// The highest factor the kernels take.
inline constexpr int kMaxFrameFactor = 16;

// One stage as the kernel sees it: its up and down filter (one design, an
// input gain of exactly 1, so the kernel leaves the gain out), the factor
// (1..kMaxFrameFactor, also in both lanes of a register) and the order the
// filters run.
struct FrameStage {
  dsp::StereoSection* up;
  dsp::StereoSection* down;
  int factor;
  int order;
  __m128d factorLanes;
};

// What a kernel keeps from call to call: filled in when the settings change.
struct FrameJob {
  __m128d inputGain;  // both lanes
  __m128d outputGain;
  bool hardClip;
  std::array<FrameStage, 2> stages;
  // Current class only: the peaks, and the meter words the kernel publishes
  // them to at the end of every call (plain relaxed stores).
  std::array<float, 3>* peaks;
  std::array<std::atomic<uint32_t>, 3>* meters;
  // Each stage's design in the lanes of the AVX-512 one-frame wavefront
  // (PrepareFrameLanes), for the kernels of stages not unrolled.
  std::array<FrameLanes, 2> lanes;
};

static_assert(FrameLanes::kMaxFactor == kMaxFrameFactor);

// Audio thread. Runs n frames from in0/in1 to out0/out1; the filters'
// histories and the peaks are read at the start and written back at the
// end. The inputs of the filters are never subnormal (each carries a tiny
// offset far above that range), so a gain of 1 changes no bit of them,
// whatever the host's rounding mode. The call's pointers travel in
// registers, not in the job.
using FrameKernel = void (*)(const FrameJob& job, const float* in0, const float* in1, float* out0,
                             float* out1, size_t n);

// Stage 1 orders below this (with stage 2 at order 0, the factory programs'
// usual stage 2) run unrolled with the histories in registers; the others
// loop over the sections in memory.
inline constexpr int kUnrolledStageOrders = 9;

// Whether the kernels for these stage orders run both stages unrolled.
inline bool FrameKernelUnrolled(int order1, int order2) {
  return order1 < kUnrolledStageOrders && order2 == 0;
}

// Fills in job.lanes from job.stages, for the AVX-512 kernels of stages not
// unrolled: whenever the stages' designs change (never per call).
void PrepareFrameLanes(FrameJob& job);

struct FrameKernelChoice {
  FrameKernel run;
  // Whether both stages run unrolled with their histories in registers (the
  // loop over sections in memory is slower per frame).
  bool unrolled;
};

// The kernel for a class, the orders its two stages run (0..64) and stage
// 1's factor, built for the instruction set (the AVX-512 build for Avx512,
// the AVX2 build for Avx2, the baseline build otherwise); call it only when
// the processor has that set (dsp::InstructionSetFor says which).
FrameKernelChoice SelectFrameKernel(bool legacy, int order1, int factor1, int order2,
                                    dsp::InstructionSet set);

// The three builds of the kernels (SelectFrameKernel chooses between them).
FrameKernel BaselineFrameKernel(bool legacy, int order1, int factor1, int order2);
FrameKernel Avx2FrameKernel(bool legacy, int order1, int factor1, int order2);
FrameKernel Avx512FrameKernel(bool legacy, int order1, int factor1, int order2);

}  // namespace kestrel::crestline
