// The stage tile for AVX: compiled with -mavx only and reached only through
// StageTileKernelFor when the processor has AVX. It calls no inline function
// shared with the SSE2 code (the clamp and the guard tests are written here
// again in this instruction set), so the linker cannot pick an AVX copy of
// one for other callers.
#include <immintrin.h>

#include "crestline/engine/stage_tile.h"
#include "dsp/filter/design/cascade_tile.h"
#include "dsp/filter/design/tile_lanes_avx.h"

namespace kestrel::crestline {

namespace {

using dsp::tile::Lanes4;

// 0.5 × (|1 + v| - |v - 1|): the stages' clamp.
inline __m128d clamp(__m128d v) {
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d above = _mm_andnot_pd(sign, _mm_add_pd(one, v));
  const __m128d below = _mm_andnot_pd(sign, _mm_sub_pd(v, one));
  return _mm_mul_pd(_mm_set1_pd(0.5), _mm_sub_pd(above, below));
}

// The up filter's sub-samples: sub-sample 0 of a frame carries the input
// times the factor, the others nothing (each with its tiny offset); beside
// them the down filter's inputs.
template <bool UnitGain>
struct TileSource {
  const __m128d* in;
  const __m128d* downIn;
  __m128d factor, tiny, negTiny;
  __m256d gain;
  size_t f;
  size_t sub = 0, frame = 0;

  Lanes4 load(std::ptrdiff_t t) {
    const __m128d u = sub == 0 ? _mm_add_pd(_mm_mul_pd(in[frame], factor), tiny) : negTiny;
    if (++sub == f) {
      sub = 0;
      ++frame;
    }
    const __m256d x = _mm256_insertf128_pd(_mm256_castpd128_pd256(u), downIn[t], 1);
    if constexpr (UnitGain) return {x};
    return {_mm256_mul_pd(x, gain)};
  }
};

// The up filter's outputs clamped into the down filter's next inputs; the
// down filter's sub-sample 0 outputs as the stage's output; every output of
// both tested against the guard's limits.
template <bool Guarded>
struct TileSink {
  __m128d* downNext;
  __m128d* out;
  __m128d tiny;
  size_t f;
  size_t sub = 0, frame = 0;
  __m256d bad = _mm256_setzero_pd();

  void store(std::ptrdiff_t s, Lanes4 y) {
    if constexpr (Guarded) {
      const __m256d m = _mm256_andnot_pd(_mm256_set1_pd(-0.0), y.v);
      bad = _mm256_or_pd(bad, _mm256_cmp_pd(m, _mm256_set1_pd(10000.0), _CMP_NLE_US));
    }
    const __m128d c = clamp(_mm256_castpd256_pd128(y.v));
    if (sub == 0) {
      downNext[s] = _mm_add_pd(c, tiny);
      const __m128d r = _mm256_extractf128_pd(y.v, 1);
      if constexpr (Guarded) {
        // Below 1e-30 the guard gives 0.
        const __m128d m = _mm_andnot_pd(_mm_set1_pd(-0.0), r);
        out[frame] = _mm_andnot_pd(_mm_cmplt_pd(m, _mm_set1_pd(1e-30)), r);
      } else {
        out[frame] = r;
      }
    } else {
      downNext[s] = _mm_sub_pd(c, tiny);
    }
    if (++sub == f) {
      sub = 0;
      ++frame;
    }
  }
};

template <bool UnitGain, bool Guarded>
bool run(const StageTile& t) {
  const __m128d tiny = _mm_set1_pd(t.tiny);
  TileSource<UnitGain> source{t.in,
                              t.downIn,
                              t.factorLanes,
                              tiny,
                              _mm_set1_pd(-t.tiny),
                              _mm256_insertf128_pd(_mm256_castpd128_pd256(t.upGain), t.downGain, 1),
                              t.factor};
  TileSink<Guarded> sink{t.downNext, t.out, tiny, t.factor};
  dsp::tile::run<Lanes4>(t.cascade, source, sink);
  return _mm256_movemask_pd(sink.bad) != 0;
}

}  // namespace

bool RunStageTileAvx(const StageTile& t) {
  if (t.unitGain) return t.guarded ? run<true, true>(t) : run<true, false>(t);
  return t.guarded ? run<false, true>(t) : run<false, false>(t);
}

}  // namespace kestrel::crestline
