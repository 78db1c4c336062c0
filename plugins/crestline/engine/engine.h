// The clipper's audio state for one sample rate: the two oversampling stages,
// the gains and Hard Clip as last applied, and the peak meters.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "crestline/engine/frame_kernel.h"
#include "crestline/engine/settings.h"
#include "crestline/engine/stage.h"
#include "crestline/engine/stage_chain.h"
#include "dsp/filter/design/stereo_cascade.h"

namespace kestrel::crestline {

// ln(10) / 20 as the 64-bit float with bits 0x3FBD791C5F888822 (one unit in
// the last place below the correctly rounded quotient).
inline constexpr double kDecibelToNeper = 0.11512925464970228;

// How a call's frames run through the stages. The results are the same for
// every choice.
enum class Schedule {
  Auto,        // whichever of the others is measured faster for the call
  Blocks,      // always many frames at once (Stage::RunBlock)
  Frames,      // always frame by frame in one kernel for the settings (FrameKernel)
  Overlapped,  // always frame by frame, the two stages overlapped step by step
};

class alignas(64) Engine {
 public:
  static constexpr int kMeters = 3;

  // rate is the host rate already rounded to 32-bit precision. kernels
  // chooses the filter kernels and schedule the frame loop (the results are
  // the same for every choice). The engine is aligned to a cache line so that
  // no line it writes is shared with another instance's.
  Engine(double rate, bool legacy, dsp::KernelChoice kernels = dsp::KernelChoice::Best,
         Schedule schedule = Schedule::Auto);

  // Audio thread. Brings the settings up to date (a stage is rebuilt only
  // when its own settings changed), then runs `frames` stereo frames from
  // in0/in1 to out0/out1 and publishes the meters.
  void Process(const Settings& settings, const float* in0, const float* in1, float* out0,
               float* out1, size_t frames);

  // Any thread (the panel's tick). Meter word k (0..2) as a magnitude: after
  // the input gain, after stage 1, after stage 2. Written at the end of every
  // call (current class only); read with one atomic load.
  float Meter(int k) const;
  double rate() const { return rate_; }
  const char* KernelName() const { return kernels_->name; }
  bool legacy() const { return legacy_; }

 private:
  // Applies settings that differ from the last applied (or the first).
  void updateSettings(const Settings& settings);
  // The per-frame chain over n frames, for the class given at compile time.
  template <bool Legacy>
  void run(const float* in0, const float* in1, float* out0, float* out1, size_t n);
  // The same chain with the two stages overlapped: stage 1 runs ahead of
  // stage 2 by up to a few frames, so the up and down filters of both stages
  // are in flight together. Each filter sees the same input sequence as in
  // run, frames are finished (peaks, output) in order, and every filter has
  // taken all its sub-samples of the n frames when it returns.
  template <bool Legacy>
  void runPipelined(const float* in0, const float* in1, float* out0, float* out1, size_t n);
  template <bool Legacy>
  bool pipelinePays();
  // The schedule a call of n frames runs with (never Auto).
  Schedule scheduleFor(size_t n) const;
  // Chooses the frame kernel for the settings just applied and fills in
  // what its job keeps from call to call.
  template <bool Legacy>
  void prepareFrames();

  double rate_;
  bool legacy_;
  std::array<Stage, 2> stages_;
  double inputGain_ = 0;
  double outputGain_ = 0;
  bool hardClip_ = false;
  Settings applied_{};
  std::array<float, kMeters> peaks_{};
  std::array<std::atomic<uint32_t>, kMeters> meters_{};
  bool configured_ = false;
  const dsp::CascadeKernels* kernels_;
  bool avx2_;
  FrameKernel frameKernel_ = nullptr;  // null: none for these settings
  size_t framesBelow_ = 0;             // Auto: the frame kernel for shorter calls
  FrameJob frameJob_{};
  std::unique_ptr<ChainScratch> scratch_;
  Schedule schedule_;
};

}  // namespace kestrel::crestline
