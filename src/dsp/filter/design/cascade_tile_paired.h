// The tile schedule of the section cascade (cascade_tile.h) with two
// sections in each register of eight double lanes: a group of G sections
// (cascade order j = 0..G-1) runs as a wavefront, section j on sample t - j
// at step t, in P = ceil(G / 2) registers. Register r holds section r in its
// low four lanes and section P + r in its high four (the high lanes of the
// last register are idle when G is odd), each as Lanes4 holds one section:
// filter a's two channels, then filter b's. So register r's input at step t
// is register r - 1's output at step t - 1, whole, and only register 0 takes
// a shuffle: the source's sample in its low half, section P - 1's previous
// output in its high half. Every lane still computes exactly the per-sample
// recursion of its section, with the operations and operand order of
// StereoSection::Process and ProcessFirstOrder (the first-order section's
// lanes leave out the d1 term by a mask, which keeps the bits of x·b1 - a1·y).
//
// W is the eight-lane type (tile_lanes_avx512.h: coefficient, zero, join,
// low, high, history, pairOf, mul, add, sub, their InOrder forms, addWhere,
// select, masks); its
// Half type is what the source gives and the sink takes, and what the tile
// buffer holds between groups (load, store, zero). Include only from files
// compiled for W's instruction set, each with lane types of its own.
#pragma once

#include <cstddef>
#include <utility>

#include "dsp/filter/design/cascade_tile.h"
#include "dsp/filter/design/stereo_cascade.h"

