// The clipper's chain written out one channel sample at a time with the
// scalar filters (ButterworthCut, legacyLowPass), in the order the engine is
// defined by: per frame channel 0 then channel 1, each through stage 1, stage
// 2, the three shared peak updates, Hard Clip and the output gain. The engine
// must match it bit for bit.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "crestline/engine/clip.h"
#include "crestline/engine/engine.h"
#include "crestline/engine/legacy_lowpass.h"
#include "dsp/filter/design/butterworth_cut.h"
#include "framework/param/parameter.h"

namespace kestrel::crestline::enginetest {

// Filter history, peaks and the flushed count carry over from one Process call to the next, so
// blocks have to be fed in stream order. Controls are read once per call and hold for the whole
// block.
class ReferenceEngine {
 public:
  ReferenceEngine(double rate, bool legacy) : rate_(rate), legacy_(legacy) {}

  // Output-guard trips (a filter cleared its history) per channel during the
  // last Process call.
  std::array<int, 2> trips{};
  // Output samples written as zero because they were subnormal, over all calls.
  long flushed = 0;

  // The length comes from in0: in1 must be at least as long, and both outputs must already have
  // that size, since samples are written by index.
  void Process(const std::array<param::Parameter*, 9>& controls, const std::vector<float>& in0,
               const std::vector<float>& in1, std::vector<float>& out0, std::vector<float>& out1) {
    update(controls);
    trips = {0, 0};
    const std::vector<float>* in[2] = {&in0, &in1};
    std::vector<float>* out[2] = {&out0, &out1};
    for (size_t i = 0; i < in0.size(); ++i) {
      for (int ch = 0; ch < 2; ++ch) {
        double x = static_cast<double>((*in[ch])[i]);
        // A NaN or infinity would otherwise stay in the recursive filters' history and spoil later
        // samples.
        if (!std::isfinite(x)) x = 0;
        x = x * inputGain_;
        const double s1 = stages_[0].process(x, ch, trips[ch]);
        const double s2 = stages_[1].process(s1, ch, trips[ch]);
        if (!legacy_) {
          const double v[3] = {x, s1, s2};
          for (int k = 0; k < 3; ++k) {
            // Both channels share these peaks, so the decay is applied twice per frame.
            peaks[k] = std::max(peaks[k] * 0.999999f, static_cast<float>(std::fabs(v[k])));
          }
        }
        const double y = hardClip_ ? clip(s2) : s2;
        float o = static_cast<float>(y * outputGain_);
        // Subnormal results leave as zeros of their sign.
        if (o != 0 && std::fabs(o) < std::numeric_limits<float>::min()) {
          // The test for nonzero above keeps true zeros out of the count.
          o = std::copysign(0.0f, o);
          ++flushed;
        }
        (*out[ch])[i] = o;
      }
    }
  }

  std::array<float, 3> peaks{};

 private:
  struct Stage {
    bool legacy = false;
    int factor = 0, order = 0;
    double width = 0;
    dsp::ButterworthCut up[2], down[2];
    legacyLowPass oldUp[2], oldDown[2];

    void configure(int f, int m, double w, double rate) {
      // Moving a control of one stage leaves the other stage's filter history alone. The initial
      // factor of 0 lets the first real setting through.
      if (f == factor && m == order && w == width) return;
      factor = f;
      order = m;
      width = w;
      // The width is a percentage of half the sample rate. Dividing by the factor allows for
      // filters that run factor times per sample but are designed at the plain rate: 99.5 at 48000
      // with factor 4 gives 5970.
      double cutoff = ((0.005 * w) * rate) / f;
      cutoff = std::max(cutoff, 1e-10);
      for (int ch = 0; ch < 2; ++ch) {
        if (legacy) {
          // Keeps the cutoff below 22050, half the fixed 44100 design rate used here.
          cutoff = std::min(cutoff, 21758.072270093013);
          oldUp[ch].configure(m, cutoff, 44100);
          oldDown[ch].configure(m, cutoff, 44100);
        } else {
          up[ch].Clear();
          down[ch].Clear();
          up[ch].Configure(m, false, cutoff, rate);
          down[ch].Configure(m, false, cutoff, rate);
        }
      }
    }

    static bool cleared(const dsp::ButterworthCut& f) {
      for (int i = 0; i < dsp::ButterworthCut::kSections; ++i) {
        if (f.Pair(i).d0 != 0 || f.Pair(i).d1 != 0) return false;
      }
      return true;
    }
    double run(dsp::ButterworthCut& f, double x, int& tripCount) {
      const double y = f.ProcessSample64(x);
      // A zero output can occur in normal running, so a trip also needs every section's history to
      // be zero.
      if (y == 0 && cleared(f)) ++tripCount;
      return y;
    }
    double run(legacyLowPass& f, double x, int&) { return f.sample(x); }

    template <typename F>
    double oversample(F& u, F& d, double x, int& tripCount) {
      // The input goes in at phase 0, scaled by the factor to make up for the near-zero samples
      // that follow: 0.5 at factor 4 enters as 2, then three times -1e-34.
      const double b = run(u, x * factor + 1e-34, tripCount);
      const double r = run(d, clip(b) + 1e-34, tripCount);
      for (int phase = 1; phase < factor; ++phase) {
        const double e = run(u, -1e-34, tripCount);
        // The result is dropped, but the call must still run to advance the down filter's history.
        run(d, clip(e) - 1e-34, tripCount);
      }
      return r;
    }
    double process(double x, int ch, int& tripCount) {
      if (legacy) return oversample(oldUp[ch], oldDown[ch], x, tripCount);
      return oversample(up[ch], down[ch], x, tripCount);
    }
  };

  static double toFloat(double v) { return static_cast<double>(static_cast<float>(v)); }

  void update(const std::array<param::Parameter*, 9>& controls) {
    std::array<double, 9> p;
    for (int id = 0; id < 9; ++id) {
      const param::Parameter& c = *controls[id];
      double v = toFloat(c.Min + c.GetNormalized() * (c.Max - c.Min));
      if (c.StepCount > 0) {
        // Halves to the even neighbour.
        const double r = std::round(v);
        // std::round takes halves away from zero, so they are redone at half scale: 2.5 gives 2 *
        // round(1.25) = 2, and 3.5 gives 2 * round(1.75) = 4.
        v = std::fabs(v - std::trunc(v)) == 0.5 ? 2 * std::round(v / 2) : r;
      }
      p[id] = v;
    }
    // applied_ starts as all zeros, which could equal a real setting, hence the separate flag.
    if (configured_ && p == applied_) return;
    // Must come before configure, which picks the filter set to design by this flag.
    stages_[0].legacy = stages_[1].legacy = legacy_;
    stages_[0].configure(int(p[1]), int(p[2]), p[3], rate_);
    stages_[1].configure(int(p[4]), int(p[5]), p[6], rate_);
    inputGain_ = toFloat(std::exp(p[0] * kDecibelToNeper));
    outputGain_ = toFloat(std::exp(p[7] * kDecibelToNeper));
    hardClip_ = p[8] > 0;
    applied_ = p;
    configured_ = true;
  }

  double rate_;
  bool legacy_;
  Stage stages_[2];
  double inputGain_ = 0, outputGain_ = 0;
  bool hardClip_ = false;
  std::array<double, 9> applied_{};
  bool configured_ = false;
};

}  // namespace kestrel::crestline::enginetest
