// The frame kernels' templates, included once per instruction set inside an
// anonymous namespace of frame_kernel_baseline.cpp and frame_kernel_avx2.cpp,
// each of which first defines TwoFilters: the up and the down filter's
// values of one section in one register (AVX2) or two (SSE2), with add, sub,
// mul, the bit operations and the comparisons lane by lane. Each template
// takes the class (engine_class.h): whether the filters guard their outputs,
// and the frame end's meters. Nothing here includes a header: the including
// file brings them in, outside any target region, so the helpers it inlines
// keep their baseline out-of-line copies and no AVX instruction reaches
// other callers. Plain multiplies and adds in the written order (no fused
// multiply-add), so every lane equals the reference.

// Calls f(std::integral_constant<int, i>) for i = N - 1 down to 0: the order
// the cascade runs its second-order sections, with every index a constant so
// that arrays indexed by it live in registers.
template <int N, class F>
KERNEL_INLINE void downFrom(F&& f) {
  [&]<int... I>(std::integer_sequence<int, I...>) __attribute__((always_inline)) {
    (f(std::integral_constant<int, N - 1 - I>{}), ...);
  }
  (std::make_integer_sequence<int, N>{});
}

// The coefficients are read where the design keeps them (the up filter's
// sections): for a short call, copying them out costs more than it saves.
using Coefficients = dsp::StereoSection;

// B0·x, B1·x and B2·x of a section's input.
struct Products {
  __m128d b0x, b1x, b2x;
};

KERNEL_INLINE Products productsOf(const Coefficients& c, __m128d x) {
  return {_mm_mul_pd(c.b0, x), _mm_mul_pd(c.b1, x), _mm_mul_pd(c.b2, x)};
}

// y = B0·x + d0; d0 = (B1·x - A1·y) + d1; d1 = B2·x - A2·y.
KERNEL_INLINE __m128d section(const Coefficients& c, const Products& p, __m128d& d0, __m128d& d1) {
  const __m128d y = _mm_add_pd(p.b0x, d0);
  d0 = _mm_add_pd(_mm_sub_pd(p.b1x, _mm_mul_pd(c.a1, y)), d1);
  d1 = _mm_sub_pd(p.b2x, _mm_mul_pd(c.a2, y));
  return y;
}

// The first-order form: y = B0·x + d0; d0 = x·B1 - A1·y.
KERNEL_INLINE __m128d firstOrder(const Coefficients& c, const Products& p, __m128d& d0) {
  const __m128d y = _mm_add_pd(p.b0x, d0);
  d0 = _mm_sub_pd(p.b1x, _mm_mul_pd(c.a1, y));
  return y;
}

// The output guard of a filter with history (dsp/filter/design/output_guard.h),
// with clear(keep) clearing the filter's history in the lanes keep leaves
// out. The clearing path is rare.
template <class Clear>
KERNEL_INLINE __m128d guardOutput(__m128d y, Clear&& clear) {
  const __m128d m = dsp::Magnitude(y);
  const __m128d keep = dsp::GuardKeeps(m);
  if (__builtin_expect(_mm_movemask_pd(keep) != 3, 0)) {
    clear(keep);
    y = _mm_and_pd(y, keep);
  }
  return dsp::GuardFloor(m, y);
}

// A stage whose filters have at most a few sections: the cascades unrolled,
// both filters' histories in registers from load() to store().
// Factor, when not 0, is the stage's factor at compile time (the loops over
// the sub-samples unrolled); 0 takes it from the job.
template <class Class, int Order, int Factor = 0>
class FixedStage {
 public:
  // Whether lead, step and drain pay: filters with history.
  static constexpr bool kLags = Order > 0;

  KERNEL_INLINE explicit FixedStage(const FrameStage& s)
      : up_(s.up),
        down_(s.down),
        factor_(Factor > 0 ? Factor : s.factor),
        factorLanes_(&s.factorLanes) {
    // After sub-sample 0 the up filter's input is the same every time, and
    // so are the first section's products with it.
    if constexpr (kUsed > 0)
      constant_ = productsOf(up_[kPairs > 0 ? kPairs - 1 : 0], LaterUpInput());
  }

  // Reads both filters' histories, for frame, lead, step and drain (once
  // reads each filter's itself).
  KERNEL_INLINE void load() {
    load(up_, upD0_, upD1_);
    load(down_, downD0_, downD1_);
  }

