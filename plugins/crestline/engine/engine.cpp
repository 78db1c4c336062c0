#include "crestline/engine/engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include <emmintrin.h>

#include "crestline/engine/clip.h"
#include "crestline/engine/filter_ops.h"
#include "crestline/engine/frame.h"
#include "crestline/quantize.h"

namespace kestrel::crestline {

static_assert(std::bit_cast<uint64_t>(kDecibelToNeper) == 0x3FBD791C5F888822ULL);

namespace {

// Frames in flight between stage 1 and the finished output.
constexpr size_t kRing = 8;

// One stage as a stream of ticks. A tick runs the up filter on the next
// sub-sample (frame, sub) and the down filter on the up filter's previous
// output: the same two filter sequences as Stage::Run, with the down filter
// one tick behind. The down output for sub-sample 0 is the stage's output for
// that frame.
template <bool Legacy>
struct Stream {
  using Ops = FilterOps<Legacy>;
  typename Ops::Filter& up;
  typename Ops::Filter& down;
  __m128d factor;
  int factorInt;
  bool paired;  // both filters have the same order: the kernels can run them together

  size_t frame = 0;  // frame of the up filter's next sub-sample
  int sub = 0;
  bool pending = false;  // an up output waits for the down filter
  __m128d last = _mm_setzero_pd();
  int lastSub = 0;
  size_t lastFrame = 0;

  Stream(Stage& stage)
      : up(stage.upFilter<Legacy>()),
        down(stage.downFilter<Legacy>()),
        factor(stage.factorLanes()),
        factorInt(stage.factor()),
        paired(Ops::order(up) == Ops::order(down)) {}

  bool complete(size_t n) const { return frame == n && !pending; }
  bool canPair() const { return pending && paired; }

  // source holds the stage inputs by frame modulo kRing.
  __m128d upInput(const __m128d* source) const {
    if (sub != 0) return _mm_set1_pd(-Stage::tiny());
    return _mm_add_pd(_mm_mul_pd(source[frame % kRing], factor), _mm_set1_pd(Stage::tiny()));
  }
  __m128d downInput() const {
    const __m128d c = clip(last);
    const __m128d tiny = _mm_set1_pd(Stage::tiny());
    return lastSub == 0 ? _mm_add_pd(c, tiny) : _mm_sub_pd(c, tiny);
  }
  void advance(__m128d upOut) {
    last = upOut;
    lastSub = sub;
    lastFrame = frame;
    pending = true;
    if (++sub == factorInt) {
      sub = 0;
      ++frame;
    }
  }
  // Whether the down output just computed is a stage output (for lastFrame).
  bool emits() const { return pending && lastSub == 0; }

