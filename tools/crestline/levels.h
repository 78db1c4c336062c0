// Peak and RMS level of a signal, over all its channels.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kestrel::tools {

class LevelMeter {
 public:
  // Takes a count of single samples, not frames, so interleaved stereo needs twice its frame
  // count. Repeated calls add to the same totals.
  void Add(const float* samples, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
      double x = samples[i];
      double a = std::fabs(x);
      if (a > peak_) peak_ = a;
      sumSquares_ += x * x;
    }
    count_ += count;
  }

  double peak() const { return peak_; }
  // Samples 1, -1, 0, 0 sum to 2 over 4, giving 0.7071 or -3.01 dB. An empty meter returns 0
  // instead of dividing by zero.
  double rms() const { return count_ > 0 ? std::sqrt(sumSquares_ / double(count_)) : 0.0; }
  double peakDb() const { return ToDb(peak()); }
  double rmsDb() const { return ToDb(rms()); }

  // Zero has no logarithm, so silence becomes minus infinity, which FormatDb spells out.
  static double ToDb(double v) { return v > 0 ? 20.0 * std::log10(v) : -INFINITY; }
  // "-3.01 dBFS", "-inf dBFS".
  static std::string FormatDb(double db) {
    if (std::isinf(db) && db < 0) return "-inf dBFS";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f dBFS", db);
    return buf;
  }

 private:
  double peak_ = 0;
  double sumSquares_ = 0;
  int64_t count_ = 0;
};

}  // namespace kestrel::tools