  KERNEL_INLINE void store() {
    store(up_, upD0_, upD1_);
    store(down_, downD0_, downD1_);
  }

  // One host-rate frame of both channels: sub-sample 0 carries x × factor,
  // the others zero, each with its tiny offset; the stage's output is the
  // down filter's output for sub-sample 0. The up filter's sub-sample k runs
  // beside the down filter's sub-sample k - 1, whose input is ready by then.
  KERNEL_INLINE __m128d frame(__m128d x) {
    const __m128d u = run(FirstUpInput(x, *factorLanes_), upD0_, upD1_);
    __m128d d = FirstDownInput(u);
    // Filters without sections keep no history: the later sub-samples change
    // nothing.
    if constexpr (kUsed == 0) return guardClipped(d);
    if (factor() == 1) return run(d, downD0_, downD1_);
    __m128d next;
    const __m128d out = pairTick<true>(_mm_setzero_pd(), d, next);
    eachLaterSubSample([&](int k) __attribute__((always_inline)) {
      if (k >= 2) pairTick<true>(_mm_setzero_pd(), LaterDownInput(next), next);
    });
    run(LaterDownInput(next), downD0_, downD1_);
    return out;
  }

  // The stage can run a one-frame call through once.
  static constexpr bool kOnce = true;
  // The stage for calls of several frames: one for every factor (the
  // unrolled loops pay little there for their code).
  using Shared = FixedStage<Class, Order>;

  // frame and store for a call of one frame, with the same sequence of
  // sub-samples per filter: all of the up filter's (its histories then
  // stored), then the down filter's, so that only one filter's histories
  // are live at a time. The range checks of the guards that clear histories
  // are gathered per filter instead of a branch at each; when a lane left
  // the range, the filter runs its frame again from its histories in memory
  // through lead or drain, whose guards clear them as they go.
  KERNEL_INLINE __m128d once(__m128d x) {
    const __m128d in = FirstUpInput(x, *factorLanes_);
    if constexpr (kUsed == 0) {
      const __m128d u = guard(in, upD0_, upD1_);
      return guardClipped(FirstDownInput(u));
    } else {
      load(up_, upD0_, upD1_);
      __m128d keep = allLanes();
      pending_[0] = FirstDownInput(runOnce<false>(in, upD0_, upD1_, keep));
      eachLaterSubSample([&](int k) __attribute__((always_inline)) {
        pending_[k] = LaterDownInput(runOnce<true>(LaterUpInput(), upD0_, upD1_, keep));
      });
      if (Class::kGuarded && __builtin_expect(_mm_movemask_pd(keep) != 3, 0)) {
        reload(up_, upD0_, upD1_);
        factorLanes_ = opaque(factorLanes_);
        lead(opaque(x));
      }
      store(up_, upD0_, upD1_);
      // Read after the up filter's stores: never live during its sub-samples.
      load(down_, downD0_, downD1_);
      keep = allLanes();
      __m128d out = runOnce<false>(pending_[0], downD0_, downD1_, keep);
      eachLaterSubSample([&](int k) __attribute__((always_inline)) {
        runOnce<false>(pending_[k], downD0_, downD1_, keep);
      });
      if (Class::kGuarded && __builtin_expect(_mm_movemask_pd(keep) != 3, 0)) {
        reload(down_, downD0_, downD1_);
        out = drain();
      }
      store(down_, downD0_, downD1_);
      return out;
    }
  }

  // The same sub-samples with the down filter one frame behind the up
  // filter, for calls of several frames: lead(x0) runs the up filter on
  // frame 0; step(x) the up filter on the next frame beside the down filter
  // on the frame before, returning that frame's output; drain() the down
  // filter on the last frame. Each filter sees the same input sequence as
  // frame by frame, and the down filter's inputs wait in pending_; with the
  // two a frame apart, neither waits for the other.
  KERNEL_INLINE void lead(__m128d x) {
    __m128d u = run(FirstUpInput(x, *factorLanes_), upD0_, upD1_);
    pending_[0] = FirstDownInput(u);
    eachLaterSubSample([&](int k) __attribute__((always_inline)) {
      u = runConstant();
      pending_[k] = LaterDownInput(u);
    });
  }

