/*
 * Measures a mono process by feeding it synthetic signals and reading the returned samples.
 * MeasureTone separates the harmonics of a sine from its aliases by bin number alone,
 * MeasureTransfer pairs a slow ramp with its delayed output, and MeasureResponse sends one
 * impulse. Each makes a single call to the process and relies on getting back as many samples as
 * it sent. Lead-in samples are placed ahead of the tone and the ramp, and are left out of the
 * results.
 */
#include "measurements.h"

#include <algorithm>
#include <cmath>

namespace kestrel::tools::analysis {
namespace {

double toDb(double powerRatio) {
  // The floor turns zero power into -300 dB instead of minus infinity.
  return 10 * std::log10(std::max(powerRatio, 1e-30));
}

// Where multiple `order` of the fundamental at bin `b` lands in a spectrum of
// `size` samples, folded into 0 .. size/2.
long foldedBin(long order, long b, long size) {
  // With 1024 samples and b = 101, order 7 gives 707 and folds to 317, while order 11 gives 1111,
  // wraps to 87 and stays there.
  const long raw = (order * b) % size;
  return raw > size / 2 ? size - raw : raw;
}

}  // namespace

std::vector<float> HardClip(const std::vector<float>& in) {
  std::vector<float> out(in.size());
  for (size_t i = 0; i < in.size(); ++i) out[i] = std::clamp(in[i], -1.0f, 1.0f);
  return out;
}

ToneResult MeasureTone(const Process& process, SpectrumAnalyzer& analyzer, double rate, double hz,
                       double amplitude, size_t settle) {
  const long size = static_cast<long>(analyzer.size());
  long b = std::lround(hz * double(size) / rate);
  // An even bin moves to the odd neighbour on the side of the exact value. At 48000 Hz with 65536
  // samples, 1100 Hz is bin 1501.87, which rounds to 1502 and becomes 1501. An odd bin shares no
  // factor with a power-of-two size, so multiples up to size / 2 then fold to different bins.
  if (b % 2 == 0) b += (hz * double(size) / rate > double(b)) ? 1 : -1;
  b = std::clamp(b, 1L, size / 2 - 1 - kLobeBins);
  // The upper limit of the clamp may be even, so the bin is made odd again; stepping down stays
  // within the limit.
  if (b % 2 == 0) --b;

  ToneResult r;
  r.requestedHz = hz;
  r.hz = double(b) * rate / double(size);
  r.amplitude = amplitude;
  std::vector<float> in(settle + static_cast<size_t>(size));
  for (size_t i = 0; i < in.size(); ++i) {
    // The phase from the exact bin fraction keeps whole periods in the block.
    const double cycles = double((static_cast<long>(i) * b) % size) / double(size);
    in[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * cycles));
  }
  const std::vector<float> out = process(in);
  r.spectrum = analyzer.Analyze(out.data() + settle, rate);
  const PowerSpectrum& s = r.spectrum;

  const double fundamental = s.LobePower(b);
  // A sine of amplitude 1 has a mean square of 0.5, which makes it 0 dBFS.
  r.fundamentalDbfs = toDb(fundamental / 0.5);
  const long nyquist = size / 2;

  // Bins owned by the fundamental, the harmonics and DC.
  std::vector<char> owned(static_cast<size_t>(nyquist + 1), 0);
  auto own = [&](long centre) {
    for (long k = std::max(0L, centre - kLobeBins); k <= std::min(nyquist, centre + kLobeBins); ++k)
      owned[static_cast<size_t>(k)] = 1;
  };
  own(0);
  own(b);
  for (long k = 2; k * b <= nyquist; ++k) {
    const long bin = k * b;
    r.harmonics.push_back(
        {static_cast<int>(k), double(bin) * s.binHz, bin, toDb(s.LobePower(bin) / fundamental)});
    own(bin);
  }

  double total = 0, ownedPower = 0;
  for (long k = 0; k <= nyquist; ++k) {
    total += s.power[static_cast<size_t>(k)];
    if (owned[static_cast<size_t>(k)]) ownedPower += s.power[static_cast<size_t>(k)];
  }
  // Sums every bin that no lobe owns, so noise between the components counts as well. The lower
  // limit of zero absorbs rounding in the subtraction.
  r.totalAliasDbc = toDb(std::max(total - ownedPower, 0.0) / fundamental);

