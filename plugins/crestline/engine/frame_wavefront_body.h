// The AVX-512 frame kernel for stages the unrolled kernels do not take
// (deeper cascades, or sections in stage 2), included after
// frame_kernel_body.h inside the AVX-512 build's target region and anonymous
// namespace (frame_kernel_wide.h). Each filter runs its frame's sub-samples
// as a wavefront in the lane layout of frame_lanes.h: cascade position j on
// sub-sample t - j at step t, four consecutive positions per 512-bit
// register, so that one step advances every position in flight at once and
// the recursions of different positions overlap, where the loop over
// sections waits on each in turn.
// Each filter takes its sub-samples in order with its histories in registers
// from its first step to its last; the filters follow one another (up 1,
// clamp, down 1, up 2, clamp, down 2), and in a stage of few registers the
// down filter's steps run in the up filter's loop one cascade behind it
// (both stages in one loop when both have few), since each filter needs only
// the earlier one's sub-sample 0 to start.
// Every lane computes exactly its section's recursion with the operations
// and operand order of StereoSection::Process and ProcessFirstOrder, the
// history of a lane changing only at the steps that carry one of its
// sub-samples (masked adds), so every output and history bit equals the
// per-sample chain's. The guards' range tests are gathered per filter; a
// filter whose test fails stores nothing and runs its frame again from its
// histories in memory, sub-sample by sub-sample (LoopStage::filter), whose
// guards clear them as the per-sample chain does.

// Calls f(std::integral_constant<int, i>) for i = 0 .. N - 1.
template <int N, class F>
KERNEL_INLINE void upTo(F&& f) {
  [&]<int... I>(std::integer_sequence<int, I...>) __attribute__((always_inline)) {
    (f(std::integral_constant<int, I>{}), ...);
  }
  (std::make_integer_sequence<int, N>{});
}

// A filter's inputs for a frame, and three to spare: the last steps of
// register 0 read them (with no lane that carries a sub-sample).
constexpr int kInputs = kMaxFrameFactor + 3;

// The zero-masked forms with every lane kept: the plain forms' intrinsics
// start from an undefined register, which GCC 12 warns of.
constexpr __mmask8 kAllLanes = 0xFF;

// Four positions' values (lane pairs 0 to 3) as one register.
KERNEL_INLINE __m512d joinPositions(__m128d p0, __m128d p1, __m128d p2, __m128d p3) {
  const __m512d low =
      _mm512_maskz_insertf64x4(kAllLanes, _mm512_setzero_pd(), _mm256_set_m128d(p1, p0), 0);
  return _mm512_maskz_insertf64x4(kAllLanes, low, _mm256_set_m128d(p3, p2), 1);
}

// One filter's cascade in the registers of the wavefront: the histories and
// each register's output of the last step (P registers; Odd: the last
// position is the first-order section).
template <class Class, int P, bool Odd>
struct Wave {
  static constexpr int kLast = 4 * P - 1;  // the position the output leaves from
  const FrameLanes& lanes;
  __m512d d0[P], d1[P], y[P];

  // The section at each position: position j < pairs runs section
  // pairs - 1 - j, position pairs the first-order section (odd orders); the
  // positions after the last are pads. Only the last register holds
  // positions of the last two kinds, the others' sections are at fixed
  // distances from one address.
  static constexpr int kLastRegister = P - 1;
  template <int J>
  static KERNEL_INLINE int sectionAt(const FrameLanes& lanes) {
    if constexpr (J / 4 < kLastRegister) {
      return lanes.pairs - 1 - J;
    } else {
      return lanes.section[J];
    }
  }

  KERNEL_INLINE Wave(const FrameLanes& l, const dsp::StereoSection* f) : lanes(l) {
    upTo<P>([&](auto rc) __attribute__((always_inline)) {
      constexpr int r = decltype(rc)::value;
      __m128d h0[4], h1[4];
      upTo<4>([&](auto qc) __attribute__((always_inline)) {
        constexpr int q = decltype(qc)::value;
        const int s = sectionAt<4 * r + q>(lanes);
        if (r < kLastRegister || s >= 0) {
          h0[q] = f[s].d0;
          h1[q] = f[s].d1;
        } else {
          h0[q] = _mm_set1_pd(-0.0);
          h1[q] = _mm_setzero_pd();
        }
      });
      d0[r] = joinPositions(h0[0], h0[1], h0[2], h0[3]);
      d1[r] = joinPositions(h1[0], h1[1], h1[2], h1[3]);
      y[r] = _mm512_setzero_pd();
    });
  }