  // Between lead and the steps, and between the steps and drain: both
  // filters' histories of a section in one TwoFilters value (up filter in the
  // low half, down filter in the high half), so that one instruction runs
  // both.
  KERNEL_INLINE void pack() {
    eachSection([&](auto i) __attribute__((always_inline)) {
      const dsp::StereoSection& c = up_[i];
      coefficients_[i] = {TwoFilters::broadcast(c.b0), TwoFilters::broadcast(c.b1),
                          TwoFilters::broadcast(c.b2), TwoFilters::broadcast(c.a1),
                          TwoFilters::broadcast(c.a2)};
      both0_[i] = TwoFilters::join(upD0_[i], downD0_[i]);
      if constexpr (i < kPairs) both1_[i] = TwoFilters::join(upD1_[i], downD1_[i]);
    });
  }
  KERNEL_INLINE void unpack() {
    eachSection([&](auto i) __attribute__((always_inline)) {
      upD0_[i] = TwoFilters::up(both0_[i]);
      downD0_[i] = TwoFilters::down(both0_[i]);
      if constexpr (i < kPairs) {
        upD1_[i] = TwoFilters::up(both1_[i]);
        downD1_[i] = TwoFilters::down(both1_[i]);
      }
    });
  }

  KERNEL_INLINE __m128d step(__m128d x) {
    __m128d u;
    const __m128d out = tick(TwoFilters::join(FirstUpInput(x, *factorLanes_), pending_[0]), u);
    pending_[0] = FirstDownInput(u);
    eachLaterSubSample([&](int k) __attribute__((always_inline)) {
      tick(TwoFilters::join(LaterUpInput(), pending_[k]), u);
      pending_[k] = LaterDownInput(u);
    });
    return out;
  }

  KERNEL_INLINE __m128d drain() {
    const __m128d out = run(pending_[0], downD0_, downD1_);
    eachLaterSubSample([&](int k)
                           __attribute__((always_inline)) { run(pending_[k], downD0_, downD1_); });
    return out;
  }

 private:
  static constexpr int kPairs = Order / 2;
  static constexpr bool kOdd = Order % 2 != 0;
  static constexpr int kUsed = kPairs + (kOdd ? 1 : 0);
  static constexpr int kSlots = kUsed > 0 ? kUsed : 1;
  using Histories = __m128d[kSlots];

  static KERNEL_INLINE __m128d allLanes() { return _mm_castsi128_pd(_mm_set1_epi64x(-1)); }

  static KERNEL_INLINE void load(const dsp::StereoSection* f, Histories& d0, Histories& d1) {
    eachSection([&](auto i) __attribute__((always_inline)) {
      d0[i] = f[i].d0;
      if constexpr (i < kPairs) d1[i] = f[i].d1;
    });
  }
  // load for the second try of a frame: the optimiser is not to share the
  // first try's values with it (which would keep them live until the check).
  static KERNEL_INLINE void reload(const dsp::StereoSection* f, Histories& d0, Histories& d1) {
    asm("" : "+r"(f));
    load(f, d0, d1);
  }
  static KERNEL_INLINE __m128d opaque(__m128d x) {
    asm("" : "+x"(x));
    return x;
  }
  static KERNEL_INLINE const __m128d* opaque(const __m128d* p) {
    asm("" : "+r"(p));
    return p;
  }
  static KERNEL_INLINE void store(dsp::StereoSection* f, const Histories& d0, const Histories& d1) {
    eachSection([&](auto i) __attribute__((always_inline)) {
      f[i].d0 = d0[i];
      if constexpr (i < kPairs) f[i].d1 = d1[i];
    });
  }

  // The guard of a filter without sections on clip(v) ± kTiny, v out of a
  // guard: v is finite and at most the guard's ceiling in magnitude, so the
  // clamp's result is at most a rounding or two above 1 in magnitude in any
  // rounding mode and the range check always passes.
  static KERNEL_INLINE __m128d guardClipped(__m128d y) {
    if constexpr (Class::kGuarded) {
      return dsp::GuardFloor(dsp::Magnitude(y), y);
    } else {
      return y;
    }
  }

  // The coefficients, read as memory operands where they are used: hidden
  // from the optimiser at every sub-sample, the pointer keeps them from
  // being copied out before the loops (which costs a short call more than
  // it saves).
  KERNEL_INLINE const dsp::StereoSection* design() const {
    const dsp::StereoSection* c = up_;
    asm("" : "+r"(c));
    return c;
  }