  // A component-sized share of the median bin outside the owned lobes.
  std::vector<double> free;
  for (long k = 0; k <= nyquist; ++k) {
    if (!owned[static_cast<size_t>(k)]) free.push_back(s.power[static_cast<size_t>(k)]);
  }
  double median = 0;
  if (!free.empty()) {
    // Only the middle element is needed, so a full sort is avoided. A few strong aliases barely
    // move a median, and the factor 2 * kLobeBins + 1 scales one bin to the width of a lobe so it
    // compares with the component levels.
    std::nth_element(free.begin(), free.begin() + free.size() / 2, free.end());
    median = free[free.size() / 2];
  }
  r.noiseFloorDbc = toDb(median * double(2 * kLobeBins + 1) / fundamental);

  // Multiples far enough up to reach the images of a 16 x 16 oversampled
  // clip; each folded bin is named once, by its lowest order.
  const long maxOrder = std::max(64L, 256L * size / b);
  std::vector<char> named(static_cast<size_t>(nyquist + 1), 0);
  for (long k = 2; k <= maxOrder; ++k) {
    if (k * b <= nyquist) continue;
    const long bin = foldedBin(k, b, size);
    if (named[static_cast<size_t>(bin)]) continue;
    named[static_cast<size_t>(bin)] = 1;
    // The whole lobe must be free of owned bins, or power from a harmonic or DC would be read as
    // an alias.
    bool clear = true;
    for (long d = -kLobeBins; d <= kLobeBins && clear; ++d) {
      const long at = bin + d;
      if (at >= 0 && at <= nyquist && owned[static_cast<size_t>(at)]) clear = false;
    }
    if (!clear) continue;
    r.aliases.push_back(
        {static_cast<int>(k), double(bin) * s.binHz, bin, toDb(s.LobePower(bin) / fundamental)});
  }
  std::sort(r.aliases.begin(), r.aliases.end(),
            [](const Component& a, const Component& c) { return a.dbc > c.dbc; });
  if (!r.aliases.empty()) {
    r.hasAlias = true;
    r.strongestAlias = r.aliases.front();
  }
  return r;
}

TransferCurve MeasureTransfer(const Process& process, size_t samples, long latency) {
  const size_t lead = samples / 4;
  std::vector<float> in(lead + samples + static_cast<size_t>(std::max(latency, 0L)));
  for (size_t i = 0; i < in.size(); ++i) {
    double x;
    if (i < lead) {
      // Moves gradually from silence to the ramp's start, so the process sees no jump to -2.
      x = -2.0 * double(i) / double(lead);
    } else if (i < lead + samples) {
      x = -2.0 + 4.0 * double(i - lead) / double(samples - 1);
    } else {
      // Holding the end value for the latency gives the last ramp samples time to come out.
      x = 2.0;
    }
    in[i] = static_cast<float>(x);
  }
  const std::vector<float> out = process(in);
  TransferCurve c;
  // Keeps every fifth of 10000 samples, so 2000 points; below 4000 samples all are kept.
  const size_t step = std::max<size_t>(1, samples / 2000);
  for (size_t i = 0; i < samples; i += step) {
    c.input.push_back(in[lead + i]);
    c.output.push_back(out[lead + i + static_cast<size_t>(std::max(latency, 0L))]);
  }
  return c;
}

Response MeasureResponse(const Process& process, double rate, double height, size_t size) {
  std::vector<float> in(size, 0.0f);
  in[0] = static_cast<float>(height);
  Response r;
  r.impulse = process(in);
  r.transfer = ResponseOf(r.impulse, height, size);
  r.binHz = rate / double(size);
  size_t peak = 0;
  // The impulse is at sample 0, so the index of the peak is the delay itself. Of equal magnitudes
  // the first wins.
  for (size_t i = 1; i < r.impulse.size(); ++i) {
    if (std::fabs(r.impulse[i]) > std::fabs(r.impulse[peak])) peak = i;
  }
  r.peakDelay = static_cast<long>(peak);
  return r;
}

}  // namespace kestrel::tools::analysis