  dsp::CascadePair prepare(const __m128d* source) {
    return {Ops::sections(up), Ops::sections(down), Ops::order(up), Ops::gain(up, upInput(source)),
            Ops::gain(down, downInput())};
  }
  // Completes a paired tick; true (with frame and value) for a stage output.
  bool finish(dsp::CascadePair& p, size_t& outFrame, __m128d& out) {
    const __m128d u = Ops::guard(up, p.xa);
    const __m128d d = Ops::guard(down, p.xb);
    const bool e = emits();
    outFrame = lastFrame;
    out = d;
    advance(u);
    return e;
  }
  // One tick without a partner stage.
  bool tick(const dsp::CascadeKernels& k, const __m128d* source, size_t& outFrame, __m128d& out) {
    if (canPair()) {
      dsp::CascadePair p = prepare(source);
      k.pair(p);
      return finish(p, outFrame, out);
    }
    bool e = false;
    if (pending) {
      e = emits();
      outFrame = lastFrame;
      out = Ops::alone(down, downInput());
    }
    advance(Ops::alone(up, upInput(source)));
    return e;
  }
  // The down filter's last sub-sample once the up filter has taken all frames.
  bool flush(size_t& outFrame, __m128d& out) {
    const bool e = emits();
    outFrame = lastFrame;
    out = Ops::alone(down, downInput());
    pending = false;
    return e;
  }
};

}  // namespace

Engine::Engine(double rate, bool legacy, dsp::KernelChoice kernels, Schedule schedule)
    : rate_(rate),
      legacy_(legacy),
      stages_{Stage(legacy), Stage(legacy)},
      kernels_(&dsp::SelectCascadeKernels(kernels)),
      avx2_(kernels == dsp::KernelChoice::Best && ProcessorHasAvx2()),
      scratch_(std::make_unique<ChainScratch>()),
      schedule_(schedule) {}

// The shortest calls that run faster in blocks than in the frame kernel
// (engineSchedule in crestline_bench, both classes, quiet machine): with at
// most four sections per filter (histories in registers) the frame kernel is
// faster up to about 100 frames (32 frames: 1.08 against 1.14 µs for
// "Default", 0.67 against 0.86 for "Light"), even at 128 and behind from 256
// (512 frames: 17.4 against 15.5 µs), where the tiles' overlapped passes pay
// for their fixed cost per call and stage; the loop over sections in memory
// only wins for a few frames, and so does the kernel when neither stage has a
// section ("Bypass": 4 frames 53 against 55 ns, 8 frames 103 against 92 ns;
// the blocks' passes then are only gains, clamps and the meters).
constexpr size_t kUnrolledFramesBelow = 128;
constexpr size_t kFewFramesBelow = 6;

float Engine::Meter(int k) const {
  if (k < 0 || k >= kMeters) return 0;
  return std::bit_cast<float>(meters_[k].load(std::memory_order_relaxed));
}

void Engine::updateSettings(const Settings& s) {
  for (size_t k = 0; k < stages_.size(); ++k) {
    stages_[k].Configure(s.stages[k].factor, s.stages[k].order, s.stages[k].bandwidth, rate_);
  }
  inputGain_ = roundToFloat(std::exp(s.inputGain * kDecibelToNeper));
  outputGain_ = roundToFloat(std::exp(s.outputGain * kDecibelToNeper));
  hardClip_ = s.hardClip;
  if (legacy_) {
    prepareFrames<true>();
  } else {
    prepareFrames<false>();
  }
  applied_ = s;
  configured_ = true;
}

template <bool Legacy>
void Engine::run(const float* in0, const float* in1, float* out0, float* out1, size_t n) {
  const __m128d inputGain = _mm_set1_pd(inputGain_);
  const __m128d outputGain = _mm_set1_pd(outputGain_);
  const bool hardClip = hardClip_;
  Stage& stage1 = stages_[0];
  Stage& stage2 = stages_[1];
  std::array<float, kMeters> peaks = peaks_;
  for (size_t i = 0; i < n; ++i) {
    const __m128d x = frameInput(in0, in1, i, inputGain);
    const __m128d s1 = stage1.Run<Legacy>(x);
    const __m128d s2 = stage2.Run<Legacy>(s1);
    if constexpr (!Legacy) updatePeaks(peaks, x, s1, s2);
    frameOutput(out0, out1, i, s2, hardClip, outputGain);
  }
  peaks_ = peaks;
}

template <bool Legacy>
void Engine::runPipelined(const float* in0, const float* in1, float* out0, float* out1, size_t n) {
  const __m128d inputGain = _mm_set1_pd(inputGain_);
  const __m128d outputGain = _mm_set1_pd(outputGain_);
  const bool hardClip = hardClip_;
  const dsp::CascadeKernels& kernels = *kernels_;
  std::array<float, kMeters> peaks = peaks_;
  Stream<Legacy> first(stages_[0]), second(stages_[1]);
  // By frame modulo kRing: stage 1 input (after the input gain) and output.
  __m128d xs[kRing], s1s[kRing];
  size_t done = 0;      // frames finished
  size_t emitted1 = 0;  // frames with a stage 1 output
  size_t frame;
  __m128d v;
  auto stage1Output = [&] {
    s1s[frame % kRing] = v;
    ++emitted1;
  };
  auto stage2Output = [&] {
    // Stage 2 outputs come in frame order: this is frame done.
    if constexpr (!Legacy) updatePeaks(peaks, xs[frame % kRing], s1s[frame % kRing], v);
    frameOutput(out0, out1, frame, v, hardClip, outputGain);
    ++done;
  };
  while (!(first.complete(n) && second.complete(n))) {
    const bool go1 = first.frame < n && first.frame < done + kRing;
    const bool go2 = second.frame < n && (second.sub != 0 || second.frame < emitted1);
    if (go1 && first.sub == 0)
      xs[first.frame % kRing] = frameInput(in0, in1, first.frame, inputGain);
    if (go1 && go2 && first.canPair() && second.canPair()) {
      dsp::CascadePair p = first.prepare(xs);
      dsp::CascadePair q = second.prepare(s1s);
      kernels.quad(p, q);
      if (first.finish(p, frame, v)) stage1Output();
      if (second.finish(q, frame, v)) stage2Output();
    } else if (go1) {
      if (first.tick(kernels, xs, frame, v)) stage1Output();
    } else if (go2) {
      if (second.tick(kernels, s1s, frame, v)) stage2Output();
    } else if (first.pending && first.frame == n) {
      if (first.flush(frame, v)) stage1Output();
    } else if (second.pending && second.frame == n) {
      if (second.flush(frame, v)) stage2Output();
    } else {
      break;  // not reached: every state above has a next step
    }
  }
  peaks_ = peaks;
}

template <bool Legacy>
bool Engine::pipelinePays() {
  using Ops = FilterOps<Legacy>;
  return Ops::order(stages_[0].upFilter<Legacy>()) > 0 &&
         Ops::order(stages_[1].upFilter<Legacy>()) > 0;
}

template <bool Legacy>
void Engine::prepareFrames() {
  using Ops = FilterOps<Legacy>;
  frameJob_.inputGain = _mm_set1_pd(inputGain_);
  frameJob_.outputGain = _mm_set1_pd(outputGain_);
  frameJob_.hardClip = hardClip_;
  frameJob_.peaks = &peaks_;
  frameJob_.meters = &meters_;
  // The kernels take the design from the up filter, keep at most
  // kMaxFrameFactor sub-samples per frame in flight and leave out a gain of 1:
  // anything else (which the settings never make) runs elsewhere.
  bool fits = true;
  for (size_t k = 0; k < stages_.size(); ++k) {
    auto& up = stages_[k].upFilter<Legacy>();
    auto& down = stages_[k].downFilter<Legacy>();
    fits = fits && Ops::unitGain(up) && Ops::unitGain(down) && Ops::order(up) == Ops::order(down) &&
           stages_[k].factor() >= 1 && stages_[k].factor() <= kMaxFrameFactor;
    frameJob_.stages[k] = {Ops::sections(up), Ops::sections(down), stages_[k].factor(),
                           Ops::order(up), stages_[k].factorLanes()};
  }
  const FrameKernelChoice choice =
      SelectFrameKernel(Legacy, frameJob_.stages[0].order, frameJob_.stages[0].factor,
                        frameJob_.stages[1].order, avx2_);
  frameKernel_ = fits ? choice.run : nullptr;
  if (frameKernel_ == nullptr) {
    frameCallsBelow_ = 0;
  } else if (schedule_ == Schedule::Auto) {
    const bool sections = frameJob_.stages[0].order > 0 || frameJob_.stages[1].order > 0;
    frameCallsBelow_ = choice.unrolled && sections ? kUnrolledFramesBelow : kFewFramesBelow;
  } else {
    frameCallsBelow_ = schedule_ == Schedule::Frames ? std::numeric_limits<size_t>::max() : 0;
  }
}

void Engine::processChanged(const Settings& settings, const float* in0, const float* in1,
                            float* out0, float* out1, size_t n) {
  if (!configured_ || !(settings == applied_)) updateSettings(settings);
  for (size_t k = 0; k < kSettingsWords; ++k) appliedBits_[k] = settingsWord(settings, k);
  appliedValid_ = settings == settings;
  if (n < frameCallsBelow_) {
    frameKernel_(frameJob_, in0, in1, out0, out1, n);
  } else {
    processOther(in0, in1, out0, out1, n);
  }
}

void Engine::processOther(const float* in0, const float* in1, float* out0, float* out1, size_t n) {
  const bool overlapped = schedule_ == Schedule::Overlapped ||
                          (frameKernel_ == nullptr && (schedule_ == Schedule::Frames ||
                                                       (schedule_ == Schedule::Auto && n < 2)));
  if (!overlapped) {
    const ChainSettings chain{inputGain_, outputGain_, hardClip_};
    if (legacy_) {
      RunChainInBlocks<true>(stages_, chain, in0, in1, out0, out1, n, peaks_, *kernels_, *scratch_);
    } else {
      RunChainInBlocks<false>(stages_, chain, in0, in1, out0, out1, n, peaks_, *kernels_,
                              *scratch_);
    }
  } else if (legacy_) {
    if (pipelinePays<true>()) {
      runPipelined<true>(in0, in1, out0, out1, n);
    } else {
      run<true>(in0, in1, out0, out1, n);
    }
  } else if (pipelinePays<false>()) {
    runPipelined<false>(in0, in1, out0, out1, n);
  } else {
    run<false>(in0, in1, out0, out1, n);
  }
  if (!legacy_) PeakLanes(peaks_).publishTo(meters_);
}

}  // namespace kestrel::crestline