namespace kestrel::dsp::tile {

// Calls f(std::integral_constant<int, i>) for i = 0 .. N - 1.
template <int N, class F>
[[gnu::always_inline]] inline void eachOf(F&& f) {
  [&]<int... I>(std::integer_sequence<int, I...>) __attribute__((always_inline)) {
    (f(std::integral_constant<int, I>{}), ...);
  }
  (std::make_integer_sequence<int, N>{});
}

template <class W, int G, bool LastFirstOrder>
struct PairedLayout {
  static constexpr int P = (G + 1) / 2;
  // Section j's register and whether it sits in the high lanes.
  static constexpr int reg(int j) { return j < P ? j : j - P; }
  static constexpr bool high(int j) { return j >= P; }
  // The lanes of register r whose section is of second order (d1 term).
  static constexpr typename W::Mask secondOrder(int r) {
    if (!LastFirstOrder || reg(G - 1) != r) return W::kAll;
    return high(G - 1) ? W::kLow : W::kHigh;
  }
  // The lanes of register r that hold a section.
  static constexpr typename W::Mask used(int r) { return P + r < G ? W::kAll : W::kLow; }
};

// The fewest registers whose steady-state step runs in the written order.
inline constexpr int kOrderedFromRegisters = 4;

// One group of G sections with indices idx[0..G-1] in cascade order; the
// last one is the first-order section when LastFirstOrder. Always inlined:
// pairedGroup is its own function.
template <class W, int G, bool LastFirstOrder, class Source, class Sink>
[[gnu::always_inline]] inline void pairedGroupInline(const TileJob& job, const int* idx,
                                                     Source& sourceIn, Sink& sinkIn) {
  using L = PairedLayout<W, G, LastFirstOrder>;
  using Half = typename W::Half;
  using Mask = typename W::Mask;
  constexpr int P = L::P;
  // Local copies, which no store through the tile's pointers can reach.
  Source source = sourceIn;
  Sink sink = sinkIn;
  // Each coefficient of a register in its two sections' four lanes (zeros in
  // idle lanes), read as memory operands inside the loop.
  alignas(64) double k[P][5][8];
  for (int j = 0; j < G; ++j) {
    const StereoSection& c = job.design[idx[j]];
    const int half = L::high(j) ? 4 : 0;
    W::spread(&k[L::reg(j)][0][half], c.b0);
    W::spread(&k[L::reg(j)][1][half], c.b1);
    W::spread(&k[L::reg(j)][2][half], c.b2);
    W::spread(&k[L::reg(j)][3][half], c.a1);
    W::spread(&k[L::reg(j)][4][half], c.a2);
  }
  if constexpr (G % 2 != 0) {
    for (int i = 0; i < 5; ++i) W::spread(&k[P - 1][i][4], _mm_setzero_pd());
  }
  // Every index into d0, d1 and p below is a constant, so that the arrays
  // live in registers.
  const __m128d idle = _mm_setzero_pd();
  W d0[P], d1[P], p[P];
  eachOf<P>([&](auto rc) __attribute__((always_inline)) {
    constexpr int r = decltype(rc)::value;
    const StereoSection& la = job.a[idx[r]];
    const StereoSection& lb = job.b[idx[r]];
    if constexpr (P + r < G) {
      const StereoSection& ha = job.a[idx[P + r]];
      const StereoSection& hb = job.b[idx[P + r]];
      d0[r] = W::history(la.d0, lb.d0, ha.d0, hb.d0);
      d1[r] = W::history(la.d1, lb.d1, ha.d1, hb.d1);
    } else {
      d0[r] = W::history(la.d0, lb.d0, idle, idle);
      d1[r] = W::history(la.d1, lb.d1, idle, idle);
    }
    p[r] = W::zero();
  });
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(job.n);

  // Register r's section step on input x; histories change in the lanes of
  // keep only (a constant all-ones in the steady state).
  const auto sectionStep = [&](auto rc, W x, Mask keep) __attribute__((always_inline)) {
    constexpr int r = decltype(rc)::value;
    const W y = W::add(W::mul(W::coefficient(k[r][0]), x), d0[r]);
    const W t = W::sub(W::mul(W::coefficient(k[r][1]), x), W::mul(W::coefficient(k[r][3]), y));
    constexpr Mask so = L::secondOrder(r);
    const W nd0 = so == W::kAll ? W::add(t, d1[r]) : W::addWhere(so, t, d1[r]);
    const W nd1 = W::sub(W::mul(W::coefficient(k[r][2]), x), W::mul(W::coefficient(k[r][4]), y));
    if (keep == W::kAll) {
      d0[r] = nd0;
      d1[r] = nd1;
    } else {
      d0[r] = W::select(keep, d0[r], nd0);
      d1[r] = W::select(keep, d1[r], nd1);
    }
    return y;
  };
  const auto output = [&]() __attribute__((always_inline)) {
    constexpr int last = G - 1;
    if constexpr (L::high(last)) {
      return W::high(p[L::reg(last)]);
    } else {
      return W::low(p[L::reg(last)]);
    }
  };
  // Step t; Full: every section has its sample (G - 1 <= t < n).
  const auto step = [&]<bool Full>(std::ptrdiff_t t) __attribute__((always_inline)) {
    const Half carry = W::low(p[P - 1]);
    const auto keepOf = [&](int r) __attribute__((always_inline)) {
      if (Full) return W::kAll;
      const bool lo = t - r >= 0 && t - r < n;
      const bool hi = P + r < G && t - P - r >= 0 && t - P - r < n;
      return static_cast<Mask>((lo ? W::kLow : 0) | (hi ? W::kHigh : 0));
    };
    [&]<int... I>(std::integer_sequence<int, I...>) __attribute__((always_inline)) {
      ((p[P - 1 - I] =
            sectionStep(std::integral_constant<int, P - 1 - I>{}, p[P - 2 - I], keepOf(P - 1 - I))),
       ...);
    }
    (std::make_integer_sequence<int, P - 1>{});
    Half in = Half::zero();
    if (Full || t < n) in = source.load(t);
    p[0] = sectionStep(std::integral_constant<int, 0>{}, W::join(in, carry), keepOf(0));
    const std::ptrdiff_t s = t - (G - 1);
    if (Full || (s >= 0 && s < n)) sink.store(s, output());
  };
  // The steady state's step of four registers and more, its operations in
  // phases across the registers: each recursion's y and a1·y first, then its
  // new d0, and only then the products it waits on least (b2·x, a2·y) for
  // d1. The recursions leave the multipliers little slack, and the processor
  // issues the oldest ready multiply first, so the order written is the
  // order of the critical path (3-5 % faster than the compiler's order at
  // four registers and more; at two registers, where a step's few
  // multiplies keep the ports half idle, the compiler's order is faster).
  const auto fullStep = [&](std::ptrdiff_t t) __attribute__((always_inline)) {
    W x[P], y[P], m[P];
    x[0] = W::join(source.load(t), W::low(p[P - 1]));
    eachOf<P - 1>([&](auto rc) __attribute__((always_inline)) {
      x[decltype(rc)::value + 1] = p[decltype(rc)::value];
    });
    eachOf<P>([&](auto rc) __attribute__((always_inline)) {
      constexpr int r = P - 1 - decltype(rc)::value;
      y[r] = W::addInOrder(W::mulInOrder(k[r][0], x[r]), d0[r]);
    });
    eachOf<P>([&](auto rc) __attribute__((always_inline)) {
      constexpr int r = P - 1 - decltype(rc)::value;
      m[r] = W::mulInOrder(k[r][3], y[r]);
    });
    eachOf<P>([&](auto rc) __attribute__((always_inline)) {
      constexpr int r = P - 1 - decltype(rc)::value;
      constexpr Mask so = L::secondOrder(r);
      const W t1 = W::subInOrder(W::mulInOrder(k[r][1], x[r]), m[r]);
      d0[r] = so == W::kAll ? W::addInOrder(t1, d1[r]) : W::addWhere(so, t1, d1[r]);
    });
    eachOf<P>([&](auto rc) __attribute__((always_inline)) {
      constexpr int r = P - 1 - decltype(rc)::value;
      d1[r] = W::subInOrder(W::mulInOrder(k[r][2], x[r]), W::mulInOrder(k[r][4], y[r]));
      p[r] = y[r];
    });
    sink.store(t - (G - 1), output());
  };
  // The wavefront's ends (steps 0 .. G-2 and n .. n+G-2) in one loop, the
  // steady state between them: one copy of the partial step in the code.
  std::ptrdiff_t t = 0;
  for (int end = 0; end < 2; ++end) {
    for (; t < (end == 0 ? G - 1 : n + G - 1) && t < n + G - 1; ++t) {
      step.template operator()<false>(t);
    }
    if (end == 0) {
      if constexpr (P >= kOrderedFromRegisters) {
        for (; t < n; ++t) fullStep(t);
      } else {
        for (; t < n; ++t) step.template operator()<true>(t);
      }
    }
  }

  eachOf<G>([&](auto jc) __attribute__((always_inline)) {
    constexpr int j = decltype(jc)::value;
    constexpr int r = L::reg(j);
    constexpr int lanes = L::high(j) ? 2 : 0;
    StereoSection& a = job.a[idx[j]];
    StereoSection& b = job.b[idx[j]];
    a.d0 = W::template pairOf<lanes>(d0[r]);
    b.d0 = W::template pairOf<lanes + 1>(d0[r]);
    if constexpr (!(LastFirstOrder && j == G - 1)) {
      a.d1 = W::template pairOf<lanes>(d1[r]);
      b.d1 = W::template pairOf<lanes + 1>(d1[r]);
    }
  });
  sourceIn = source;
  sinkIn = sink;
}

template <class W, int G, bool LastFirstOrder, class Source, class Sink>
void pairedGroup(const TileJob& job, const int* idx, Source& source, Sink& sink) {
  pairedGroupInline<W, G, LastFirstOrder>(job, idx, source, sink);
}

// pairedGroup for a group size g of Narrowest..Widest known at run time;
// the first-order section may end it only when MayEndFirstOrder.
template <class W, int Narrowest, int Widest, bool MayEndFirstOrder, class Source, class Sink>
void pairedGroupOf(const TileJob& job, const int* idx, int g, bool lastFirstOrder, Source& source,
                   Sink& sink) {
  [&]<int... I>(std::integer_sequence<int, I...>) {
    constexpr int N = Narrowest;
    if constexpr (MayEndFirstOrder) {
      (void)((g == I + N && (lastFirstOrder ? pairedGroup<W, I + N, true>(job, idx, source, sink)
                                            : pairedGroup<W, I + N, false>(job, idx, source, sink),
                             true)) ||
             ...);
    } else {
      (void)lastFirstOrder;
      (void)((g == I + N && (pairedGroup<W, I + N, false>(job, idx, source, sink), true)) || ...);
    }
  }
  (std::make_integer_sequence<int, Widest - Narrowest + 1>{});
}

// The whole cascade over the tile. A cascade of up to kDeepGroup sections is
// one group, one wavefront through every section (so a caller may feed the
// output back to its input `sections` samples later, as tile::runAsOneGroup
// allows). A longer one runs in groups of at most Widest sections, at least
// two, as few as that takes, of as even a number of registers as they can be
// and each group's sections filling its registers (32 sections in groups of
// twelve: 12, 10 and 10, not 11, 11 and 10 with two registers half idle),
// every group of at least Narrowest sections: the first group reads from
// source, the last writes to sink, the others pass their samples through the
// tile buffer. The cascade has at least Narrowest sections (a shorter one is
// the caller's to run).
//
// Always inlined, so that the one-group runs inlined here work on the
// caller's own source and sink: a source or sink copied back through a
// reference after the run made the compiler pack the frame counters into
// vector registers, at three moves to and from them per sample.
template <class W, int Narrowest, int Widest, class Source, class Sink>
[[gnu::always_inline]] inline void runPaired(const TileJob& job, Source& source, Sink& sink) {
  static_assert(Widest % 2 == 0 && Widest <= 2 * kDeepGroup && Narrowest <= 4 &&
                2 * Narrowest <= kDeepGroup + 1);
  using Half = typename W::Half;
  if (job.n == 0) return;
  int idx[kMaxCascadeSections];
  bool odd = false;
  const int count = cascadeIndices(job, idx, odd);
  if (count < Narrowest) return;
  if (count <= kDeepGroup) {
    // The usual one-group cascades (four and eight sections) inline, in the
    // caller's function with its source and sink: 3-5 % faster than a call
    // per run.
    if (!odd && count == 4) {
      pairedGroupInline<W, 4, false>(job, idx, source, sink);
    } else if (!odd && count == 8) {
      pairedGroupInline<W, 8, false>(job, idx, source, sink);
    } else {
      pairedGroupOf<W, Narrowest, kDeepGroup, true>(job, idx, count, odd, source, sink);
    }
    return;
  }
  BufferIo<Half> buffer{job.buf};
  const int groups = count <= Widest ? 2 : (count + Widest - 1) / Widest;
  const int registers = (count + 1) / 2;
  for (int from = 0, i = 0, g = 0; from < count; from += g, ++i) {
    const bool last = i == groups - 1;
    if (last) {
      g = count - from;
    } else {
      // The registers' share, less where the groups after it would be
      // shorter than Narrowest (nine sections: five and four).
      const int share = 2 * (registers / groups + (i < registers % groups ? 1 : 0));
      const int room = count - from - Narrowest * (groups - 1 - i);
      g = share < room ? share : room;
    }
    if (from == 0) {
      pairedGroupOf<W, Narrowest, Widest, false>(job, idx + from, g, false, source, buffer);
    } else if (last) {
      pairedGroupOf<W, Narrowest, Widest, true>(job, idx + from, g, odd, buffer, sink);
    } else {
      pairedGroupOf<W, Narrowest, Widest, false>(job, idx + from, g, false, buffer, buffer);
    }
  }
}

}  // namespace kestrel::dsp::tile
