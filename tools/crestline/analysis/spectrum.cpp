/*
 * Turns blocks of samples into one-sided spectra with FFTW. An analyser builds its window, buffers
 * and plan once; every Analyze call then refills the same input buffer, executes the plan and
 * scales the bins twice, as power and as level. ResponseOf makes a plan of its own for a single
 * unwindowed transform. Plans are created and destroyed under one shared lock, while the
 * transforms run outside it.
 */
#include "spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>

namespace kestrel::tools::analysis {
namespace {

// FFTW's planner is not thread-safe; the tool plans from one thread, but a
// lock keeps that true whoever calls.
std::mutex& planMu() {
  static std::mutex mu;
  return mu;
}

}  // namespace

double PowerSpectrum::LobePower(long centre) const {
  const long n = static_cast<long>(power.size());
  double sum = 0;
  // Clipping at both ends lets a centre near an edge work: centre 2 sums bins 0 to 6.
  for (long k = std::max(0L, centre - kLobeBins); k <= std::min(n - 1, centre + kLobeBins); ++k) {
    sum += power[static_cast<size_t>(k)];
  }
  return sum;
}

SpectrumAnalyzer::SpectrumAnalyzer(size_t size) : size_(size) {
  // A power of two has a single bit set, so 65536 & 65535 is 0, while 48 & 47 is 32 and throws.
  if (size < 16 || (size & (size - 1)) != 0) throw std::invalid_argument("FFT size");
  // 4-term Blackman-Harris (92 dB side lobes), periodic form.
  window_.resize(size);
  const double a0 = 0.35875, a1 = 0.48829, a2 = 0.14128, a3 = 0.01168;
  for (size_t i = 0; i < size; ++i) {
    const double t = 2 * M_PI * double(i) / double(size);
    window_[i] = a0 - a1 * std::cos(t) + a2 * std::cos(2 * t) - a3 * std::cos(3 * t);
    windowSquares_ += window_[i] * window_[i];
    windowSum_ += window_[i];
  }
  // The plan stores these two addresses, so the buffers must outlive it; the destructor frees them
  // after the plan.
  in_ = fftw_alloc_real(size);
  out_ = reinterpret_cast<std::complex<double>*>(fftw_alloc_complex(size / 2 + 1));
  std::lock_guard<std::mutex> lock(planMu());
  plan_ = fftw_plan_dft_r2c_1d(static_cast<int>(size), in_, reinterpret_cast<fftw_complex*>(out_),
                               FFTW_ESTIMATE);
}

SpectrumAnalyzer::~SpectrumAnalyzer() {
  {
    std::lock_guard<std::mutex> lock(planMu());
    fftw_destroy_plan(static_cast<fftw_plan>(plan_));
  }
  fftw_free(in_);
  fftw_free(out_);
}

PowerSpectrum SpectrumAnalyzer::Analyze(const float* block, double sampleRate) {
  for (size_t i = 0; i < size_; ++i) in_[i] = double(block[i]) * window_[i];
  fftw_execute(static_cast<fftw_plan>(plan_));
  PowerSpectrum s;
  s.binHz = sampleRate / double(size_);
  const size_t bins = size_ / 2 + 1;
  s.power.resize(bins);
  s.levelDb.resize(bins);
  // Parseval over the windowed block: the one-sided bins (DC and Nyquist
  // once, the others twice) sum to the mean square of the signal.
  const double powerScale = 1.0 / (double(size_) * windowSquares_);
  // A bin-centred sine of amplitude A gives a magnitude of A * windowSum_ / 2, which this factor
  // turns back into A.
  const double amplitudeScale = 2.0 / windowSum_;
  for (size_t k = 0; k < bins; ++k) {
    const double m2 = std::norm(out_[k]);
    s.power[k] = (k == 0 || k == bins - 1 ? 1.0 : 2.0) * m2 * powerScale;
    const double amplitude = std::sqrt(m2) * amplitudeScale;
    // The floor keeps log10 from zero: a silent bin reads -300 dB.
    s.levelDb[k] = 20 * std::log10(std::max(amplitude, 1e-15));
  }
  return s;
}

std::vector<std::complex<double>> ResponseOf(const std::vector<float>& ir, double height,
                                             size_t size) {
  double* in = fftw_alloc_real(size);
  auto* out = reinterpret_cast<std::complex<double>*>(fftw_alloc_complex(size / 2 + 1));
  fftw_plan plan;
  {
    std::lock_guard<std::mutex> lock(planMu());
    plan = fftw_plan_dft_r2c_1d(static_cast<int>(size), in, reinterpret_cast<fftw_complex*>(out),
                                FFTW_ESTIMATE);
  }
  // Dividing by the height makes a unit gain read 1 whatever impulse was sent.
  for (size_t i = 0; i < size; ++i) in[i] = i < ir.size() ? double(ir[i]) / height : 0.0;
  fftw_execute(plan);
  std::vector<std::complex<double>> h(out, out + size / 2 + 1);
  {
    std::lock_guard<std::mutex> lock(planMu());
    fftw_destroy_plan(plan);
  }
  fftw_free(in);
  fftw_free(out);
  return h;
}

}  // namespace kestrel::tools::analysis
