#include "crestline/engine/stage_chain.h"

#include <algorithm>

#include "crestline/engine/frame.h"

namespace kestrel::crestline {

template <bool Legacy>
void RunChainInBlocks(std::array<Stage, 2>& stages, const ChainSettings& settings, const float* in0,
                      const float* in1, float* out0, float* out1, size_t n,
                      std::array<float, 3>& peaks, const dsp::CascadeKernels& kernels,
                      ChainScratch& s) {
  const __m128d inputGain = _mm_set1_pd(settings.inputGain);
  const __m128d outputGain = _mm_set1_pd(settings.outputGain);
  PeakLanes peakLanes(peaks);
  for (size_t from = 0; from < n; from += ChainScratch::kChunkFrames) {
    const size_t m = std::min(ChainScratch::kChunkFrames, n - from);
    for (size_t i = 0; i < m; ++i) s.x[i] = frameInput(in0, in1, from + i, inputGain);
    stages[0].RunBlock<Legacy>(s.x, s.s1, m, kernels, s.stage);
    stages[1].RunBlock<Legacy>(s.s1, s.s2, m, kernels, s.stage);
    if constexpr (!Legacy) {
      for (size_t i = 0; i < m; ++i) peakLanes.update(s.x[i], s.s1[i], s.s2[i]);
    }
    if (settings.hardClip) {
      for (size_t i = 0; i < m; ++i) frameOutput(out0, out1, from + i, s.s2[i], true, outputGain);
    } else {
      for (size_t i = 0; i < m; ++i) frameOutput(out0, out1, from + i, s.s2[i], false, outputGain);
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