  template <class F>
  static KERNEL_INLINE void eachSection(F&& f) {
    downFrom<kUsed>(f);
  }

  // Calls f(k) for the sub-samples k = 1 .. factor() - 1 in order, unrolled
  // for a factor known at compile time.
  template <class F>
  KERNEL_INLINE void eachLaterSubSample(F&& f) const {
    if constexpr (Factor > 0) {
      [&]<int... K>(std::integer_sequence<int, K...>) __attribute__((always_inline)) {
        (f(K + 1), ...);
      }
      (std::make_integer_sequence<int, Factor - 1>{});
    } else {
      for (int k = 1; k < factor_; ++k) f(k);
    }
  }

  // One sample through the cascade and the guard.
  KERNEL_INLINE __m128d run(__m128d x, Histories& d0, Histories& d1) {
    const dsp::StereoSection* c = design();
    downFrom<kPairs>([&](auto i) __attribute__((always_inline)) {
      x = section(c[i], productsOf(c[i], x), d0[i], d1[i]);
    });
    if constexpr (kOdd) x = firstOrder(c[kPairs], productsOf(c[kPairs], x), d0[kPairs]);
    return guard(x, d0, d1);
  }

  // One sample through the cascade (Constant: the up filter's constant
  // input, x unused) and the guard, its range check gathered in keep.
  template <bool Constant>
  KERNEL_INLINE __m128d runOnce(__m128d x, Histories& d0, Histories& d1, __m128d& keep) {
    const dsp::StereoSection* c = design();
    downFrom<kPairs>([&](auto i) __attribute__((always_inline)) {
      const Products p = Constant && i == kPairs - 1 ? constant_ : productsOf(c[i], x);
      x = section(c[i], p, d0[i], d1[i]);
    });
    if constexpr (kOdd) {
      const Products p = Constant && kPairs == 0 ? constant_ : productsOf(c[kPairs], x);
      x = firstOrder(c[kPairs], p, d0[kPairs]);
    }
    if constexpr (!Class::kGuarded || kUsed == 0) {
      return guard(x, d0, d1);
    } else {
      const __m128d m = dsp::Magnitude(x);
      keep = _mm_and_pd(keep, dsp::GuardKeeps(m));
      return dsp::GuardFloor(m, x);
    }
  }

  // The up filter's constant-input sub-sample (LaterUpInput(), whose
  // first-section products are constant_).
  KERNEL_INLINE __m128d runConstant() {
    const dsp::StereoSection* c = design();
    __m128d u = _mm_setzero_pd();
    downFrom<kPairs>([&](auto i) __attribute__((always_inline)) {
      const Products p = i == kPairs - 1 ? constant_ : productsOf(c[i], u);
      u = section(c[i], p, upD0_[i], upD1_[i]);
    });
    if constexpr (kOdd) {
      const Products p = kPairs == 0 ? constant_ : productsOf(c[kPairs], u);
      u = firstOrder(c[kPairs], p, upD0_[kPairs]);
    }
    return guard(u, upD0_, upD1_);
  }

  // A sub-sample of the up filter on x (Constant: on LaterUpInput(), x unused)
  // and one of the down filter on d, section by section together. Returns
  // the down output; the up output goes to up.
  template <bool Constant>
  KERNEL_INLINE __m128d pairTick(__m128d x, __m128d d, __m128d& up) {
    const dsp::StereoSection* c = design();
    __m128d u = x;
    __m128d v = d;
    downFrom<kPairs>([&](auto i) __attribute__((always_inline)) {
      const Products p = Constant && i == kPairs - 1 ? constant_ : productsOf(c[i], u);
      u = section(c[i], p, upD0_[i], upD1_[i]);
      v = section(c[i], productsOf(c[i], v), downD0_[i], downD1_[i]);
    });
    if constexpr (kOdd) {
      const Products p = Constant && kPairs == 0 ? constant_ : productsOf(c[kPairs], u);
      u = firstOrder(c[kPairs], p, upD0_[kPairs]);
      v = firstOrder(c[kPairs], productsOf(c[kPairs], v), downD0_[kPairs]);
    }
    up = guard(u, upD0_, upD1_);
    return guard(v, downD0_, downD1_);
  }

