// The audio-cookbook (RBJ) second-order low-pass.
#pragma once

#include "dsp/filter/biquad/coefficients.h"

namespace kestrel::dsp {

// The low-pass section for cutoff frequency, quality q and sample rate. An
// invalid passband (sample rate or frequency not positive and finite, or a
// frequency at or above half the sample rate) gives the identity section;
// a q that is not positive or is infinite is replaced by 0.7071067811865476.
Coefficients LowpassRBJ(double frequency, double q, double sampleRate);

}  // namespace kestrel::dsp
