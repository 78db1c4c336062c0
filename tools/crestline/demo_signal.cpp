#include "demo_signal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace kestrel::tools {
namespace {

constexpr double kRate = kDemoSampleRate;
constexpr double kTwoPi = 2 * std::numbers::pi;

// xorshift32: the same noise on every machine.
class Noise {
 public:
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return double(state_) / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_ = 0x9E3779B9u;
};

// Adds a pitched thump at `start`: a sine gliding from f0 down to f1 with an
// exponential decay.
void addThump(StereoSignal& s, double start, double f0, double f1, double gain, double decay,
              double pan) {
  size_t first = static_cast<size_t>(start * kRate);
  size_t len = static_cast<size_t>(decay * 8 * kRate);
  double phase = 0;
  for (size_t i = 0; i < len && first + i < s.left.size(); ++i) {
    double t = double(i) / kRate;
    double f = f1 + (f0 - f1) * std::exp(-t / 0.04);
    phase += kTwoPi * f / kRate;
    double attack = std::min(1.0, t / 0.002);
    double v = gain * attack * std::exp(-t / decay) * std::sin(phase);
    s.left[first + i] += static_cast<float>(v * (1 - pan));
    s.right[first + i] += static_cast<float>(v * (1 + pan));
  }
}

// Adds a noise burst; `bright` mixes in the sample-to-sample difference of the
// noise, which tilts it towards high frequencies (hi-hat).
void addBurst(StereoSignal& s, Noise& noise, double start, double gain, double decay, double bright,
              double pan) {
  size_t first = static_cast<size_t>(start * kRate);
  size_t len = static_cast<size_t>(decay * 8 * kRate);
  double prev = 0;
  for (size_t i = 0; i < len && first + i < s.left.size(); ++i) {
    double t = double(i) / kRate;
    double n = noise.Next();
    double x = (1 - bright) * n + bright * 0.5 * (n - prev);
    prev = n;
    double v = gain * std::exp(-t / decay) * x;
    s.left[first + i] += static_cast<float>(v * (1 - pan));
    s.right[first + i] += static_cast<float>(v * (1 + pan));
  }
}

}  // namespace

StereoSignal MakeDemoSignal() {
  constexpr double kBeat = 0.5;  // 120 BPM
  constexpr double kDrums = 8 * kBeat;
  constexpr double kGap = 0.25;
  constexpr double kSweep = 2.0;
  constexpr double kTail = 0.25;
  size_t total = static_cast<size_t>((kDrums + kGap + kSweep + kTail) * kRate);
  StereoSignal s{std::vector<float>(total), std::vector<float>(total)};
  Noise noise;

  for (int bar = 0; bar < 2; ++bar) {
    double b = bar * 4 * kBeat;
    // Kick on 1 and 3, plus an off-beat push before 3.
    for (double at : {0.0, 1.5, 2.0}) addThump(s, b + at * kBeat, 160, 48, 1.15, 0.18, 0);
    // Snare on 2 and 4: noise with a short tonal body.
    for (double at : {1.0, 3.0}) {
      addBurst(s, noise, b + at * kBeat, 0.75, 0.07, 0.2, 0);
      addThump(s, b + at * kBeat, 240, 185, 0.45, 0.05, 0);
    }
    // Hi-hat on every eighth, slightly right.
    for (int e = 0; e < 8; ++e) {
      addBurst(s, noise, b + e * kBeat / 2, e % 2 == 0 ? 0.35 : 0.22, 0.018, 0.9, 0.3);
    }
  }
  // A tom fill over the last beat, panned left to right.
  for (int k = 0; k < 4; ++k) {
    double at = kDrums - kBeat + k * kBeat / 4;
    addThump(s, at, 260 - 40 * k, 120 - 15 * k, 0.9, 0.12, -0.45 + 0.3 * k);
  }

  // The drum bars peak 3 dB over full scale, whatever the overlaps add up to.
  size_t drumEnd = static_cast<size_t>(kDrums * kRate);
  float peak = 0;
  for (size_t i = 0; i < drumEnd; ++i)
    peak = std::max({peak, std::fabs(s.left[i]), std::fabs(s.right[i])});
  if (peak > 0) {
    const double scale = 1.4125375446227544 / peak;  // +3 dBFS
    for (size_t i = 0; i < drumEnd; ++i) {
      s.left[i] = static_cast<float>(s.left[i] * scale);
      s.right[i] = static_cast<float>(s.right[i] * scale);
    }
  }

  // Exponential sine sweep 30 Hz .. 18 kHz, slightly over full scale, with
  // short fades so it starts and ends without clicks.
  size_t first = static_cast<size_t>((kDrums + kGap) * kRate);
  size_t len = static_cast<size_t>(kSweep * kRate);
  const double f0 = 30, f1 = 18000;
  const double k = std::log(f1 / f0);
  for (size_t i = 0; i < len; ++i) {
    double t = double(i) / kRate;
    double phase = kTwoPi * f0 * kSweep / k * (std::exp(t / kSweep * k) - 1);
    double fade = std::min({1.0, t / 0.01, (kSweep - t) / 0.01});
    double v = 1.2 * fade * std::sin(phase);
    s.left[first + i] += static_cast<float>(v);
    s.right[first + i] += static_cast<float>(v);
  }
  return s;
}

}  // namespace kestrel::tools