  // One sub-sample of both filters at once: cascade and guard lane by lane,
  // exactly as each filter alone. Returns the down output; the up output
  // goes to up.
  KERNEL_INLINE __m128d tick(TwoFilters x, __m128d& up) {
    using T = TwoFilters;
    downFrom<kPairs>([&](auto i) __attribute__((always_inline)) {
      const BothCoefficients& c = coefficients_[i];
      const T y = T::add(T::mul(c.b0, x), both0_[i]);
      both0_[i] = T::add(T::sub(T::mul(c.b1, x), T::mul(c.a1, y)), both1_[i]);
      both1_[i] = T::sub(T::mul(c.b2, x), T::mul(c.a2, y));
      x = y;
    });
    if constexpr (kOdd) {
      const BothCoefficients& c = coefficients_[kPairs];
      const T y = T::add(T::mul(c.b0, x), both0_[kPairs]);
      both0_[kPairs] = T::sub(T::mul(x, c.b1), T::mul(c.a1, y));
      x = y;
    }
    if constexpr (Class::kGuarded) {
      const T m = T::magnitude(x);
      const T keep = T::atMost(m, dsp::kGuardCeiling);
      if (__builtin_expect(!T::all(keep), 0)) {
        eachSection([&](auto i) __attribute__((always_inline)) {
          both0_[i] = T::bitAnd(both0_[i], keep);
          if constexpr (i < kPairs) both1_[i] = T::bitAnd(both1_[i], keep);
        });
        x = T::bitAnd(x, keep);
      }
      x = T::bitAndNot(T::below(m, dsp::kGuardFloor), x);
    }
    up = T::up(x);
    return T::down(x);
  }

  KERNEL_INLINE __m128d guard(__m128d y, Histories& d0, Histories& d1) {
    if constexpr (!Class::kGuarded) {
      return y;
    } else {
      if constexpr (kUsed == 0) {
        // Nothing to clear: the whole guard as masks.
        return dsp::GuardWithoutHistory(y);
      } else {
        return guardOutput(
            y, [&](__m128d keep) __attribute__((always_inline)) {
              eachSection([&](auto i) __attribute__((always_inline)) {
                d0[i] = _mm_and_pd(d0[i], keep);
                if constexpr (i < kPairs) d1[i] = _mm_and_pd(d1[i], keep);
              });
            });
      }
    }
  }

  dsp::StereoSection* up_;
  dsp::StereoSection* down_;
  KERNEL_INLINE int factor() const { return Factor > 0 ? Factor : factor_; }

  int factor_;
  // Read where used: a one-frame call reads stage 2's only after stage 1's
  // stores (which could alias it), so it is never live across them.
  const __m128d* factorLanes_;
  Products constant_{};
  Histories upD0_, upD1_, downD0_, downD1_;
  __m128d pending_[kMaxFrameFactor];
  // From pack() on: the coefficients in both halves, copied once per call
  // out of the sections, whose memory the stores of a frame could alias.
  struct BothCoefficients {
    TwoFilters b0, b1, b2, a1, a2;
  };
  BothCoefficients coefficients_[kSlots];
  TwoFilters both0_[kSlots], both1_[kSlots];
};

// A stage of any order: the cascades loop over the sections in memory, the
// up filter's sub-sample k + 1 in lockstep with the down filter's
// sub-sample k.
template <class Class>
class LoopStage {
 public:
  static constexpr bool kLags = false;
  // Its guards clear histories in memory at once: no second try of a frame.
  static constexpr bool kOnce = false;
  using Shared = LoopStage;
  KERNEL_INLINE void lead(__m128d) {}
  KERNEL_INLINE void pack() {}
  KERNEL_INLINE void unpack() {}
  KERNEL_INLINE __m128d step(__m128d x) { return x; }
  KERNEL_INLINE __m128d drain() { return _mm_setzero_pd(); }

  KERNEL_INLINE explicit LoopStage(const FrameStage& s)
      : up_(s.up),
        down_(s.down),
        pairs_(s.order / 2),
        odd_(s.order % 2 != 0),
        factor_(s.factor),
        factorLanes_(s.factorLanes) {
    const int first = odd_ && pairs_ == 0 ? 0 : pairs_ - 1;
    constant_ = productsOf(up_[first], LaterUpInput());
  }

  KERNEL_INLINE void load() {}
  KERNEL_INLINE void store() {}

