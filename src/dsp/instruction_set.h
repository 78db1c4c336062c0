// The instruction sets the DSP and engine kernels are built for, and the one
// place that decides which of them a caller runs: the processor's features,
// capped by the environment variable KESTREL_MAX_ISA ("sse2", "avx", "avx2"
// or "avx512"), which is read once when the library loads, so that the
// narrower kernels can be measured on a machine that has the wider ones.
// Every kernel gives the same bits; only the speed differs.
#pragma once

namespace kestrel::dsp {

// In increasing width. Avx512 means AVX-512 F, DQ and VL (with AVX2).
enum class InstructionSet { Sse2, Avx, Avx2, Avx512 };

// What a caller asks for.
enum class KernelChoice {
  Best,      // the widest set the processor supports (within the cap)
  Baseline,  // SSE2 only
  Avx2,      // the widest set up to AVX2: the AVX-512 kernels left out
};

// The widest set the processor runs, within the cap.
InstructionSet WidestInstructionSet();

// The set for a choice: never wider than WidestInstructionSet().
InstructionSet InstructionSetFor(KernelChoice choice);

// "sse2", "avx", "avx2", "avx512".
const char* InstructionSetName(InstructionSet set);

}  // namespace kestrel::dsp
