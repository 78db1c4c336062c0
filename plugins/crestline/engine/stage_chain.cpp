/*
 * Takes a stereo block through the chain in chunks of at most 1024 frames, each stage running over
 * a whole chunk before the next step. A chunk goes from the inputs to s.x, through stage 1 to
 * s.s1, then through stage 2 either into s.s2 or straight to the frame end, which needs a frame's
 * three values together. The stages and the peaks carry over between chunks, so chunks must run in
 * order.
 */
#include "crestline/engine/stage_chain.h"

#include <algorithm>

#include "crestline/engine/engine_class.h"
#include "crestline/engine/frame.h"
#include "crestline/engine/stage_stateless.h"

namespace kestrel::crestline {

namespace {

// The end of the chain for frames 0..m-1: stage 2 when it has no sections
// (else its outputs are in s2) and the frame end, in one pass, so the peaks'
// serial updates overlap the other work.
template <class Class, bool Stateless2, bool HardClip>
void finishFrames(const ChainScratch& s, Stage& stage2, size_t m, FrameEnd<Class>& end, float* out0,
                  float* out1) {
  if constexpr (Stateless2) {
    // s.s2 is not written on this path: stage 2's output is computed from s.s1 just as the frame
    // end takes it.
    StatelessStage<Class>(stage2).Visit([&](auto run) {
      for (size_t i = 0; i < m; ++i)
        end.output(out0, out1, i, s.x[i], s.s1[i], run(s.s1[i]), HardClip);
    });
  } else {
    for (size_t i = 0; i < m; ++i) end.output(out0, out1, i, s.x[i], s.s1[i], s.s2[i], HardClip);
  }
}

template <class Class, bool Stateless2>
void finishFrames(const ChainScratch& s, Stage& stage2, size_t m, FrameEnd<Class>& end, float* out0,
                  float* out1, bool hardClip) {
  // Turns the run-time flag into a template argument, so that the loops see a constant.
  if (hardClip) {
    finishFrames<Class, Stateless2, true>(s, stage2, m, end, out0, out1);
  } else {
    finishFrames<Class, Stateless2, false>(s, stage2, m, end, out0, out1);
  }
}

}  // namespace

template <class Class>
void RunChainInBlocks(std::array<Stage, 2>& stages, const ChainSettings& settings, const float* in0,
                      const float* in1, float* out0, float* out1, size_t n,
                      std::array<float, 3>& peaks, const dsp::CascadeKernels& kernels,
                      StageTileKernel tile, ChainScratch& s) {
  FrameEnd<Class> end(_mm_set1_pd(settings.inputGain), _mm_set1_pd(settings.outputGain),
                      settings.hardClip, peaks);
  const bool stateless1 = StatelessStage<Class>::Applies(stages[0]);
  const bool stateless2 = StatelessStage<Class>::Applies(stages[1]);
  for (size_t from = 0; from < n; from += ChainScratch::kChunkFrames) {
    // For n = 2500 the chunks are 1024, 1024 and 452 frames; for n = 0 the loop is skipped and
    // only the peaks are stored.
    const size_t m = std::min(ChainScratch::kChunkFrames, n - from);
    if (stateless1) {
      StatelessStage<Class>(stages[0]).Visit([&](auto run) {
        for (size_t i = 0; i < m; ++i) {
          // x is kept as well as passed on, because the frame end takes it again beside the stage
          // outputs.
          s.x[i] = end.input(in0, in1, from + i);
          s.s1[i] = run(s.x[i]);
        }
      });
    } else {
      for (size_t i = 0; i < m; ++i) s.x[i] = end.input(in0, in1, from + i);
      stages[0].RunBlock<Class>(s.x, s.s1, m, kernels, tile, s.stage);
    }
    if (stateless2) {
      // finishFrames counts from 0 in the scratch arrays, so the output pointers move to the
      // chunk's start here.
      finishFrames<Class, true>(s, stages[1], m, end, out0 + from, out1 + from, settings.hardClip);
    } else {
      stages[1].RunBlock<Class>(s.s1, s.s2, m, kernels, tile, s.stage);
      finishFrames<Class, false>(s, stages[1], m, end, out0 + from, out1 + from, settings.hardClip);
    }
  }
  end.store(peaks);
}

// The template's body is in this file, so a class used from other files needs its instantiation
// here.
template void RunChainInBlocks<CurrentClass>(std::array<Stage, 2>&, const ChainSettings&,
                                             const float*, const float*, float*, float*, size_t,
                                             std::array<float, 3>&, const dsp::CascadeKernels&,
                                             StageTileKernel, ChainScratch&);
template void RunChainInBlocks<LegacyClass>(std::array<Stage, 2>&, const ChainSettings&,
                                            const float*, const float*, float*, float*, size_t,
                                            std::array<float, 3>&, const dsp::CascadeKernels&,
                                            StageTileKernel, ChainScratch&);

}  // namespace kestrel::crestline
