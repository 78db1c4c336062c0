// The tile schedule of the section cascade, written once for any vector type
// of four double lanes and instantiated by the SSE2 and the AVX kernel files
// with a type of their own (so no instantiation is shared between the two
// instruction sets). Include only from files compiled for one instruction
// set, each with a lane type of its own.
//
// A tile is a run of samples of two filters of one design: filter a in lanes
// 0-1 (its two channels) and filter b in lanes 2-3. The cascade's sections
// (order/2 - 1 down to 0, then the first-order section for odd orders) are
// taken in groups of up to kGroup; a group runs over the whole tile as a
// wavefront, section g of the group working on sample t - g while section
// g - 1 works on sample t - g + 1, so the group's recursions are independent
// within a step and overlap. Every section still sees its samples in order
// and every lane computes exactly the per-sample recursion, with the
// operations and operand order of StereoSection::Process and
// ProcessFirstOrder.
//
// The cascade's first input and last output go through a source and a sink
// (by default the tile buffer itself): a caller with work of its own around
// the cascade (filling the tile, using its outputs) does it there, where it
// overlaps the latency-bound recursions instead of taking passes of its own.
// The source's load(t) is called once per sample in increasing t, the sink's
// store(s, y) once per sample in increasing s; the sections between groups
// pass their samples through the tile buffer.
#pragma once

#include <cstddef>

#include "dsp/filter/design/stereo_cascade.h"

