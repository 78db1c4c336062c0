#include <algorithm>
#include <cmath>
#include <utility>

#include "crestline/engine/engine_class.h"
#include "crestline/engine/stage.h"
#include "crestline/engine/stage_stateless.h"
#include "crestline/engine/stage_tile.h"
#include "crestline/engine/sub_samples.h"
#include "dsp/filter/design/output_guard.h"

namespace kestrel::crestline {

namespace {

// The lanes whose guard would clear history.
inline __m128d tripped(__m128d y) {
  return dsp::GuardTrips(dsp::Magnitude(y));
}

inline __m128d load2(const double* p) {
  return _mm_load_pd(p);
}

}  // namespace

StageTileKernel StageTileKernelFor(dsp::InstructionSet set) {
  switch (set) {
    case dsp::InstructionSet::Avx512:
      return RunStageTileAvx512;
    case dsp::InstructionSet::Avx2:
    case dsp::InstructionSet::Avx:
      return RunStageTileAvx;
    case dsp::InstructionSet::Sse2:
      break;
  }
  return nullptr;
}

namespace {

// The down filter's lag in sub-samples behind the up filter when a cascade of
// `sections` runs as one group in `tile`: at least the sections, and enough
// beyond them to leave the clamp between the filters off the recursions'
// critical path. The AVX tile keeps 8 at every depth (its deep groups keep
// some histories in memory, which sets their pace, and a lag of 16 was 2-4 %
// slower in 32-frame calls of "Even More"). The AVX-512 tile
// runs a group as one wavefront at the pace of its recursions: at a lag of
// exactly the sections (eight at 8) the down filter would read each input
// the step after it is stored, with the clamp and the store's forwarding in
// the recursions' path (a tenth slower per sub-sample), so there a group of
// more than four sections lags by twice the deepest group.
size_t oneGroupLag(StageTileKernel tile, int sections) {
  constexpr size_t kLag = 8;
  static_assert(kLag >= dsp::kTileDeepGroupSections);
  constexpr size_t kDeepLag = 2 * dsp::kTileDeepGroupSections;
  if (tile == RunStageTileAvx512 && 2 * static_cast<size_t>(sections) > kLag) return kDeepLag;
  return kLag;
}

// The sub-samples per run, and so the down filter's lag, of a cascade the
// fused kernel takes in several groups over a call of n frames of f
// sub-samples. Every group finishes each run before the next group starts,
// so the down filter can only take up outputs of earlier runs: a lag of a
// whole run, paid as a first run with the up filter alone and a last with
// the down filter alone. A call of T sub-samples in p runs costs about
// T + T / p + (p + 1) * c sub-samples' work, c being a run's fixed cost (the
// groups' setup and the ends of their wavefronts).
size_t groupedRunSamples(StageTileKernel tile, size_t n, size_t f) {
  const size_t total = n * f;
  if (tile == RunStageTileAvx512) {
    // Measured for 9 to 32 sections (two to four groups of up to eight):
    // 18 to 23 sub-samples, as a run's fixed cost and the groups' work per
    // sub-sample both grow with the groups.
    constexpr size_t kRunCost = 22;
    const auto cost = [&](size_t parts) { return (total + parts - 1) / parts + kRunCost * parts; };
    size_t parts = static_cast<size_t>(std::sqrt(static_cast<double>(total) / kRunCost));
    parts = std::max<size_t>(parts, 1);
    if (cost(parts + 1) < cost(parts)) ++parts;
    parts = std::max(parts, (total + StageScratch::kTileSamples - 1) / StageScratch::kTileSamples);
    return (total + parts - 1) / parts;
  }
  // The AVX tile: runs of whole frames, a quarter of the call, an eighth
  // where that is still 64 sub-samples or more (its fixed cost per run is
  // about half the AVX-512 tile's in sub-samples, so shorter runs pay).
  const size_t quarter = std::max<size_t>(1, (n + 3) / 4);
  const size_t eighth = std::max<size_t>(1, (n + 7) / 8);
  const size_t longest = std::max<size_t>(1, StageScratch::kTileSamples / f);
  return f * std::min(longest, std::min(quarter, std::max(eighth, (64 + f - 1) / f)));
}

}  // namespace

template <class Class>
void Stage::RunBlock(const __m128d* in, __m128d* out, size_t n, const dsp::CascadeKernels& kernels,
                     StageTileKernel fused, StageScratch& s) {
  auto& up = upFilter<Class>();
  auto& down = downFilter<Class>();
  const size_t f = static_cast<size_t>(factor_);
  const int order = Class::order(up);
  if (StatelessStage<Class>::Applies(*this)) {
    StatelessStage<Class>(*this).Visit([&](auto run) {
      for (size_t i = 0; i < n; ++i) out[i] = run(in[i]);
    });
    return;
  }
  // Filters of unequal order (not made by Configure), or more sub-samples per
  // frame than a tile holds: frame by frame.
  if (order == 0 || Class::order(down) != order || f == 0 || f > StageScratch::kTileSamples) {
    for (size_t i = 0; i < n; ++i) out[i] = Run<Class>(in[i]);
    return;
  }
  dsp::StereoSection* upSections = Class::sections(up);
  dsp::StereoSection* downSections = Class::sections(down);
  const int used = (order + 1) / 2;
  const bool unitGain = Class::unitGain(up) && Class::unitGain(down);
  double* buf = s.tile.data();
  auto upInput = [&](size_t frame, size_t sub) {
    return sub == 0 ? FirstUpInput(in[frame], factorLanes_) : LaterUpInput();
  };
  auto downInput = [&](__m128d u, size_t sub) {
    return sub == 0 ? FirstDownInput(u) : LaterDownInput(u);
  };
  // The gains as lanes: 1 × gain is the gain itself.
  const StageTileFilters filters{f,
                                 factorLanes_,
                                 unitGain,
                                 Class::gain(up, _mm_set1_pd(1.0)),
                                 Class::gain(down, _mm_set1_pd(1.0)),
                                 Class::kGuarded};
  const auto saveHistories = [&] {
    if constexpr (Class::kGuarded) {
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
  // without the lag of a whole run that several groups have, which a call
  // pays for in a first and a last run with one filter alone. The AVX-512
  // tile takes that many sections as one group with every history in
  // registers. In the AVX tile five and six sections are faster as one
  // group at every call length; seven and eight (some histories on the
  // stack) are slower per sub-sample as one group and pay only below about
  // eight tiles of sub-samples.
  constexpr int kAlwaysOneGroup = 6;
  const bool oneGroup = used <= kAlwaysOneGroup ||
                        (used <= dsp::kTileDeepGroupSections &&
                         (fused == RunStageTileAvx512 || n * f < 8 * StageScratch::kTileSamples));
  if (fused != nullptr) {
    // The down filter follows the up filter at a lag of `lag` sub-samples,
    // both filters in the same kernel runs, its inputs taken from a ring of
    // the clamped up outputs (s.queue); only the first and the last lag
    // sub-samples have one filter alone. A cascade of up to
    // kTileDeepGroupSections as one group writes sample s's output to the
    // ring in the step that takes sample s + G - 1 (G its sections), so its
    // lag need only be G or more (oneGroupLag), and it never uses the tile
    // buffer. In several groups the lag is a whole run (groupedRunSamples),
    // each run at most a tile buffer.
    constexpr size_t kRingMask = StageScratch::kQueueSamples - 1;
    static_assert((StageScratch::kQueueSamples & kRingMask) == 0);
    __m128d* ring = s.queue;
    const size_t total = n * f;
    const size_t lag =
        std::min(oneGroup ? oneGroupLag(fused, used) : groupedRunSamples(fused, n, f), total);
    // A run writes runSamples ring entries while the entries of the lag
    // before them are still to be read; one group leaves the tile buffer
    // unused, so its runs fill the ring.
    const size_t runSamples = oneGroup ? StageScratch::kQueueSamples - lag : lag;
    static_assert(StageScratch::kQueueSamples >= 2 * StageScratch::kTileSamples);
    size_t upAt = 0, downAt = 0;  // each filter's next sub-sample
    const auto runOnce = [&](bool upLive, bool downLive, size_t len) {
      if (len == 0) return;
      saveHistories();
      // The stand-in's histories are cleared before every run of one group
      // and, in several groups, only before the runs with one filter alone:
      // each was measured the faster way (with AVX2, clearing them before
      // every run of several groups was 1-2 % slower; clearing them only for
      // the lone runs of one group made those of 32-frame legacy calls about
      // twice as slow).
      if (oneGroup || !upLive || !downLive) {
        for (int i = 0; i < used; ++i) s.idle[i].Reset();
      }
      dsp::StereoSection* a = upLive ? upSections : s.idle.data();
      dsp::StereoSection* b = downLive ? downSections : s.idle.data();
      const bool bad = fused({{upSections, a, b, order, buf, len},
                              filters,
                              upLive,
                              downLive,
                              oneGroup,
                              in + upAt / f,
                              upAt % f,
                              ring,
                              downAt,
                              ring,
                              upAt,
                              kRingMask,
                              out + downAt / f,
                              downAt % f});
      if (Class::kGuarded && bad) {
        // A guard tripped: again from the saved histories, sample by sample
        // with the guard acting where it trips. The ring entries the run
        // reads were all written before it or by it, before they are read,
        // and none is written again before it is read.
        restoreHistories();
        for (size_t k = 0; k < len; ++k) {
          if (upLive) {
            const size_t u = upAt + k;
            ring[u & kRingMask] = downInput(Class::alone(up, upInput(u / f, u % f)), u % f);
          }
          if (downLive) {
            const size_t d = downAt + k;
            const __m128d r = Class::alone(down, ring[d & kRingMask]);
            if (d % f == 0) out[d / f] = r;
          }
        }
      }
      if (upLive) upAt += len;
      if (downLive) downAt += len;
    };
    runOnce(true, false, lag);
    while (upAt < total) runOnce(true, true, std::min(runSamples, total - upAt));
    runOnce(false, true, total - downAt);
    return;
  }
  // Without a fused kernel: tiles of a quarter of the call, at most
  // kTileSamples sub-samples (the lag of a whole tile costs a fifth pass),
  // the up filter on tile t while the down filter runs on tile t - 1, every
  // sub-sample through the passes over the tile buffer below.
  const size_t quarter = std::max<size_t>(1, (n + 3) / 4);
  const size_t tileFrames = std::min(std::max<size_t>(1, StageScratch::kTileSamples / f), quarter);
  const size_t tiles = (n + tileFrames - 1) / tileFrames;
  __m128d* downIn = s.queue;
  __m128d* downNext = s.queue + StageScratch::kTileSamples;
  size_t lenB = 0;    // sub-samples of the down filter's tile (the previous one)
  size_t frameB = 0;  // its first frame
  for (size_t t = 0; t <= tiles; ++t) {
    const size_t frameA = t * tileFrames;
    const size_t framesA = t < tiles ? std::min(tileFrames, n - frameA) : 0;
    const size_t lenA = framesA * f;
    const size_t len = std::max(lenA, lenB);
    const size_t common = std::min(lenA, lenB);
    saveHistories();
    for (size_t frame = 0, k = 0; frame < framesA; ++frame) {
      _mm_store_pd(buf + 4 * k++, upInput(frameA + frame, 0));
      for (size_t sub = 1; sub < f; ++sub) _mm_store_pd(buf + 4 * k++, LaterUpInput());
    }
    for (size_t k = lenA; k < len; ++k) _mm_store_pd(buf + 4 * k, _mm_setzero_pd());
    for (size_t k = 0; k < lenB; ++k) _mm_store_pd(buf + 4 * k + 2, downIn[k]);
    for (size_t k = lenB; k < len; ++k) _mm_store_pd(buf + 4 * k + 2, _mm_setzero_pd());
    if (!unitGain) {
      for (size_t k = 0; k < len; ++k) {
        _mm_store_pd(buf + 4 * k, Class::gain(up, load2(buf + 4 * k)));
        _mm_store_pd(buf + 4 * k + 2, Class::gain(down, load2(buf + 4 * k + 2)));
      }
    }
    if (common > 0) kernels.tile({upSections, upSections, downSections, order, buf, common});
    if (len > common) {
      for (int i = 0; i < used; ++i) s.idle[i].Reset();
      dsp::StereoSection* a = lenA > common ? upSections : s.idle.data();
      dsp::StereoSection* b = lenB > common ? downSections : s.idle.data();
      kernels.tile({upSections, a, b, order, buf + 4 * common, len - common});
    }
    __m128d trip = _mm_setzero_pd();
    // The guard's zeroing of magnitudes below its floor is left out here:
    // the clamp maps them to 0 either way.
    for (size_t k = 0; k < lenA; k += f) {
      const __m128d y = load2(buf + 4 * k);
      if constexpr (Class::kGuarded) trip = _mm_or_pd(trip, tripped(y));
      downNext[k] = FirstDownInput(y);
      for (size_t sub = 1; sub < f; ++sub) {
        const __m128d e = load2(buf + 4 * (k + sub));
        if constexpr (Class::kGuarded) trip = _mm_or_pd(trip, tripped(e));
        downNext[k + sub] = LaterDownInput(e);
      }
    }
    for (size_t k = 0, frame = frameB; k < lenB; k += f, ++frame) {
      const __m128d r = load2(buf + 4 * k + 2);
      out[frame] = Class::kGuarded ? dsp::GuardFloor(dsp::Magnitude(r), r) : r;
      if constexpr (Class::kGuarded) {
        for (size_t sub = 0; sub < f; ++sub)
          trip = _mm_or_pd(trip, tripped(load2(buf + 4 * (k + sub) + 2)));
      }
    }
    if (Class::kGuarded && _mm_movemask_pd(trip) != 0) {
      // A guard tripped somewhere in the two tiles: from the saved histories,
      // sample by sample with the guard acting where it trips.
      restoreHistories();
      for (size_t frame = 0, k = 0; frame < framesA; ++frame) {
        for (size_t sub = 0; sub < f; ++sub, ++k) {
          downNext[k] = downInput(Class::alone(up, upInput(frameA + frame, sub)), sub);
        }
      }
      for (size_t k = 0, frame = frameB; k < lenB; k += f, ++frame) {
        out[frame] = Class::alone(down, downIn[k]);
        for (size_t sub = 1; sub < f; ++sub) Class::alone(down, downIn[k + sub]);
      }
    }
    std::swap(downIn, downNext);
    lenB = lenA;
    frameB = frameA;
  }
}

template void Stage::RunBlock<CurrentClass>(const __m128d*, __m128d*, size_t,
                                            const dsp::CascadeKernels&, StageTileKernel,
                                            StageScratch&);
template void Stage::RunBlock<LegacyClass>(const __m128d*, __m128d*, size_t,
                                           const dsp::CascadeKernels&, StageTileKernel,
                                           StageScratch&);

}  // namespace kestrel::crestline
