/*
 * Runs the section cascades on SSE2, each register holding one filter's two channels, and chooses
 * between these kernels and the AVX ones. A sample enters at the highest second-order section,
 * passes down to section 0 and then, for odd orders, through the first-order section stored just
 * past them. The sections carry history between calls, so samples must come in order.
 */
#include "dsp/filter/design/stereo_cascade.h"

#include "dsp/filter/design/cascade_tile.h"

namespace kestrel::dsp {

namespace {

void pairSse2(CascadePair& p) {
  const int pairs = p.order / 2;
  for (int i = pairs - 1; i >= 0; --i) {
    p.xa = p.a[i].Process(p.xa);
    p.xb = p.b[i].Process(p.xb);
  }
  // Order 5 gives pairs = 2: sections 1 and 0 run, then the first-order one at index 2.
  if (p.order % 2 != 0) {
    p.xa = p.a[pairs].ProcessFirstOrder(p.xa);
    p.xb = p.b[pairs].ProcessFirstOrder(p.xb);
  }
}

void quadSse2(CascadePair& p, CascadePair& q) {
  const int pp = p.order / 2, qp = q.order / 2;
  // Orders 8 and 4 give i = 3 and k = 1: p runs sections 3 and 2 alone, then i equals k and
  // indexes both cascades.
  int i = pp - 1, k = qp - 1;
  // The longer cascade's extra top sections first, then both in lockstep.
  for (; i > k; --i) {
    p.xa = p.a[i].Process(p.xa);
    p.xb = p.b[i].Process(p.xb);
  }
  for (; k > i; --k) {
    q.xa = q.a[k].Process(q.xa);
    q.xb = q.b[k].Process(q.xb);
  }
  for (; i >= 0; --i) {
    p.xa = p.a[i].Process(p.xa);
    p.xb = p.b[i].Process(p.xb);
    q.xa = q.a[i].Process(q.xa);
    q.xb = q.b[i].Process(q.xb);
  }
  if (p.order % 2 != 0) {
    p.xa = p.a[pp].ProcessFirstOrder(p.xa);
    p.xb = p.b[pp].ProcessFirstOrder(p.xb);
  }
  if (q.order % 2 != 0) {
    q.xa = q.a[qp].ProcessFirstOrder(q.xa);
    q.xb = q.b[qp].ProcessFirstOrder(q.xb);
  }
}

// Four lanes as two SSE2 registers: filter a's channels, filter b's.
struct Lanes2x2 {
  __m128d lo, hi;
  // The aligned load needs c on a 16-byte boundary; samples, loaded unaligned, do not.
  static Lanes2x2 coefficient(const double* c) {
    const __m128d v = _mm_load_pd(c);
    return {v, v};
  }
  static Lanes2x2 history(const __m128d& a, const __m128d& b) { return {a, b}; }
  static void storeHistory(__m128d& a, __m128d& b, Lanes2x2 v) {
    a = v.lo;
    b = v.hi;
  }
  static Lanes2x2 zero() { return {_mm_setzero_pd(), _mm_setzero_pd()}; }
  static Lanes2x2 load(const double* p) { return {_mm_loadu_pd(p), _mm_loadu_pd(p + 2)}; }
  static void store(double* p, Lanes2x2 v) {
    _mm_storeu_pd(p, v.lo);
    _mm_storeu_pd(p + 2, v.hi);
  }
  static Lanes2x2 mul(Lanes2x2 x, Lanes2x2 y) {
    return {_mm_mul_pd(x.lo, y.lo), _mm_mul_pd(x.hi, y.hi)};
  }
  static Lanes2x2 add(Lanes2x2 x, Lanes2x2 y) {
    return {_mm_add_pd(x.lo, y.lo), _mm_add_pd(x.hi, y.hi)};
  }
  static Lanes2x2 sub(Lanes2x2 x, Lanes2x2 y) {
    return {_mm_sub_pd(x.lo, y.lo), _mm_sub_pd(x.hi, y.hi)};
  }
};

void tileSse2(const TileJob& job) {
  tile::run<Lanes2x2>(job);
}

}  // namespace

// The table is built on the first call and lasts until the program ends, so callers may keep the
// reference.
const CascadeKernels& Sse2CascadeKernels() {
  static const CascadeKernels kernels{"sse2", pairSse2, quadSse2, tileSse2};
  return kernels;
}

const CascadeKernels& SelectCascadeKernels(KernelChoice choice) {
  if (InstructionSetFor(choice) >= InstructionSet::Avx) return AvxCascadeKernels();
  return Sse2CascadeKernels();
}

}  // namespace kestrel::dsp
