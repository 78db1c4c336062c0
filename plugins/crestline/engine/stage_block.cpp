#include <algorithm>
#include <utility>

#include "crestline/engine/filter_ops.h"
#include "crestline/engine/stage.h"
#include "crestline/engine/stage_stateless.h"
#include "crestline/engine/stage_tile.h"

namespace kestrel::crestline {

namespace {

inline __m128d magnitude(__m128d y) {
  return _mm_andnot_pd(_mm_set1_pd(-0.0), y);
}

// The lanes whose guard would clear history: magnitude above 10000, or NaN.
inline __m128d tripped(__m128d y) {
  return _mm_cmpnle_pd(magnitude(y), _mm_set1_pd(10000.0));
}

// The guard's result for lanes that did not trip: below 1e-30 becomes 0.
inline __m128d floorSmall(__m128d y) {
  return _mm_andnot_pd(_mm_cmplt_pd(magnitude(y), _mm_set1_pd(1e-30)), y);
}

inline __m128d load2(const double* p) {
  return _mm_load_pd(p);
}

}  // namespace

StageTileKernel StageTileKernelFor(const dsp::CascadeKernels& kernels) {
  // The best kernels are the AVX ones exactly when the processor has AVX.
  static const dsp::CascadeKernels* const avx =
      &dsp::SelectCascadeKernels(dsp::KernelChoice::Best) != &dsp::Sse2CascadeKernels()
          ? &dsp::SelectCascadeKernels(dsp::KernelChoice::Best)
          : nullptr;
  return &kernels == avx ? RunStageTileAvx : nullptr;
}

template <bool Legacy>
void Stage::RunBlock(const __m128d* in, __m128d* out, size_t n, const dsp::CascadeKernels& kernels,
                     StageScratch& s) {
  using Ops = FilterOps<Legacy>;
  auto& up = upFilter<Legacy>();
  auto& down = downFilter<Legacy>();
  const size_t f = static_cast<size_t>(factor_);
  const __m128d tiny = _mm_set1_pd(kTiny);
  const __m128d negTiny = _mm_set1_pd(-kTiny);
  const int order = Ops::order(up);
  if (StatelessStage<Legacy>::Applies(*this)) {
    StatelessStage<Legacy>(*this).Visit([&](auto run) {
      for (size_t i = 0; i < n; ++i) out[i] = run(in[i]);
    });
    return;
  }
  // Filters of unequal order (not made by Configure), or more sub-samples per
  // frame than a tile holds: frame by frame.
  if (order == 0 || Ops::order(down) != order || f == 0 || f > StageScratch::kTileSamples) {
    for (size_t i = 0; i < n; ++i) out[i] = Run<Legacy>(in[i]);
    return;
  }
  dsp::StereoSection* upSections = Ops::sections(up);
  dsp::StereoSection* downSections = Ops::sections(down);
  const int used = (order + 1) / 2;
  const bool unitGain = Ops::unitGain(up) && Ops::unitGain(down);
  const StageTileKernel fused = StageTileKernelFor(kernels);
  // Tiles of a quarter of the call, at most kTileSamples sub-samples: the
  // lag of a whole tile costs a fifth pass. With the fused kernel a tile of
  // an eighth pays where that is still 64 sub-samples or more (order 64 at
  // factor 16, 32 frames: 44.9 against 46.6 µs; shorter tiles lose to the
  // passes' fixed cost).
  const size_t quarter = std::max<size_t>(1, (n + 3) / 4);
  const size_t eighth = std::max<size_t>(1, (n + 7) / 8);
  const size_t longest = std::max<size_t>(1, StageScratch::kTileSamples / f);
  const size_t tileFrames = std::min(
      longest, fused != nullptr ? std::min(quarter, std::max(eighth, (64 + f - 1) / f)) : quarter);
  const size_t tiles = (n + tileFrames - 1) / tileFrames;
  double* buf = s.tile.data();
  __m128d* downIn = s.downIn;
  __m128d* downNext = s.downNext;
  size_t lenB = 0;    // sub-samples of the down filter's tile (the previous one)
  size_t frameB = 0;  // its first frame
  auto upInput = [&](size_t frame, size_t sub) {
    return sub == 0 ? _mm_add_pd(_mm_mul_pd(in[frame], factorLanes_), tiny) : negTiny;
  };
  auto downInput = [&](__m128d u, size_t sub) {
    const __m128d c = clip(u);
    return sub == 0 ? _mm_add_pd(c, tiny) : _mm_sub_pd(c, tiny);
  };
  // The gains as lanes: 1 × gain is the gain itself.
  const StageTileFilters filters{f,
                                 kTiny,
                                 factorLanes_,
                                 unitGain,
                                 Ops::gain(up, _mm_set1_pd(1.0)),
                                 Ops::gain(down, _mm_set1_pd(1.0)),
                                 Ops::kGuarded};
  const auto saveHistories = [&] {
    if constexpr (Ops::kGuarded) {
      for (int i = 0; i < used; ++i) {
        s.savedUp[2 * i] = upSections[i].d0;
        s.savedUp[2 * i + 1] = upSections[i].d1;
        s.savedDown[2 * i] = downSections[i].d0;
        s.savedDown[2 * i + 1] = downSections[i].d1;
      }
    }
  };
  const auto restoreHistories = [&] {
    for (int i = 0; i < used; ++i) {
      upSections[i].d0 = s.savedUp[2 * i];
      upSections[i].d1 = s.savedUp[2 * i + 1];
      downSections[i].d0 = s.savedDown[2 * i];
      downSections[i].d1 = s.savedDown[2 * i + 1];
    }
  };
  // Up to kTileGroupSections sections the cascade is one group with every
  // history in registers. Up to kTileDeepGroupSections it can be one group
  // with some histories on the stack, without the lag of a whole tile that
  // two groups have, which a call pays for in a first and a last tile with
  // one filter alone. Measured at factor 8, engine alone, current class:
  // five and six sections are faster as one group at every length (512
  // frames: 59.8 against 77.0 µs, 71.8 against 78.0); seven and eight are
  // slower per sub-sample as one group and pay below about eight tiles of
  // sub-samples ("Even More", eight sections: 32 frames 6.7 against 7.7 µs,
  // 256 frames even, 512 frames 91.7 against 85.9 µs).
  constexpr int kAlwaysOneGroup = 6;
  const bool oneGroup = used <= kAlwaysOneGroup || (used <= dsp::kTileDeepGroupSections &&
                                                    n * f < 8 * StageScratch::kTileSamples);
  if (fused != nullptr && oneGroup) {
    // The whole cascade in one group: the down filter follows the up filter
    // at a lag of kLag sub-samples within the same runs, its inputs taken
    // from a ring of the clamped up outputs (s.downIn). In a group of four
    // the lag leaves the clamp between the two filters off the recursions'
    // critical path; only the first and the last kLag sub-samples have one
    // filter alone. A group of G sections writes sample s's output to the
    // ring in the step that takes sample s + G - 1, so the lag must be at
    // least G.
    constexpr size_t kLag = 8;
    static_assert(kLag >= dsp::kTileDeepGroupSections);
    constexpr size_t kRingMask = StageScratch::kTileSamples - 1;
    static_assert((StageScratch::kTileSamples & kRingMask) == 0);
    // A run writes at most kRunSamples ring entries while reading the kLag
    // before them.
    constexpr size_t kRunSamples = StageScratch::kTileSamples - kLag;
    __m128d* ring = s.downIn;
    const size_t total = n * f;
    const size_t lag = std::min(kLag, total);
    size_t upAt = 0, downAt = 0;  // each filter's next sub-sample
    const auto runOnce = [&](bool upLive, bool downLive, size_t len) {
      saveHistories();
      for (int i = 0; i < used; ++i) s.idle[i].Reset();
      dsp::StereoSection* a = upLive ? upSections : s.idle.data();
      dsp::StereoSection* b = downLive ? downSections : s.idle.data();
      const bool bad = fused({{upSections, a, b, order, buf, len},
                              filters,
                              upLive,
                              downLive,
                              true,
                              in + upAt / f,
                              upAt % f,
                              ring,
                              downAt,
                              ring,
                              upAt,
                              kRingMask,
                              out + downAt / f,
                              downAt % f});
      if (Ops::kGuarded && bad) {
        // A guard tripped: again from the saved histories, sample by sample
        // with the guard acting where it trips. The ring entries the run
        // reads were all written before it or by it, before they are read.
        restoreHistories();
        for (size_t k = 0; k < len; ++k) {
          if (upLive) {
            const size_t u = upAt + k;
            ring[u & kRingMask] = downInput(Ops::alone(up, upInput(u / f, u % f)), u % f);
          }
          if (downLive) {
            const size_t d = downAt + k;
            const __m128d r = Ops::alone(down, ring[d & kRingMask]);
            if (d % f == 0) out[d / f] = r;
          }
        }
      }
      if (upLive) upAt += len;
      if (downLive) downAt += len;
    };
    runOnce(true, false, lag);
    while (upAt < total) runOnce(true, true, std::min(kRunSamples, total - upAt));
    runOnce(false, true, total - downAt);
    return;
  }
  for (size_t t = 0; t <= tiles; ++t) {
    const size_t frameA = t * tileFrames;
    const size_t framesA = t < tiles ? std::min(tileFrames, n - frameA) : 0;
    const size_t lenA = framesA * f;
    const size_t len = std::max(lenA, lenB);
    const size_t common = std::min(lenA, lenB);
    saveHistories();
    bool bad = false;
    // Sub-samples from `from` on take the passes over the tile buffer below:
    // all of them without a fused kernel, else those where only one of the
    // two filters has samples (the first and the last tile).
    size_t from = 0;
    if (fused != nullptr && common > 0) {
      bad = fused({{upSections, upSections, downSections, order, buf, common},
                   filters,
                   true,
                   true,
                   false,
                   in + frameA,
                   0,
                   downIn,
                   0,
                   downNext,
                   0,
                   ~size_t{0},
                   out + frameB,
                   0});
      from = common;
    }
    if (from < len) {
      for (size_t frame = from / f, k = from; frame < framesA; ++frame) {
        _mm_store_pd(buf + 4 * k++, upInput(frameA + frame, 0));
        for (size_t sub = 1; sub < f; ++sub) _mm_store_pd(buf + 4 * k++, negTiny);
      }
      for (size_t k = std::max(lenA, from); k < len; ++k)
        _mm_store_pd(buf + 4 * k, _mm_setzero_pd());
      for (size_t k = from; k < lenB; ++k) _mm_store_pd(buf + 4 * k + 2, downIn[k]);
      for (size_t k = std::max(lenB, from); k < len; ++k)
        _mm_store_pd(buf + 4 * k + 2, _mm_setzero_pd());
      if (!unitGain) {
        for (size_t k = from; k < len; ++k) {
          _mm_store_pd(buf + 4 * k, Ops::gain(up, load2(buf + 4 * k)));
          _mm_store_pd(buf + 4 * k + 2, Ops::gain(down, load2(buf + 4 * k + 2)));
        }
      }
      if (common > from) {
        kernels.tile({upSections, upSections, downSections, order, buf + 4 * from, common - from});
      }
      const size_t rest = std::max(common, from);
      if (len > rest) {
        for (int i = 0; i < used; ++i) s.idle[i].Reset();
        dsp::StereoSection* a = lenA > rest ? upSections : s.idle.data();
        dsp::StereoSection* b = lenB > rest ? downSections : s.idle.data();
        kernels.tile({upSections, a, b, order, buf + 4 * rest, len - rest});
      }
      __m128d trip = _mm_setzero_pd();
      // The guard's zeroing of magnitudes below 1e-30 is left out here: the
      // clamp maps them to 0 either way.
      for (size_t k = from; k < lenA; k += f) {
        const __m128d y = load2(buf + 4 * k);
        if constexpr (Ops::kGuarded) trip = _mm_or_pd(trip, tripped(y));
        downNext[k] = _mm_add_pd(clip(y), tiny);
        for (size_t sub = 1; sub < f; ++sub) {
          const __m128d e = load2(buf + 4 * (k + sub));
          if constexpr (Ops::kGuarded) trip = _mm_or_pd(trip, tripped(e));
          downNext[k + sub] = _mm_sub_pd(clip(e), tiny);
        }
      }
      for (size_t k = from, frame = frameB + from / f; k < lenB; k += f, ++frame) {
        const __m128d r = load2(buf + 4 * k + 2);
        out[frame] = Ops::kGuarded ? floorSmall(r) : r;
        if constexpr (Ops::kGuarded) {
          for (size_t sub = 0; sub < f; ++sub)
            trip = _mm_or_pd(trip, tripped(load2(buf + 4 * (k + sub) + 2)));
        }
      }
      bad = bad || _mm_movemask_pd(trip) != 0;
    }
    if (Ops::kGuarded && bad) {
      // A guard tripped somewhere in the two tiles: from the saved histories,
      // sample by sample with the guard acting where it trips.
      restoreHistories();
      for (size_t frame = 0, k = 0; frame < framesA; ++frame) {
        for (size_t sub = 0; sub < f; ++sub, ++k) {
          downNext[k] = downInput(Ops::alone(up, upInput(frameA + frame, sub)), sub);
        }
      }
      for (size_t k = 0, frame = frameB; k < lenB; k += f, ++frame) {
        out[frame] = Ops::alone(down, downIn[k]);
        for (size_t sub = 1; sub < f; ++sub) Ops::alone(down, downIn[k + sub]);
      }
    }
    std::swap(downIn, downNext);
    lenB = lenA;
    frameB = frameA;
  }
}

template void Stage::RunBlock<false>(const __m128d*, __m128d*, size_t, const dsp::CascadeKernels&,
                                     StageScratch&);
template void Stage::RunBlock<true>(const __m128d*, __m128d*, size_t, const dsp::CascadeKernels&,
                                    StageScratch&);

}  // namespace kestrel::crestline