  // One sub-sample of the stage's filter s (up or down) through the cascade
  // and the guard, with its histories in memory.
  KERNEL_INLINE __m128d filter(dsp::StereoSection* s, __m128d x) const {
    return guard(s, cascade(s, x));
  }

  KERNEL_INLINE __m128d frame(__m128d x) {
    __m128d u = guard(up_, cascade(up_, FirstUpInput(x, factorLanes_)));
    __m128d d = FirstDownInput(u);
    if (factor_ == 1) return guard(down_, cascade(down_, d));
    __m128d out = d;
    for (int k = 1; k < factor_; ++k) {
      pairCascade(d, u, d);
      u = guard(up_, u);
      d = guard(down_, d);
      if (k == 1) out = d;
      d = LaterDownInput(u);
    }
    guard(down_, cascade(down_, d));
    return out;
  }

 private:
  KERNEL_INLINE __m128d cascade(dsp::StereoSection* s, __m128d x) const {
    for (int i = pairs_ - 1; i >= 0; --i) {
      const Coefficients& c = s[i];
      x = section(c, productsOf(c, x), s[i].d0, s[i].d1);
    }
    if (odd_) {
      const Coefficients& c = s[pairs_];
      x = firstOrder(c, productsOf(c, x), s[pairs_].d0);
    }
    return x;
  }

  // The up filter on its constant input (its output in u) and the down
  // filter on d (replaced by its output), section by section together.
  KERNEL_INLINE void pairCascade(__m128d x, __m128d& u, __m128d& d) const {
    d = x;
    int i = pairs_ - 1;
    if (i >= 0) {
      const Coefficients& c = up_[i];
      u = section(c, constant_, up_[i].d0, up_[i].d1);
      d = section(c, productsOf(c, d), down_[i].d0, down_[i].d1);
      --i;
    }
    for (; i >= 0; --i) {
      const Coefficients& c = up_[i];
      u = section(c, productsOf(c, u), up_[i].d0, up_[i].d1);
      d = section(c, productsOf(c, d), down_[i].d0, down_[i].d1);
    }
    if (odd_) {
      const Coefficients& c = up_[pairs_];
      u = firstOrder(c, pairs_ == 0 ? constant_ : productsOf(c, u), up_[pairs_].d0);
      d = firstOrder(c, productsOf(c, d), down_[pairs_].d0);
    }
  }

  KERNEL_INLINE __m128d guard(dsp::StereoSection* s, __m128d y) const {
    if constexpr (!Class::kGuarded) {
      return y;
    } else {
      return guardOutput(
          y, [&](__m128d keep) __attribute__((always_inline)) {
            for (int i = 0; i < pairs_ + odd_; ++i) {
              s[i].d0 = _mm_and_pd(s[i].d0, keep);
              s[i].d1 = _mm_and_pd(s[i].d1, keep);
            }
          });
    }
  }

  dsp::StereoSection* up_;
  dsp::StereoSection* down_;
  int pairs_;
  bool odd_;
  int factor_;
  __m128d factorLanes_;
  Products constant_;
};

template <class Class, class First, class Second>
KERNEL_INLINE void runChain(const FrameJob& job, const float* in0, const float* in1, float* out0,
                            float* out1, size_t n) {
  First first(job.stages[0]);
  Second second(job.stages[1]);
  first.load();
  second.load();
  FrameEnd<Class> end(job.inputGain, job.outputGain, job.hardClip, *job.peaks);
  // Frame i's second stage and end, after its first stage.
  const auto finish = [&](size_t i, __m128d x, __m128d s1) __attribute__((always_inline)) {
    end.output(out0, out1, i, x, s1, second.frame(s1));
  };
  bool lagged = false;
  if constexpr (First::kLags) lagged = n > 1;
  if (lagged) {
    __m128d x = end.input(in0, in1, 0);
    first.lead(x);
    first.pack();
    for (size_t i = 1; i < n; ++i) {
      const __m128d next = end.input(in0, in1, i);
      finish(i - 1, x, first.step(next));
      x = next;
    }
    first.unpack();
    finish(n - 1, x, first.drain());
  } else {
    for (size_t i = 0; i < n; ++i) {
      const __m128d x = end.input(in0, in1, i);
      finish(i, x, first.frame(x));
    }
  }
  first.store();
  second.store();
  end.publish(*job.peaks, *job.meters);
}

