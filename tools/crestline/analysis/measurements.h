// The measurements of `crestline analyze`, on any mono-in, mono-out process
// (the plug-in through its process call, or the plain hard clip that serves
// as the baseline): the spectrum of a sine driven into the clipper with its
// harmonics told from its aliases, the transfer curve, and the impulse,
// frequency and phase response with the latency.
#pragma once

#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "spectrum.h"

namespace kestrel::tools::analysis {

// Turns a mono signal into the processed signal of the same length. A new
// call starts from a silent state.
using Process = std::function<std::vector<float>(const std::vector<float>&)>;

// The clamp to -1..1 at the host rate, with no oversampling.
std::vector<float> HardClip(const std::vector<float>& in);

// One spectral component of a tone measurement.
struct Component {
  int order = 0;  // multiple of the fundamental it comes from
  double hz = 0;  // where it lands (an alias: folded into 0..Nyquist)
  long bin = 0;
  double dbc = 0;  // its power relative to the fundamental's
};

struct ToneResult {
  double requestedHz = 0;
  double hz = 0;  // the bin-centred frequency measured (an odd bin, see MeasureTone)
  double amplitude = 0;
  double fundamentalDbfs = 0;        // power of the fundamental, dB re a full-scale sine
  std::vector<Component> harmonics;  // multiples below Nyquist, in order
  std::vector<Component> aliases;    // multiples above Nyquist, strongest first
  bool hasAlias = false;
  Component strongestAlias;
  double totalAliasDbc = 0;  // all alias power relative to the fundamental
  double noiseFloorDbc = 0;  // a component-sized share of the median bin power
  PowerSpectrum spectrum;
};

// Drives `process` with a sine of `amplitude` near `hz`, lets it settle for
// `settle` samples and analyses the next analyzer.size() samples. The
// frequency is moved to the nearest odd bin so the block holds whole periods
// and no alias can land on a harmonic: every multiple k of the fundamental
// lands on bin k * b folded into 0..size/2, and those of k above Nyquist are
// the aliases. Aliases whose window lobe overlaps the fundamental's or a
// harmonic's are counted in the total but cannot be named as the strongest.
ToneResult MeasureTone(const Process& process, SpectrumAnalyzer& analyzer, double rate, double hz,
                       double amplitude, size_t settle);

struct TransferCurve {
  std::vector<double> input, output;  // the measured ramp, thinned for plotting
};

// Output against input for a ramp from -2 to +2 over `samples` samples,
// after a lead-in from 0 to -2. The output is read `latency` samples late.
TransferCurve MeasureTransfer(const Process& process, size_t samples, long latency);

struct Response {
  std::vector<float> impulse;                  // the response to the impulse
  std::vector<std::complex<double>> transfer;  // H[k], k = 0 .. size/2
  double binHz = 0;
  long peakDelay = 0;  // samples from the impulse to the response's largest magnitude
};

// The response to a single sample of `height` (-40 dBFS is 0.01).
Response MeasureResponse(const Process& process, double rate, double height, size_t size);

}  // namespace kestrel::tools::analysis
