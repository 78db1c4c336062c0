// The per-frame chain over a block with each stage run over many frames at
// once (Stage::RunBlock): input gain, stage 1, stage 2, the shared peaks,
// Hard Clip and the output gain, with exactly the results of the
// frame-by-frame chain.
#pragma once

#include <array>
#include <cstddef>

#include "crestline/engine/stage.h"
#include "dsp/filter/design/stereo_cascade.h"

namespace kestrel::crestline {

// Working memory of RunChainInBlocks, owned by the engine.
struct ChainScratch {
  // Frames per pass of the two stages.
  static constexpr size_t kChunkFrames = 1024;
  __m128d x[kChunkFrames], s1[kChunkFrames], s2[kChunkFrames];
  StageScratch stage;
};

struct ChainSettings {
  double inputGain = 0;
  double outputGain = 0;
  bool hardClip = false;
};

// Audio thread. Runs frames 0..n-1 of the two channels through the chain;
// peaks (updated by a class that meters) persist across calls. kernels and
// tile as Stage::RunBlock takes them.
template <class Class>
void RunChainInBlocks(std::array<Stage, 2>& stages, const ChainSettings& settings, const float* in0,
                      const float* in1, float* out0, float* out1, size_t n,
                      std::array<float, 3>& peaks, const dsp::CascadeKernels& kernels,
                      StageTileKernel tile, ChainScratch& scratch);

}  // namespace kestrel::crestline