  KERNEL_INLINE void store(dsp::StereoSection* f) const {
    upTo<P>([&](auto rc) __attribute__((always_inline)) {
      constexpr int r = decltype(rc)::value;
      upTo<4>([&](auto qc) __attribute__((always_inline)) {
        constexpr int q = decltype(qc)::value;
        const int s = sectionAt<4 * r + q>(lanes);
        if (r < kLastRegister || s >= 0) {
          f[s].d0 = _mm512_extractf64x2_pd(d0[r], q);
          f[s].d1 = _mm512_extractf64x2_pd(d1[r], q);
        }
      });
    });
  }

  // Step t (any int: a step outside 0 .. factor + kLast - 1 does nothing)
  // on the sub-samples in[0 .. factor - 1] (in[] holds kInputs values, the
  // last three read by steps whose lanes carry nothing).
  KERNEL_INLINE void step(int t, const __m128d* in, int factor) {
    // Each position takes the output of the one before of the step before:
    // register r's lane pairs shifted up by one, the lowest from register
    // r - 1's highest (for register 0, the step's input).
    // From the last register down, so that each reads its predecessor's
    // output of the step before.
    downFrom<P>([&](auto rc) __attribute__((always_inline)) {
      constexpr int r = decltype(rc)::value;
      // A register none of whose positions carries a sub-sample at this step
      // computes nothing that a carrying lane reads later.
      if (static_cast<unsigned>(t - 4 * r) >= static_cast<unsigned>(factor + 3)) return;
      const __m512d before =
          r == 0 ? _mm512_maskz_broadcast_f64x2(kAllLanes, in[t]) : y[r > 0 ? r - 1 : 0];
      const __m512d x = _mm512_castsi512_pd(_mm512_maskz_alignr_epi64(
          kAllLanes, _mm512_castpd_si512(y[r]), _mm512_castpd_si512(before), 6));
      const double(&k)[5][8] = lanes.k[r];
      const __m512d yn = _mm512_add_pd(_mm512_mul_pd(_mm512_load_pd(k[0]), x), d0[r]);
      const __m512d b1x = _mm512_mul_pd(_mm512_load_pd(k[1]), x);
      const __m512d a1y = _mm512_mul_pd(_mm512_load_pd(k[3]), yn);
      const __m512d b2x = _mm512_mul_pd(_mm512_load_pd(k[2]), x);
      const __m512d a2y = _mm512_mul_pd(_mm512_load_pd(k[4]), yn);
      const __mmask8 second = lanes.second[r][static_cast<size_t>(t)];
      __m512d carry = d0[r];
      if constexpr (Odd) {
        // The first-order section: d0 = x·b1 - a1·y, no d1 term.
        carry = _mm512_mask_sub_pd(carry, lanes.first[r][static_cast<size_t>(t)], b1x, a1y);
      }
      d0[r] = _mm512_mask_add_pd(carry, second, _mm512_sub_pd(b1x, a1y), d1[r]);
      d1[r] = _mm512_mask_sub_pd(d1[r], second, b2x, a2y);
      y[r] = yn;
    });
  }

  // After step t: the guard's range test of the cascade's output for
  // sub-sample t - kLast, gathered in keep.
  KERNEL_INLINE void test(__m128d& keep) const {
    if constexpr (Class::kGuarded) {
      keep = _mm_and_pd(keep, dsp::GuardKeeps(dsp::Magnitude(_mm512_extractf64x2_pd(y[P - 1], 3))));
    }
  }

  // The same output through the guard's floor, its range test gathered in
  // keep.
  KERNEL_INLINE __m128d output(__m128d& keep) const {
    const __m128d v = _mm512_extractf64x2_pd(y[P - 1], 3);
    if constexpr (Class::kGuarded) {
      const __m128d m = dsp::Magnitude(v);
      keep = _mm_and_pd(keep, dsp::GuardKeeps(m));
      return dsp::GuardFloor(m, v);
    } else {
      return v;
    }
  }
};

KERNEL_INLINE __m128d allKept() {
  return _mm_castsi128_pd(_mm_set1_epi64x(-1));
}
KERNEL_INLINE bool allKept(__m128d keep) {
  return _mm_movemask_pd(keep) == 3;
}

