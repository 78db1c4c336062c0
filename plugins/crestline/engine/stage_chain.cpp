#include "crestline/engine/stage_chain.h"

#include <algorithm>

#include "crestline/engine/frame.h"
#include "crestline/engine/stage_stateless.h"

namespace kestrel::crestline {

namespace {

// The end of the chain for frames 0..m-1: stage 2 when it has no sections
// (else its outputs are in s2), the peaks, Hard Clip and the output gain, in
// one pass, so the peaks' serial updates overlap the other work.
template <bool Legacy, bool Stateless2, bool HardClip>
void finishFrames(const ChainScratch& s, Stage& stage2, size_t m, PeakLanes& peaks, float* out0,
                  float* out1, __m128d outputGain) {
  if constexpr (Stateless2) {
    StatelessStage<Legacy>(stage2).Visit([&](auto run) {
      for (size_t i = 0; i < m; ++i) {
        const __m128d y = run(s.s1[i]);
        if constexpr (!Legacy) peaks.update(s.x[i], s.s1[i], y);
        frameOutput(out0, out1, i, y, HardClip, outputGain);
      }
    });
  } else {
    for (size_t i = 0; i < m; ++i) {
      if constexpr (!Legacy) peaks.update(s.x[i], s.s1[i], s.s2[i]);
      frameOutput(out0, out1, i, s.s2[i], HardClip, outputGain);
    }
  }
}

template <bool Legacy, bool Stateless2>
void finishFrames(const ChainScratch& s, Stage& stage2, size_t m, PeakLanes& peaks, float* out0,
                  float* out1, __m128d outputGain, bool hardClip) {
  if (hardClip) {
    finishFrames<Legacy, Stateless2, true>(s, stage2, m, peaks, out0, out1, outputGain);
  } else {
    finishFrames<Legacy, Stateless2, false>(s, stage2, m, peaks, out0, out1, outputGain);
  }
}

}  // namespace

template <bool Legacy>
void RunChainInBlocks(std::array<Stage, 2>& stages, const ChainSettings& settings, const float* in0,
                      const float* in1, float* out0, float* out1, size_t n,
                      std::array<float, 3>& peaks, const dsp::CascadeKernels& kernels,
                      ChainScratch& s) {
  const __m128d inputGain = _mm_set1_pd(settings.inputGain);
  const __m128d outputGain = _mm_set1_pd(settings.outputGain);
  PeakLanes peakLanes(peaks);
  const bool stateless1 = StatelessStage<Legacy>::Applies(stages[0]);
  const bool stateless2 = StatelessStage<Legacy>::Applies(stages[1]);
  for (size_t from = 0; from < n; from += ChainScratch::kChunkFrames) {
    const size_t m = std::min(ChainScratch::kChunkFrames, n - from);
    if (stateless1) {
      StatelessStage<Legacy>(stages[0]).Visit([&](auto run) {
        for (size_t i = 0; i < m; ++i) {
          s.x[i] = frameInput(in0, in1, from + i, inputGain);
          s.s1[i] = run(s.x[i]);
        }
      });
    } else {
      for (size_t i = 0; i < m; ++i) s.x[i] = frameInput(in0, in1, from + i, inputGain);
      stages[0].RunBlock<Legacy>(s.x, s.s1, m, kernels, s.stage);
    }
    if (stateless2) {
      finishFrames<Legacy, true>(s, stages[1], m, peakLanes, out0 + from, out1 + from, outputGain,
                                 settings.hardClip);
    } else {
      stages[1].RunBlock<Legacy>(s.s1, s.s2, m, kernels, s.stage);
      finishFrames<Legacy, false>(s, stages[1], m, peakLanes, out0 + from, out1 + from, outputGain,
                                  settings.hardClip);
    }
  }
  if constexpr (!Legacy) peakLanes.store(peaks);
}

template void RunChainInBlocks<false>(std::array<Stage, 2>&, const ChainSettings&, const float*,
                                      const float*, float*, float*, size_t, std::array<float, 3>&,
                                      const dsp::CascadeKernels&, ChainScratch&);
template void RunChainInBlocks<true>(std::array<Stage, 2>&, const ChainSettings&, const float*,
                                     const float*, float*, float*, size_t, std::array<float, 3>&,
                                     const dsp::CascadeKernels&, ChainScratch&);

}  // namespace kestrel::crestline