namespace kestrel::dsp::tile {

// Sections per group: their histories stay in registers for the whole tile.
inline constexpr int kGroup = kTileGroupSections;
// The deepest group (see runAsOneGroup).
inline constexpr int kDeepGroup = kTileDeepGroupSections;
// Order 64 at most: 32 second-order sections, or 31 and a first-order one.
inline constexpr int kMaxCascadeSections = 32;

// V provides: static V coefficient(const double*) (four equal doubles, 32-byte aligned),
// history(const __m128d& a, const __m128d& b), storeHistory(__m128d&,
// __m128d&, V), load(const double*), store(double*, V), zero(), mul, add, sub.
// A section's five coefficients, each in all four lanes, in the order b0, b1,
// b2, a1, a2: loaded as memory operands inside the loop.
struct alignas(32) LaneCoefficients {
  double c[5][4];
};

template <class V>
inline V section(const LaneCoefficients& k, V& d0, V& d1, V x) {
  const V y = V::add(V::mul(V::coefficient(k.c[0]), x), d0);
  d0 = V::add(V::sub(V::mul(V::coefficient(k.c[1]), x), V::mul(V::coefficient(k.c[3]), y)), d1);
  d1 = V::sub(V::mul(V::coefficient(k.c[2]), x), V::mul(V::coefficient(k.c[4]), y));
  return y;
}

template <class V>
inline V firstOrder(const LaneCoefficients& k, V& d0, V x) {
  const V y = V::add(V::mul(V::coefficient(k.c[0]), x), d0);
  d0 = V::sub(V::mul(x, V::coefficient(k.c[1])), V::mul(V::coefficient(k.c[3]), y));
  return y;
}

// Internal linkage: each instruction set's file keeps its own copy.
static inline void spread(double (&to)[4], const __m128d& from) {
  const double v = _mm_cvtsd_f64(from);
  to[0] = to[1] = to[2] = to[3] = v;
}

// The tile buffer as source and sink.
template <class V>
struct BufferIo {
  double* buf;
  V load(std::ptrdiff_t t) const { return V::load(buf + 4 * t); }
  void store(std::ptrdiff_t s, V y) const { V::store(buf + 4 * s, y); }
};

// One group of G sections with indices idx[0..G-1] in cascade order; the
// last one is the first-order section when LastFirstOrder.
template <class V, int G, bool LastFirstOrder, class Source, class Sink>
void group(const TileJob& job, const int* idx, Source& sourceIn, Sink& sinkIn) {
  // Local copies, which no store through the tile's pointers can reach: they
  // stay in registers.
  Source source = sourceIn;
  Sink sink = sinkIn;
  LaneCoefficients k[G];
  for (int g = 0; g < G; ++g) {
    const StereoSection& c = job.design[idx[g]];
    spread(k[g].c[0], c.b0);
    spread(k[g].c[1], c.b1);
    spread(k[g].c[2], c.b2);
    spread(k[g].c[3], c.a1);
    spread(k[g].c[4], c.a2);
  }
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(job.n);
  V d0[G], d1[G], p[G];
  for (int g = 0; g < G; ++g) {
    d0[g] = V::history(job.a[idx[g]].d0, job.b[idx[g]].d0);
    d1[g] = V::history(job.a[idx[g]].d1, job.b[idx[g]].d1);
    // Any value: p[g] is written before it is read (a constant here made
    // the compiler clear the array with a string instruction on every run).
    p[g] = d0[g];
  }
  auto run = [&](int g, V x) {
    if (LastFirstOrder && g == G - 1) return firstOrder(k[g], d0[g], x);
    return section(k[g], d0[g], d1[g], x);
  };
  // Steps where part of the group has no sample: the wavefront's ends.
  auto partialStep = [&](std::ptrdiff_t t) {
    for (int g = G - 1; g >= 0; --g) {
      const std::ptrdiff_t s = t - g;
      if (s < 0 || s >= n) continue;
      const V x = g == 0 ? source.load(t) : p[g - 1];
      const V y = run(g, x);
      if (g == G - 1) {
        sink.store(s, y);
      } else {
        p[g] = y;
      }
    }
  };
  const std::ptrdiff_t fullFrom = G - 1, fullTo = n;  // steps with every section busy
  // A tile at least as long as the wavefront is deep: its ends unrolled,
  // free of the per-section bounds tests (short calls run many short tiles,
  // and these steps were a large part of them).
  const bool deep = n >= G - 1;
  std::ptrdiff_t t = 0;
  if (deep) {
    // Steps 0 .. G-2: sections t down to 0 on samples 0 .. t. Both loops
    // unrolled in full, so that every array index is a constant and the
    // arrays stay out of memory.
#pragma GCC unroll 8
    for (int step = 0; step < G - 1; ++step) {
#pragma GCC unroll 8
      for (int g = step; g >= 1; --g) p[g] = run(g, p[g - 1]);
      p[0] = run(0, source.load(step));
    }
    t = fullFrom;
  }
  for (; t < fullFrom && t < n + G - 1; ++t) partialStep(t);
  for (; t < fullTo; ++t) {
    // Highest section first, so each one reads its predecessor's previous output.
    const V in = source.load(t);
    if constexpr (G == 1) {
      sink.store(t, run(0, in));
    } else {
      const V out = run(G - 1, p[G - 2]);
#pragma GCC unroll 8
      for (int g = G - 2; g >= 1; --g) p[g] = run(g, p[g - 1]);
      p[0] = run(0, in);
      sink.store(t - (G - 1), out);
    }
  }
  if (deep) {
    // Steps n .. n+G-2: sections G-1 down to e on samples n-1 .. n-G+e (none
    // for a group of one).
    if constexpr (G > 1) {
#pragma GCC unroll 8
      for (int e = 1; e < G; ++e) {
        sink.store(n - 1 + e - (G - 1), run(G - 1, p[G - 2]));
#pragma GCC unroll 8
        for (int g = G - 2; g >= e; --g) p[g] = run(g, p[g - 1]);
      }
    }
    t = n + G - 1;
  }
  for (; t < n + G - 1; ++t) partialStep(t);
  for (int g = 0; g < G; ++g) {
    V::storeHistory(job.a[idx[g]].d0, job.b[idx[g]].d0, d0[g]);
    if (!(LastFirstOrder && g == G - 1)) V::storeHistory(job.a[idx[g]].d1, job.b[idx[g]].d1, d1[g]);
  }
  sourceIn = source;
  sinkIn = sink;
}

template <class V, int G, class Source, class Sink>
void groupOf(const TileJob& job, const int* idx, bool lastFirstOrder, Source& source, Sink& sink) {
  if (lastFirstOrder) {
    group<V, G, true>(job, idx, source, sink);
  } else {
    group<V, G, false>(job, idx, source, sink);
  }
}

template <class V, int Widest, class Source, class Sink>
void groupOf(const TileJob& job, const int* idx, int g, bool lastFirstOrder, Source& source,
             Sink& sink) {
  switch (g) {
    case 1:
      groupOf<V, 1>(job, idx, lastFirstOrder, source, sink);
      break;
    case 2:
      groupOf<V, 2>(job, idx, lastFirstOrder, source, sink);
      break;
    case 3:
      groupOf<V, 3>(job, idx, lastFirstOrder, source, sink);
      break;
    case 4:
      groupOf<V, 4>(job, idx, lastFirstOrder, source, sink);
      break;
    default:
      groupOf<V, Widest>(job, idx, lastFirstOrder, source, sink);
      break;
  }
  static_assert(kGroup == 4 && Widest >= kGroup);
}

// The sections' indices in cascade order; their count. The order is taken
// as 0..64.
inline int cascadeIndices(const TileJob& job, int (&idx)[kMaxCascadeSections], bool& odd) {
  const int order = job.order < 0 ? 0 : job.order > 64 ? 64 : job.order;
  const int pairs = order / 2;
  int count = 0;
  for (int i = pairs - 1; i >= 0; --i) idx[count++] = i;
  odd = order % 2 != 0;
  if (odd) idx[count++] = pairs;
  return count;
}

// The whole cascade over the tile, group after group: the first group reads
// from source, the last writes to sink, the others use the tile buffer.
// With Widest above kGroup, the groups are as few as groups of at most
// Widest sections make and as even as they can be (nine sections: five and
// four, where groups of kGroup leave a last one of one).
template <class V, int Widest = kGroup, class Source, class Sink>
void run(const TileJob& job, Source& source, Sink& sink) {
  if (job.n == 0) return;
  int idx[kMaxCascadeSections];
  bool odd = false;
  const int count = cascadeIndices(job, idx, odd);
  BufferIo<V> buffer{job.buf};
  const int groups = (count + Widest - 1) / Widest;
  for (int from = 0, i = 0, g = 0; from < count; from += g, ++i) {
    if constexpr (Widest == kGroup) {
      g = count - from < kGroup ? count - from : kGroup;
    } else {
      g = count / groups + (i < count % groups ? 1 : 0);
    }
    const bool first = from == 0, last = from + g == count;
    const bool firstOrder = odd && last;
    if (first && last) {
      groupOf<V, Widest>(job, idx + from, g, firstOrder, source, sink);
    } else if (first) {
      groupOf<V, Widest>(job, idx + from, g, firstOrder, source, buffer);
    } else if (last) {
      groupOf<V, Widest>(job, idx + from, g, firstOrder, buffer, sink);
    } else {
      groupOf<V, Widest>(job, idx + from, g, firstOrder, buffer, buffer);
    }
  }
}

// The whole cascade of up to kDeepGroup sections as one group, one
// wavefront through every section: sample t enters the first section while
// the last one finishes sample t - (sections - 1), so a caller may feed the
// cascade's output back to its own input (through the source and the sink)
// as soon as `sections` samples later. Beyond kGroup sections some
// histories live on the stack; a longer cascade runs group after group as
// run does.
template <class V, class Source, class Sink>
void runAsOneGroup(const TileJob& job, Source& source, Sink& sink) {
  if (job.n == 0) return;
  int idx[kMaxCascadeSections];
  bool odd = false;
  const int count = cascadeIndices(job, idx, odd);
  switch (count) {
    case 5:
      groupOf<V, 5>(job, idx, odd, source, sink);
      break;
    case 6:
      groupOf<V, 6>(job, idx, odd, source, sink);
      break;
    case 7:
      groupOf<V, 7>(job, idx, odd, source, sink);
      break;
    case 8:
      groupOf<V, 8>(job, idx, odd, source, sink);
      break;
    default:
      run<V>(job, source, sink);
      break;
  }
  static_assert(kDeepGroup == 8);
}

// The whole cascade over the tile buffer.
template <class V>
void run(const TileJob& job) {
  BufferIo<V> buffer{job.buf};
  run<V>(job, buffer, buffer);
}

}  // namespace kestrel::dsp::tile