// One filter's frame: its sub-samples in[0 .. factor - 1] through the
// cascade and the guard's floor, into out[]. Returns whether every output
// passed the guard's range test (always, for a class without guards); only
// then are the histories stored.
template <class Class, int P, bool Odd>
__attribute__((noinline)) bool filterWave(const FrameLanes& lanes, dsp::StereoSection* f,
                                          const __m128d* in, __m128d* out, int factor) {
  using W = Wave<Class, P, Odd>;
  W w(lanes, f);
  __m128d keep = allKept();
  for (int t = 0; t < factor + W::kLast; ++t) {
    w.step(t, in, factor);
    if (t >= W::kLast) out[t - W::kLast] = w.output(keep);
  }
  if (Class::kGuarded && __builtin_expect(!allKept(keep), 0)) return false;
  w.store(f);
  return true;
}

// Both filters of a stage in flight in one loop, the down filter's
// wavefront 4P steps behind the up filter's, so that it takes each input the
// step after the up filter made it and the two filters' steps overlap. up[]
// holds the up filter's inputs, down[] receives the down filter's (both
// kInputs long), out[0] the down filter's output for sub-sample 0, the
// stage's output (after step kOutputStep); the down filter's other outputs
// are only tested.
template <class Class, int P, bool Odd>
struct StageInFlight {
  using W = Wave<Class, P, Odd>;
  static constexpr int kLag = 4 * P;
  static constexpr int kOutputStep = kLag + W::kLast;
  W u, d;
  __m128d upKeep = allKept(), downKeep = allKept();

  KERNEL_INLINE StageInFlight(const FrameLanes& lanes, const dsp::StereoSection* upFilter,
                              const dsp::StereoSection* downFilter)
      : u(lanes, upFilter), d(lanes, downFilter) {}

  // Steps after the last that changes anything.
  static KERNEL_INLINE int steps(int factor) { return kLag + factor + W::kLast; }

  // Step t of the stage (any int; the steps outside 0 .. steps - 1 do
  // nothing).
  KERNEL_INLINE void step(int t, const __m128d* up, __m128d* down, __m128d* out, int factor) {
    u.step(t, up, factor);
    const int k = t - W::kLast;
    if (k >= 0 && k < factor) {
      const __m128d v = u.output(upKeep);
      down[k] = k == 0 ? FirstDownInput(v) : LaterDownInput(v);
    }
    if (k >= 0) {
      d.step(t - kLag, down, factor);
      // Only sub-sample 0's output is the stage's; the others are tested.
      if (k == kLag) {
        out[0] = d.output(downKeep);
      } else if (k > kLag && k < kLag + factor) {
        d.test(downKeep);
      }
    }
  }

  // Which filters passed their guards' range tests (bit 0 up, bit 1 down);
  // a filter that passed stores its histories, and the down filter only when
  // the up filter passed too (else its inputs were not yet known).
  KERNEL_INLINE int finish(dsp::StereoSection* upFilter, dsp::StereoSection* downFilter) {
    const bool upOk = !Class::kGuarded || __builtin_expect(allKept(upKeep), 1);
    const bool downOk = !Class::kGuarded || __builtin_expect(allKept(downKeep), 1);
    if (upOk) u.store(upFilter);
    if (upOk && downOk) d.store(downFilter);
    return (upOk ? 1 : 0) | (downOk ? 2 : 0);
  }
};

// One stage's frame with both filters in flight (StageInFlight); returns
// StageInFlight::finish's bits.
template <class Class, int P, bool Odd>
__attribute__((noinline)) int stageWave(const FrameLanes& lanes, dsp::StereoSection* upFilter,
                                        dsp::StereoSection* downFilter, const __m128d* up,
                                        __m128d* down, __m128d* out, int factor) {
  StageInFlight<Class, P, Odd> st(lanes, upFilter, downFilter);
  for (int t = 0; t < st.steps(factor); ++t) st.step(t, up, down, out, factor);
  return st.finish(upFilter, downFilter);
}

// What the whole-frame loop works on: per stage, the up filter's inputs, the
// down filter's and its outputs.
struct FrameWork {
  __m128d up[2][kInputs], down[2][kInputs] = {}, out[2][kMaxFrameFactor];
};

