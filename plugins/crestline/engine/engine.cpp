#include "crestline/engine/engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include <emmintrin.h>

#include "crestline/engine/engine_class.h"
#include "crestline/engine/frame.h"
#include "crestline/engine/sub_samples.h"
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
template <class Class>
struct Stream {
  typename Class::Filter& up;
  typename Class::Filter& down;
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
      : up(stage.upFilter<Class>()),
        down(stage.downFilter<Class>()),
        factor(stage.factorLanes()),
        factorInt(stage.factor()),
        paired(Class::order(up) == Class::order(down)) {}

  bool complete(size_t n) const { return frame == n && !pending; }
  bool canPair() const { return pending && paired; }

  // source holds the stage inputs by frame modulo kRing.
  __m128d upInput(const __m128d* source) const {
    if (sub != 0) return LaterUpInput();
    return FirstUpInput(source[frame % kRing], factor);
  }
  __m128d downInput() const { return lastSub == 0 ? FirstDownInput(last) : LaterDownInput(last); }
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
    return {Class::sections(up), Class::sections(down), Class::order(up),
            Class::gain(up, upInput(source)), Class::gain(down, downInput())};
  }
  // Completes a paired tick; true (with frame and value) for a stage output.
  bool finish(dsp::CascadePair& p, size_t& outFrame, __m128d& out) {
    const __m128d u = Class::guard(up, p.xa);
    const __m128d d = Class::guard(down, p.xb);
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
      out = Class::alone(down, downInput());
    }
    advance(Class::alone(up, upInput(source)));
    return e;
  }
  // The down filter's last sub-sample once the up filter has taken all frames.
  bool flush(size_t& outFrame, __m128d& out) {
    const bool e = emits();
    outFrame = lastFrame;
    out = Class::alone(down, downInput());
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
      isa_(dsp::InstructionSetFor(kernels)),
      tile_(StageTileKernelFor(isa_)),
      scratch_(std::make_unique<ChainScratch>()),
      schedule_(schedule) {}

// Calls shorter than these run in the frame kernel (Schedule::Auto): up to
// kUnrolledFramesBelow where both stages run unrolled with sections to run,
// else up to kFewFramesBelow; longer calls run in blocks, whose tiles pay for
// their fixed cost per call and stage over more frames. The crossovers are
// where engineSchedule (crestline_bench) measures the two even.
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
  VisitClass(legacy_, [&](auto c) { prepareFrames<decltype(c)>(); });
  applied_ = s;
  configured_ = true;
}

template <class Class>
void Engine::run(const float* in0, const float* in1, float* out0, float* out1, size_t n) {
  FrameEnd<Class> end(_mm_set1_pd(inputGain_), _mm_set1_pd(outputGain_), hardClip_, peaks_);
  Stage& stage1 = stages_[0];
  Stage& stage2 = stages_[1];
  for (size_t i = 0; i < n; ++i) {
    const __m128d x = end.input(in0, in1, i);
    const __m128d s1 = stage1.Run<Class>(x);
    end.output(out0, out1, i, x, s1, stage2.Run<Class>(s1));
  }
  end.store(peaks_);
}

template <class Class>
void Engine::runPipelined(const float* in0, const float* in1, float* out0, float* out1, size_t n) {
  FrameEnd<Class> end(_mm_set1_pd(inputGain_), _mm_set1_pd(outputGain_), hardClip_, peaks_);
  const dsp::CascadeKernels& kernels = *kernels_;
  Stream<Class> first(stages_[0]), second(stages_[1]);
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
    end.output(out0, out1, frame, xs[frame % kRing], s1s[frame % kRing], v);
    ++done;
  };
  while (!(first.complete(n) && second.complete(n))) {
    const bool go1 = first.frame < n && first.frame < done + kRing;
    const bool go2 = second.frame < n && (second.sub != 0 || second.frame < emitted1);
    if (go1 && first.sub == 0) xs[first.frame % kRing] = end.input(in0, in1, first.frame);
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
  end.store(peaks_);
}

template <class Class>
bool Engine::pipelinePays() {
  return Class::order(stages_[0].upFilter<Class>()) > 0 &&
         Class::order(stages_[1].upFilter<Class>()) > 0;
}

template <class Class>
void Engine::prepareFrames() {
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
    auto& up = stages_[k].upFilter<Class>();
    auto& down = stages_[k].downFilter<Class>();
    fits = fits && Class::unitGain(up) && Class::unitGain(down) &&
           Class::order(up) == Class::order(down) && stages_[k].factor() >= 1 &&
           stages_[k].factor() <= kMaxFrameFactor;
    frameJob_.stages[k] = {Class::sections(up), Class::sections(down), stages_[k].factor(),
                           Class::order(up), stages_[k].factorLanes()};
  }
  // Only the AVX-512 kernels of stages not unrolled read the lanes, and only
  // stages the kernels take fit them.
  if (fits && isa_ == dsp::InstructionSet::Avx512 &&
      !FrameKernelUnrolled(frameJob_.stages[0].order, frameJob_.stages[1].order))
    PrepareFrameLanes(frameJob_);
  const FrameKernelChoice choice =
      SelectFrameKernel(legacy_, frameJob_.stages[0].order, frameJob_.stages[0].factor,
                        frameJob_.stages[1].order, isa_);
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
  std::memcpy(appliedBits_, &settings, sizeof(appliedBits_));
  appliedTail_ = settingsTail(settings);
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
  VisitClass(legacy_, [&](auto c) {
    using Class = decltype(c);
    if (!overlapped) {
      RunChainInBlocks<Class>(stages_, {inputGain_, outputGain_, hardClip_}, in0, in1, out0, out1,
                              n, peaks_, *kernels_, tile_, *scratch_);
    } else if (pipelinePays<Class>()) {
      runPipelined<Class>(in0, in1, out0, out1, n);
    } else {
      run<Class>(in0, in1, out0, out1, n);
    }
    typename Class::Peaks(peaks_).publishTo(meters_);
  });
}

}  // namespace kestrel::crestline
