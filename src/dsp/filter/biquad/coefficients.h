// Plain records of a second-order section: its coefficients (a0 normalised
// to 1) and its transposed-direct-form-II history. They carry no member
// functions so that the instruction-set specific kernels can include them
// without emitting shared inline code.
#pragma once

namespace kestrel::dsp {

struct Coefficients {
  double B0 = 0;
  double B1 = 0;
  double B2 = 0;
  double A1 = 0;
  double A2 = 0;
};

struct History {
  double d0 = 0;
  double d1 = 0;
};

}  // namespace kestrel::dsp
