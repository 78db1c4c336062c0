#include "dsp/filter/design/stereo_cascade.h"

namespace kestrel::dsp {

namespace {

void pairSse2(CascadePair& p) {
  const int pairs = p.order / 2;
  for (int i = pairs - 1; i >= 0; --i) {
    p.xa = p.a[i].Process(p.xa);
    p.xb = p.b[i].Process(p.xb);
  }
  if (p.order % 2 != 0) {
    p.xa = p.a[pairs].ProcessFirstOrder(p.xa);
    p.xb = p.b[pairs].ProcessFirstOrder(p.xb);
  }
}

void quadSse2(CascadePair& p, CascadePair& q) {
  const int pp = p.order / 2, qp = q.order / 2;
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

bool processorHasAvx() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx");
}

}  // namespace

const CascadeKernels& Sse2CascadeKernels() {
  static const CascadeKernels kernels{"sse2", pairSse2, quadSse2};
  return kernels;
}

const CascadeKernels& SelectCascadeKernels(KernelChoice choice) {
  static const bool avx = processorHasAvx();
  if (choice == KernelChoice::Best && avx) return AvxCascadeKernels();
  return Sse2CascadeKernels();
}

}  // namespace kestrel::dsp
