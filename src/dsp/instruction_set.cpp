/*
 * Settles once, while static objects are built, how wide the kernels may go: the lesser of what
 * the processor reports and what the environment allows. The enumerators stand in order of width,
 * so std::min acts as the cap, and each KernelChoice is answered from that one stored constant.
 */
#include "dsp/instruction_set.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kestrel::dsp {

namespace {

InstructionSet processorSet() {
  // Fills the data the feature tests below read; this runs from a static initialiser, so it does
  // not count on that having happened.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx2")) {
    return InstructionSet::Avx512;
  }
  if (__builtin_cpu_supports("avx2")) return InstructionSet::Avx2;
  if (__builtin_cpu_supports("avx")) return InstructionSet::Avx;
  return InstructionSet::Sse2;
}

// The cap from KESTREL_MAX_ISA; no cap when it is unset or names no set.
InstructionSet cap() {
  const char* v = std::getenv("KESTREL_MAX_ISA");
  if (v == nullptr) return InstructionSet::Avx512;
  // "avx512" is not in the list because falling through gives the same answer. The match is exact,
  // so "AVX2" sets no cap.
  for (InstructionSet s : {InstructionSet::Sse2, InstructionSet::Avx, InstructionSet::Avx2}) {
    if (std::strcmp(v, InstructionSetName(s)) == 0) return s;
  }
  return InstructionSet::Avx512;
}

// Decided when the library loads: no caller reads the environment later.
const InstructionSet kWidest = std::min(processorSet(), cap());

}  // namespace

InstructionSet WidestInstructionSet() {
  return kWidest;
}

InstructionSet InstructionSetFor(KernelChoice choice) {
  switch (choice) {
    case KernelChoice::Baseline:
      return InstructionSet::Sse2;
    case KernelChoice::Avx2:
      // With kWidest at Avx this gives Avx, not Avx2.
      return std::min(kWidest, InstructionSet::Avx2);
    case KernelChoice::Best:
      break;
  }
  return kWidest;
}

const char* InstructionSetName(InstructionSet set) {
  switch (set) {
    case InstructionSet::Sse2:
      return "sse2";
    case InstructionSet::Avx:
      return "avx";
    case InstructionSet::Avx2:
      return "avx2";
    case InstructionSet::Avx512:
      return "avx512";
  }
  return "sse2";
}

}  // namespace kestrel::dsp
