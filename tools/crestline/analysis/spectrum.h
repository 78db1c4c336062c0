// Spectra for the measurements: FFTW real transforms of Blackman-Harris
// windowed signals, and the complex response of an impulse response.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace kestrel::tools::analysis {

// The one-sided power spectrum of a windowed block: power[k] is the mean
// square that bin k contributes (a sine of amplitude A whose frequency sits on
// a bin spreads A^2 / 2 over the window's main lobe of 2 * kLobeBins + 1 bins).
// level[k] is the bin's amplitude in dB relative to a full-scale sine, so the
// peak bin of a full-scale bin-centred sine reads 0 dB.
struct PowerSpectrum {
  double binHz = 0;
  std::vector<double> power;
  std::vector<double> levelDb;

  // Mean square of bins [centre - kLobeBins, centre + kLobeBins] (clipped to
  // the spectrum): a component's power.
  double LobePower(long centre) const;
};

// Half-width of the 4-term Blackman-Harris window's main lobe, in bins.
inline constexpr long kLobeBins = 4;

// Reusable FFTW plan and window for blocks of `size` samples (a power of two).
// Not thread-safe: one thread uses an analyser at a time.
class SpectrumAnalyzer {
 public:
  explicit SpectrumAnalyzer(size_t size);
  ~SpectrumAnalyzer();
  SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
  SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

  size_t size() const { return size_; }
  // The spectrum of the first size() samples of `block` at `sampleRate`.
  PowerSpectrum Analyze(const float* block, double sampleRate);

 private:
  size_t size_;
  std::vector<double> window_;
  double windowSquares_ = 0;
  double windowSum_ = 0;
  double* in_;
  std::complex<double>* out_;
  void* plan_;
};

// The complex frequency response H[k], k = 0 .. size/2, of an impulse response
// (zero-padded or cut to `size` samples), divided by the impulse's height.
std::vector<std::complex<double>> ResponseOf(const std::vector<float>& impulseResponse,
                                             double impulseHeight, size_t size);

}  // namespace kestrel::tools::analysis
