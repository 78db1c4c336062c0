// The work around a stage tile's cascade, for the tile kernels of every
// instruction set: the up filter's zero-stuffed input, the down filter's
// input from the queue of clamped up outputs, the filter gains, the clamp
// that feeds the queue, the decimated output and the output guards' trip
// test, each computed with the operations and operand order of the
// per-sample stage (Stage::Run). Included inside an anonymous namespace of
// each kernel file (so every instruction set has copies of its own), after
// it defines Quad, its type of four double lanes (filter a's two channels in
// the low half, filter b's in the high half, member v), and
//   template <class Source, class Sink>
//   void runCascade(const StageTile& t, Source& source, Sink& sink);
// which runs t.cascade from source to sink (dsp/filter/design/cascade_tile.h),
// and
//   void keepFrameCounter(size_t& next);
// called where a run's next frame start advances (a hint to the compiler).
// Nothing here includes a header: the including file brings them in.

// Where a filter's frames start in a run: the next frame's first sub-sample
// and that frame's index (one compare per sample, no counter per sample).
struct FrameStarts {
  size_t next, frame, f;
  // For a run whose first sample is sub-sample sub of frame 0.
  FrameStarts(size_t sub, size_t factor)
      : next(sub == 0 ? 0 : factor - sub), frame(sub == 0 ? 0 : 1), f(factor) {}
  bool at(std::ptrdiff_t k) const { return static_cast<size_t>(k) == next; }
  void advance() {
    next += f;
    ++frame;
    keepFrameCounter(next);
  }
};

// The up filter's sub-samples (sub-sample 0 of a frame carries the input
// times the factor, the others nothing, each with its tiny offset) beside
// the down filter's inputs; zeros for a filter without samples.
template <bool UnitGain, bool UpLive, bool DownLive>
struct TileSource {
  // Member by member (an aggregate's initialisation clears the whole object
  // first, a memset on every run).
  explicit TileSource(const StageTile& t)
      : in(t.in),
        queue(t.queueIn),
        at(t.downAt),
        mask(t.mask),
        factor(t.filters.factorLanes),
        gain(_mm256_insertf128_pd(_mm256_castpd128_pd256(t.filters.upGain), t.filters.downGain, 1)),
        up(t.upSub, t.filters.factor) {}

  const __m128d* in;
  const __m128d* queue;
  size_t at, mask;
  __m128d factor;
  __m256d gain;
  FrameStarts up;

  Quad load(std::ptrdiff_t k) {
    __m128d u = _mm_setzero_pd(), d = _mm_setzero_pd();
    if constexpr (UpLive) {
      if (up.at(k)) {
        u = FirstUpInput(in[up.frame], factor);
        up.advance();
      } else {
        u = LaterUpInput();
      }
    }
    if constexpr (DownLive) d = queue[(at + static_cast<size_t>(k)) & mask];
    const __m256d x = _mm256_insertf128_pd(_mm256_castpd128_pd256(u), d, 1);
    if constexpr (UnitGain) return {x};
    return {_mm256_mul_pd(x, gain)};
  }
};

// The up filter's outputs clamped into the queue, the down filter's
// sub-sample 0 outputs as the stage's output, and the trip test of the
// outputs of the filters with samples.
template <bool Guarded, bool UpLive, bool DownLive>
struct TileSink {
  explicit TileSink(const StageTile& t)
      : queue(t.queueOut),
        at(t.upAt),
        mask(t.mask),
        out(t.out),
        live(UpLive
                 ? _mm256_insertf128_pd(allOnes(), _mm_setzero_pd(), 1)
                 : _mm256_insertf128_pd(_mm256_setzero_pd(), _mm256_castpd256_pd128(allOnes()), 1)),
        up(t.upSub, t.filters.factor),
        down(t.downSub, t.filters.factor),
        bad(_mm256_setzero_pd()) {}
  static __m256d allOnes() { return _mm256_castsi256_pd(_mm256_set1_epi64x(-1)); }

  __m128d* queue;
  size_t at, mask;
  __m128d* out;
  __m256d live;  // all ones in the lanes of filters with samples
  FrameStarts up, down;
  __m256d bad;

  void store(std::ptrdiff_t s, Quad y) {
    if constexpr (Guarded) {
      const __m256d m = _mm256_andnot_pd(_mm256_set1_pd(-0.0), y.v);
      const __m256d trip = _mm256_cmp_pd(m, _mm256_set1_pd(dsp::kGuardCeiling), _CMP_NLE_US);
      bad = _mm256_or_pd(bad, UpLive && DownLive ? trip : _mm256_and_pd(trip, live));
    }
    if constexpr (UpLive) {
      const __m128d u = _mm256_castpd256_pd128(y.v);
      __m128d& q = queue[(at + static_cast<size_t>(s)) & mask];
      if (up.at(s)) {
        q = FirstDownInput(u);
        up.advance();
      } else {
        q = LaterDownInput(u);
      }
    }
    if constexpr (DownLive) {
      if (down.at(s)) {
        const __m128d r = _mm256_extractf128_pd(y.v, 1);
        if constexpr (Guarded) {
          out[down.frame] = dsp::GuardFloor(dsp::Magnitude(r), r);
        } else {
          out[down.frame] = r;
        }
        down.advance();
      }
    }
  }
};

template <bool UnitGain, bool Guarded, bool UpLive, bool DownLive>
bool runTile(const StageTile& t) {
  TileSource<UnitGain, UpLive, DownLive> source(t);
  TileSink<Guarded, UpLive, DownLive> sink(t);
  runCascade(t, source, sink);
  return _mm256_movemask_pd(sink.bad) != 0;
}

template <bool UnitGain, bool Guarded>
bool runLive(const StageTile& t) {
  if (t.upLive && t.downLive) return runTile<UnitGain, Guarded, true, true>(t);
  if (t.upLive) return runTile<UnitGain, Guarded, true, false>(t);
  return runTile<UnitGain, Guarded, false, true>(t);
}

// The tile with the gains and the guard test chosen once per run.
bool runAnyTile(const StageTile& t) {
  const StageTileFilters& f = t.filters;
  if (f.unitGain) return f.guarded ? runLive<true, true>(t) : runLive<true, false>(t);
  return f.guarded ? runLive<false, true>(t) : runLive<false, false>(t);
}
