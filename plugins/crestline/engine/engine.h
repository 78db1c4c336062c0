// The clipper's audio state for one sample rate: the two oversampling stages,
// the gains and Hard Clip as last applied, and the peak meters.
#pragma once

#include <emmintrin.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
  // in0/in1 to out0/out1 and publishes the meters. The common call (settings
  // as last time, a call the frame kernel runs) is inline: the caller calls
  // the kernel itself, which publishes the meters.
  void Process(const Settings& settings, const float* in0, const float* in1, float* out0,
               float* out1, size_t frames) {
    if (!sameBits(settings)) [[unlikely]]
      return processChanged(settings, in0, in1, out0, out1, frames);
    if (frames < frameCallsBelow_) [[likely]]
      return frameKernel_(frameJob_, in0, in1, out0, out1, frames);
    processOther(in0, in1, out0, out1, frames);
  }

  // Any thread (the panel's tick). Meter word k (0..2) as a magnitude: after
  // the input gain, after stage 1, after stage 2. Written at the end of every
  // call (current class only); read with one atomic load.
  float Meter(int k) const;
  double rate() const { return rate_; }
  const char* KernelName() const { return kernels_->name; }
  // The instruction set of the frame kernel and the tiles ("avx512", "avx2",
  // "avx" or "sse2"; dsp/instruction_set.h).
  const char* InstructionSetName() const { return dsp::InstructionSetName(isa_); }
  bool legacy() const { return legacy_; }

 private:
  // Applies settings that differ from the last applied (or the first).
  void updateSettings(const Settings& settings);
  // The settings record as whole 16-byte words and, when its size is not a
  // multiple of 16, the 8 bytes after them.
  static constexpr size_t kSettingsWords = sizeof(Settings) / 16;
  static constexpr bool kSettingsTail = sizeof(Settings) % 16 != 0;
  static_assert(sizeof(Settings) % 8 == 0 && kSettingsWords > 0);
  static const char* settingsBytes(const Settings& settings) {
    return reinterpret_cast<const char*>(&settings);
  }
  static uint64_t settingsTail(const Settings& settings) {
    uint64_t tail = 0;
    if constexpr (kSettingsTail)
      std::memcpy(&tail, settingsBytes(settings) + 16 * kSettingsWords, 8);
    return tail;
  }
  // Whether settings has exactly the bits of the last applied settings, which
  // then compare equal (never while those held a NaN). The check runs on
  // every call: the whole record, padding included, in 16-byte compares (a
  // record that differs only in its padding takes processChanged once).
  bool sameBits(const Settings& settings) const {
    const auto* p = reinterpret_cast<const __m128i*>(settingsBytes(settings));
    __m128i e = _mm_cmpeq_epi8(_mm_loadu_si128(p), appliedBits_[0]);
    for (size_t k = 1; k < kSettingsWords; ++k) {
      e = _mm_and_si128(e, _mm_cmpeq_epi8(_mm_loadu_si128(p + k), appliedBits_[k]));
    }
    return _mm_movemask_epi8(e) == 0xFFFF && settingsTail(settings) == appliedTail_ &&
           appliedValid_;
  }
  // Process when the bits differ: applies the settings if they differ in
  // value, takes their bits for the next check and runs the call.
  void processChanged(const Settings& settings, const float* in0, const float* in1, float* out0,
                      float* out1, size_t frames);
  // Process for calls the frame kernel does not run: blocks, or the
  // overlapped per-frame chain; then publishes the meters.
  void processOther(const float* in0, const float* in1, float* out0, float* out1, size_t frames);
  // The per-frame chain over n frames, for the class (engine_class.h) given
  // at compile time.
  template <class Class>
  void run(const float* in0, const float* in1, float* out0, float* out1, size_t n);
  // The same chain with the two stages overlapped: stage 1 runs ahead of
  // stage 2 by up to a few frames, so the up and down filters of both stages
  // are in flight together. Each filter sees the same input sequence as in
  // run, frames are finished (peaks, output) in order, and every filter has
  // taken all its sub-samples of the n frames when it returns.
  template <class Class>
  void runPipelined(const float* in0, const float* in1, float* out0, float* out1, size_t n);
  template <class Class>
  bool pipelinePays();
  // Chooses the frame kernel for the settings just applied, fills in what
  // its job keeps from call to call and the calls it runs.
  template <class Class>
  void prepareFrames();

  double rate_;
  bool legacy_;
  std::array<Stage, 2> stages_;
  double inputGain_ = 0;
  double outputGain_ = 0;
  bool hardClip_ = false;
  Settings applied_{};
  // The bits of applied_, and whether a call may match them (not before the
  // first settings, nor while applied_ holds a NaN).
  __m128i appliedBits_[kSettingsWords] = {};
  uint64_t appliedTail_ = 0;
  bool appliedValid_ = false;
  alignas(16) std::array<float, kMeters> peaks_{};
  std::array<std::atomic<uint32_t>, kMeters> meters_{};
  bool configured_ = false;
  const dsp::CascadeKernels* kernels_;
  dsp::InstructionSet isa_;  // of the frame kernel and the tiles
  StageTileKernel tile_;
  FrameKernel frameKernel_ = nullptr;  // null: none for these settings
  size_t frameCallsBelow_ = 0;         // calls of fewer frames run in the frame kernel
  FrameJob frameJob_{};
  std::unique_ptr<ChainScratch> scratch_;
  Schedule schedule_;
};

}  // namespace kestrel::crestline