// Both stages' frames in one loop, each with its filters in flight, stage 2
// starting the step after stage 1's output is known, so that stage 2's first
// steps overlap stage 1's last. work.up[0] holds stage 1's inputs; stage 2's
// are made here. Returns stage 1's finish bits, and stage 2's shifted by
// two; stage 2 stores nothing unless stage 1 passed both tests (else its
// input was not yet known).
template <class Class, int P, bool Odd>
__attribute__((noinline)) int frameWave(const FrameJob& job, FrameWork& work) {
  using S = StageInFlight<Class, P, Odd>;
  const FrameStage& s1 = job.stages[0];
  const FrameStage& s2 = job.stages[1];
  S first(job.lanes[0], s1.up, s1.down), second(job.lanes[1], s2.up, s2.down);
  for (int k = 1; k < s2.factor + 3; ++k) work.up[1][k] = LaterUpInput();
  constexpr int kStart = S::kOutputStep + 1;
  const int steps = std::max(S::steps(s1.factor), kStart + S::steps(s2.factor));
  for (int t = 0; t < steps; ++t) {
    first.step(t, work.up[0], work.down[0], work.out[0], s1.factor);
    if (t == S::kOutputStep) work.up[1][0] = FirstUpInput(work.out[0][0], s2.factorLanes);
    if (t >= kStart) second.step(t - kStart, work.up[1], work.down[1], work.out[1], s2.factor);
  }
  const int ok = first.finish(s1.up, s1.down);
  if (ok != 3) return ok;
  return ok | second.finish(s2.up, s2.down) << 2;
}

using FilterWave = bool (*)(const FrameLanes&, dsp::StereoSection*, const __m128d*, __m128d*, int);
using StageWave = int (*)(const FrameLanes&, dsp::StereoSection*, dsp::StereoSection*,
                          const __m128d*, __m128d*, __m128d*, int);
using FrameWave = int (*)(const FrameJob&, FrameWork&);

// Stages of up to this many registers per filter run both filters in one
// loop (their histories and outputs fit the 32 registers); deeper ones have
// work enough in each filter's steps.
constexpr int kStageWaveRegisters = 3;
// Frames whose stages both have this many registers or fewer per filter, and
// the same kind of last position, run both stages in one loop.
constexpr int kFrameWaveRegisters = 2;

// filterWave and stageWave for every register count and both kinds of last
// position.
template <class Class>
struct FilterWaves {
  FilterWave run[FrameLanes::kRegisters + 1][2];
  StageWave stage[kStageWaveRegisters + 1][2];
  FrameWave frame[kFrameWaveRegisters + 1][2];
  constexpr FilterWaves() : run{}, stage{}, frame{} {
    [&]<int... P>(std::integer_sequence<int, P...>) {
      ((run[P + 1][0] = &filterWave<Class, P + 1, false>,
        run[P + 1][1] = &filterWave<Class, P + 1, true>),
       ...);
    }
    (std::make_integer_sequence<int, FrameLanes::kRegisters>{});
    [&]<int... P>(std::integer_sequence<int, P...>) {
      ((stage[P + 1][0] = &stageWave<Class, P + 1, false>,
        stage[P + 1][1] = &stageWave<Class, P + 1, true>),
       ...);
    }
    (std::make_integer_sequence<int, kStageWaveRegisters>{});
    [&]<int... P>(std::integer_sequence<int, P...>) {
      ((frame[P + 1][0] = &frameWave<Class, P + 1, false>,
        frame[P + 1][1] = &frameWave<Class, P + 1, true>),
       ...);
    }
    (std::make_integer_sequence<int, kFrameWaveRegisters>{});
  }
};

// A filter's frame sub-sample by sub-sample from its histories in memory,
// whose guards clear them as the per-sample chain does.
template <class Class>
KERNEL_INLINE void carefully(const FrameStage& s, dsp::StereoSection* f, const __m128d* in,
                             __m128d* out) {
  const LoopStage<Class> loop(s);
  for (int k = 0; k < s.factor; ++k) out[k] = loop.filter(f, in[k]);
}

// One filter of a stage with sections: the wavefront, or, when a guard
// tripped, the frame again sub-sample by sub-sample from memory.
template <class Class>
KERNEL_INLINE void runFilter(const FrameStage& s, const FrameLanes& lanes, dsp::StereoSection* f,
                             const __m128d* in, __m128d* out) {
  static constexpr FilterWaves<Class> waves;
  if (__builtin_expect(waves.run[lanes.registers][lanes.odd ? 1 : 0](lanes, f, in, out, s.factor),
                       1)) {
    return;
  }
  carefully<Class>(s, f, in, out);
}

// The down filter's inputs from the up filter's outputs.
KERNEL_INLINE void downInputs(const __m128d* up, __m128d* down, int factor) {
  down[0] = FirstDownInput(up[0]);
  for (int k = 1; k < factor; ++k) down[k] = LaterDownInput(up[k]);
}