// A call of one frame with both stages unrolled: the histories in
// registers and no branch per guard in the common case (FixedStage::once).
template <class Class, class First, class Second>
KERNEL_INLINE void runOneFrame(const FrameJob& job, const float* in0, const float* in1, float* out0,
                               float* out1) {
  First first(job.stages[0]);
  Second second(job.stages[1]);
  FrameEnd<Class> end(job.inputGain, job.outputGain, job.hardClip, *job.peaks);
  const __m128d x = end.input(in0, in1, 0);
  const __m128d s1 = first.once(x);
  end.output(out0, out1, 0, x, s1, second.once(s1));
  end.publish(*job.peaks, *job.meters);
}

template <class Class, class First, class Second>
__attribute__((noinline)) void frames(const FrameJob& job, const float* in0, const float* in1,
                                      float* out0, float* out1, size_t n) {
  runChain<Class, First, Second>(job, in0, in1, out0, out1, n);
}

template <class Class, class First, class Second>
void chain(const FrameJob& job, const float* in0, const float* in1, float* out0, float* out1,
           size_t n) {
  if constexpr (First::kOnce && Second::kOnce) {
    if (n == 1) return runOneFrame<Class, First, Second>(job, in0, in1, out0, out1);
  }
  frames<Class, typename First::Shared, Second>(job, in0, in1, out0, out1, n);
}

constexpr int kFixedOrders = kUnrolledStageOrders;

// Stage 1 factors with one-frame kernels of their own (the loops over the
// sub-samples unrolled): the factory programs' factors at unrolled orders.
// Each costs a one-frame kernel per order and class; the other factors share
// one, and calls of several frames share one for every factor.
constexpr int kFixedFactors[] = {2, 4};
constexpr int kFactorKinds = 1 + int(std::size(kFixedFactors));

// Loops: with the kernels whose stages are not both unrolled (a build that
// runs those stages otherwise leaves them out, and pick must not be asked
// for them).
template <class Class, bool Loops>
struct KernelTable {
  // [stage 1 order, or kFixedOrders for the loop][stage 1 factor: kFixedFactors[f - 1], or any
  // other for 0][stage 2: order 0, loop]; a factor of its own (f > 0) only where a one-frame
  // call runs unrolled, stage 1 with sections and stage 2 at order 0 (pick asks for no other).
  FrameKernel k[kFixedOrders + 1][kFactorKinds][2];
  constexpr KernelTable() : k{} {
    [&]<int... O>(std::integer_sequence<int, O...>) {
      ((k[O][0][0] = &chain<Class, FixedStage<Class, O>, FixedStage<Class, 0>>), ...);
    }
    (std::make_integer_sequence<int, kFixedOrders>{});
    [&]<int... O>(std::integer_sequence<int, O...>) {
      ((k[O + 1][1][0] =
            &chain<Class, FixedStage<Class, O + 1, kFixedFactors[0]>, FixedStage<Class, 0>>,
        k[O + 1][2][0] =
            &chain<Class, FixedStage<Class, O + 1, kFixedFactors[1]>, FixedStage<Class, 0>>),
       ...);
    }
    (std::make_integer_sequence<int, kFixedOrders - 1>{});
    if constexpr (Loops) {
      [&]<int... O>(std::integer_sequence<int, O...>) {
        ((k[O][0][1] = &chain<Class, FixedStage<Class, O>, LoopStage<Class>>), ...);
      }
      (std::make_integer_sequence<int, kFixedOrders>{});
      k[kFixedOrders][0][0] = &chain<Class, LoopStage<Class>, FixedStage<Class, 0>>;
      k[kFixedOrders][0][1] = &chain<Class, LoopStage<Class>, LoopStage<Class>>;
    }
  }
};

template <class Class, bool Loops = true>
FrameKernel pick(int order1, int factor1, int order2) {
  static constexpr KernelTable<Class, Loops> table;
  const int o = order1 < kFixedOrders ? order1 : kFixedOrders;
  int f = 0;
  // Order 0 has no sub-samples to unroll.
  if (o > 0 && o < kFixedOrders && order2 == 0) {
    for (int i = 0; i < kFactorKinds - 1; ++i) {
      if (factor1 == kFixedFactors[i]) f = i + 1;
    }
  }
  return table.k[o][f][order2 == 0 ? 0 : 1];
}
