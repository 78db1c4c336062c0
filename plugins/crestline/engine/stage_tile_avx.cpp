// The stage tile for AVX: compiled with -mavx only and reached only through
// StageTileKernelFor when the processor has AVX. The only inline functions
// it shares with the SSE2 code are always inlined (the sub-sample inputs, the
// clamp, the guard's pieces), so it leaves no AVX copy of one that the
// linker could pick for other callers.
#include <immintrin.h>

#include "crestline/engine/stage_tile.h"
#include "crestline/engine/sub_samples.h"
#include "dsp/filter/design/cascade_tile.h"
#include "dsp/filter/design/output_guard.h"
#include "dsp/filter/design/tile_lanes_avx.h"

namespace kestrel::crestline {

namespace {

using dsp::tile::Lanes4;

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

  Lanes4 load(std::ptrdiff_t k) {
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

  void store(std::ptrdiff_t s, Lanes4 y) {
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

// Longer runs take the cascade in groups of up to five sections, fewer and
// more even than groups of four: a group of five keeps nearly all of its
// histories in registers and pays for its longer ends over 64 sub-samples
// or more (over shorter runs it is slower).
constexpr int kWideGroup = 5;
constexpr size_t kWideRunSamples = 64;

template <bool UnitGain, bool Guarded, bool UpLive, bool DownLive>
bool run(const StageTile& t) {
  TileSource<UnitGain, UpLive, DownLive> source(t);
  TileSink<Guarded, UpLive, DownLive> sink(t);
  if (t.oneGroup) {
    dsp::tile::runAsOneGroup<Lanes4>(t.cascade, source, sink);
  } else if (t.cascade.n >= kWideRunSamples) {
    dsp::tile::run<Lanes4, kWideGroup>(t.cascade, source, sink);
  } else {
    dsp::tile::run<Lanes4>(t.cascade, source, sink);
  }
  return _mm256_movemask_pd(sink.bad) != 0;
}

template <bool UnitGain, bool Guarded>
bool runLive(const StageTile& t) {
  if (t.upLive && t.downLive) return run<UnitGain, Guarded, true, true>(t);
  if (t.upLive) return run<UnitGain, Guarded, true, false>(t);
  return run<UnitGain, Guarded, false, true>(t);
}

}  // namespace

bool RunStageTileAvx(const StageTile& t) {
  const StageTileFilters& f = t.filters;
  if (f.unitGain) return f.guarded ? runLive<true, true>(t) : runLive<true, false>(t);
  return f.guarded ? runLive<false, true>(t) : runLive<false, false>(t);
}

}  // namespace kestrel::crestline
