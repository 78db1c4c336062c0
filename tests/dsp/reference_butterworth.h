// An independent Butterworth reference for the filter tests: the analog
// prototype's poles on a circle of radius tan(pi·fc/fs), mapped one by one to
// the z-plane with the bilinear transform, grouped into conjugate pairs and
// run as direct-form-I sections in long double.
#pragma once

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace kestrel::dsp::testing {

class ReferenceButterworth {
 public:
  ReferenceButterworth(int order, bool highpass, double cutoff, double fs) {
    using C = std::complex<long double>;
    const long double pi = std::numbers::pi_v<long double>;
    const long double k = std::tan(pi * static_cast<long double>(cutoff) / fs);
    for (int m = 0; m < order; ++m) {
      const long double angle = pi * (2 * m + order + 1) / (2.0L * order);
      const C p = k * C(std::cos(angle), std::sin(angle));
      const long double tiny = 1e-12L * k;  // the real pole's rounding residue
      if (p.imag() < -tiny) continue;       // the conjugate of a pole already taken
      const C z = (1.0L + p) / (1.0L - p);
      Stage s;
      if (std::fabs(p.imag()) <= tiny) {
        // Real pole: first-order stage.
        s.a = {1, -z.real(), 0};
        s.b = highpass ? std::vector<long double>{1, -1, 0} : std::vector<long double>{1, 1, 0};
        const long double g = highpass ? (1 + z.real()) / 2 : (1 - z.real()) / 2;
        for (auto& v : s.b) v *= g;
      } else {
        const long double re = z.real(), mag2 = std::norm(z);
        s.a = {1, -2 * re, mag2};
        s.b = highpass ? std::vector<long double>{1, -2, 1} : std::vector<long double>{1, 2, 1};
        // Unity gain at DC (low-pass) or at Nyquist (high-pass).
        const long double g = highpass ? (1 + 2 * re + mag2) / 4 : (1 - 2 * re + mag2) / 4;
        for (auto& v : s.b) v *= g;
      }
      stages_.push_back(s);
    }
  }

  long double Process(long double x) {
    for (Stage& s : stages_) {
      const long double y =
          s.b[0] * x + s.b[1] * s.x1 + s.b[2] * s.x2 - s.a[1] * s.y1 - s.a[2] * s.y2;
      s.x2 = s.x1;
      s.x1 = x;
      s.y2 = s.y1;
      s.y1 = y;
      x = y;
    }
    return x;
  }

 private:
  struct Stage {
    std::vector<long double> a, b;
    long double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  };
  std::vector<Stage> stages_;
};

}  // namespace kestrel::dsp::testing