// A stage's frame after a loop with both filters in flight returned ok
// (StageInFlight::finish): the filters that did not pass run again, and a
// down filter whose inputs were not known runs after the up filter's
// second try. Returns the stage's output.
template <class Class>
__attribute__((noinline)) __m128d finishStage(const FrameStage& s, const FrameLanes& lanes, int ok,
                                              const __m128d* in, __m128d* mid, __m128d* out) {
  if (ok & 1) {
    // The down filter's inputs were right: only its own guard tripped.
    carefully<Class>(s, s.down, mid, out);
    return out[0];
  }
  carefully<Class>(s, s.up, in, out);
  downInputs(out, mid, s.factor);
  runFilter<Class>(s, lanes, s.down, mid, out);
  return out[0];
}

// One frame through a stage: the up filter's sub-samples, the clamp, the
// down filter's; the stage's output is the down filter's sub-sample 0.
template <class Class>
KERNEL_INLINE __m128d waveStage(const FrameStage& s, const FrameLanes& lanes, __m128d x) {
  static constexpr FilterWaves<Class> waves;
  if (lanes.registers == 0) return FixedStage<Class, 0>(s).once(x);
  __m128d in[kInputs], mid[kInputs] = {}, out[kMaxFrameFactor];
  in[0] = FirstUpInput(x, s.factorLanes);
  for (int k = 1; k < s.factor + 3; ++k) in[k] = LaterUpInput();
  if (lanes.registers <= kStageWaveRegisters) {
    const int ok = waves.stage[lanes.registers][lanes.odd ? 1 : 0](lanes, s.up, s.down, in, mid,
                                                                   out, s.factor);
    if (__builtin_expect(ok == 3, 1)) return out[0];
    return finishStage<Class>(s, lanes, ok, in, mid, out);
  }
  runFilter<Class>(s, lanes, s.up, in, out);
  downInputs(out, mid, s.factor);
  runFilter<Class>(s, lanes, s.down, mid, out);
  return out[0];
}

// Whether a frame's two stages run in one loop (frameWave).
KERNEL_INLINE bool oneLoop(const FrameJob& job) {
  const FrameLanes& a = job.lanes[0];
  const FrameLanes& b = job.lanes[1];
  return a.registers > 0 && a.registers == b.registers && a.odd == b.odd &&
         a.registers <= kFrameWaveRegisters;
}

// One frame through both stages from its stage 1 input x; s1 receives
// stage 1's output.
template <class Class>
KERNEL_INLINE __m128d waveFrame(const FrameJob& job, __m128d x, __m128d& s1) {
  static constexpr FilterWaves<Class> waves;
  if (oneLoop(job)) {
    FrameWork w;
    const FrameStage& st = job.stages[0];
    w.up[0][0] = FirstUpInput(x, st.factorLanes);
    for (int k = 1; k < st.factor + 3; ++k) w.up[0][k] = LaterUpInput();
    const int ok = waves.frame[job.lanes[0].registers][job.lanes[0].odd ? 1 : 0](job, w);
    if (__builtin_expect(ok == 15, 1)) {
      s1 = w.out[0][0];
      return w.out[1][0];
    }
    if ((ok & 3) != 3) {
      s1 = finishStage<Class>(st, job.lanes[0], ok & 3, w.up[0], w.down[0], w.out[0]);
      return waveStage<Class>(job.stages[1], job.lanes[1], s1);
    }
    s1 = w.out[0][0];
    return finishStage<Class>(job.stages[1], job.lanes[1], ok >> 2, w.up[1], w.down[1], w.out[1]);
  }
  s1 = waveStage<Class>(job.stages[0], job.lanes[0], x);
  return waveStage<Class>(job.stages[1], job.lanes[1], s1);
}

// The kernel: frame by frame, each frame's stages as wavefronts.
template <class Class>
void waveFrames(const FrameJob& job, const float* in0, const float* in1, float* out0, float* out1,
                size_t n) {
  FrameEnd<Class> end(job.inputGain, job.outputGain, job.hardClip, *job.peaks);
  for (size_t i = 0; i < n; ++i) {
    const __m128d x = end.input(in0, in1, i);
    __m128d s1;
    const __m128d s2 = waveFrame<Class>(job, x, s1);
    end.output(out0, out1, i, x, s1, s2);
  }
  end.publish(*job.peaks, *job.meters);
}
