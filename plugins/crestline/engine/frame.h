// What happens to a stereo frame around the two stages: the input widened and
// sanitised and the input gain, the three shared peak meters, Hard Clip, the
// output gain and the subnormal flush; FrameEnd puts them together for every
// schedule. Both channels of a frame in the two SSE2 lanes. Always inlined
// (the frame kernels inline them into code built for wider instruction sets,
// which must leave no copy of its own for the linker to pick).
#pragma once

#include <emmintrin.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "crestline/engine/clip.h"
#include "dsp/filter/design/stereo_section.h"

namespace kestrel::crestline {

// The 32-bit float nearest 0.999999: the per-channel-sample peak decay.
inline constexpr float kPeakDecay = 0.999999f;

// Both channels' input samples of frame i widened, NaN and infinities made 0,
// times the input gain.
[[gnu::always_inline]] inline __m128d frameInput(const float* in0, const float* in1, size_t i,
                                                 __m128d inputGain) {
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  const __m128d largest = _mm_set1_pd(std::numeric_limits<double>::max());
  __m128d x = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(in0 + i), _mm_load_ss(in1 + i)));
  x = _mm_and_pd(x, _mm_cmple_pd(_mm_and_pd(x, magnitude), largest));
  return _mm_mul_pd(x, inputGain);
}

// The shared peaks: channel 0's three updates, then channel 1's, written out
// per value (PeakLanes makes the same updates in one register).
inline void updatePeaks(std::array<float, 3>& peaks, __m128d x, __m128d s1, __m128d s2) {
  const double v[2][3] = {{dsp::Lane0(x), dsp::Lane0(s1), dsp::Lane0(s2)},
                          {dsp::Lane1(x), dsp::Lane1(s1), dsp::Lane1(s2)}};
  for (int ch = 0; ch < 2; ++ch) {
    for (int k = 0; k < 3; ++k) {
      peaks[k] = std::max(peaks[k] * kPeakDecay, static_cast<float>(std::fabs(v[ch][k])));
    }
  }
}

// The same updates with the three peaks in lanes 0-2 of one register (lane 3
// is scratch): max(p × decay, |v|) per lane, |v| rounded to 32 bits. The
// maximum keeps the decayed peak when the two are equal, as std::max does.
struct PeakLanes {
  __m128 p;
  [[gnu::always_inline]] explicit PeakLanes(const std::array<float, 3>& peaks)
      : p(_mm_movelh_ps(
            _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(peaks.data())),
            _mm_load_ss(&peaks[2]))) {}
  [[gnu::always_inline]] void update(__m128d x, __m128d s1, __m128d s2) {
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128 fx = _mm_cvtpd_ps(_mm_and_pd(x, magnitude));
    const __m128 f1 = _mm_cvtpd_ps(_mm_and_pd(s1, magnitude));
    const __m128 f2 = _mm_cvtpd_ps(_mm_and_pd(s2, magnitude));
    const __m128 a = _mm_unpacklo_ps(fx, f1);                // x0 s1_0 x1 s1_1
    const __m128 b = _mm_unpacklo_ps(f2, _mm_setzero_ps());  // s2_0 0 s2_1 0
    const __m128 channel0 = _mm_movelh_ps(a, b);             // x0 s1_0 s2_0 0
    const __m128 channel1 = _mm_movehl_ps(b, a);             // x1 s1_1 s2_1 0
    const __m128 decay = _mm_set1_ps(kPeakDecay);
    p = _mm_max_ps(channel0, _mm_mul_ps(p, decay));
    p = _mm_max_ps(channel1, _mm_mul_ps(p, decay));
  }
  [[gnu::always_inline]] void store(std::array<float, 3>& peaks) const {
    alignas(16) float v[4];
    _mm_store_ps(v, p);
    peaks = {v[0], v[1], v[2]};
  }
  // The meter words the panel reads: each peak's bits, from the lanes. Each
  // word stands alone (the panel reads them relaxed): a plain store, no
  // locked exchange on every call.
  [[gnu::always_inline]] void publishTo(std::array<std::atomic<uint32_t>, 3>& meters) const {
    const __m128i w = _mm_castps_si128(p);
    meters[0].store(static_cast<uint32_t>(_mm_cvtsi128_si32(w)), std::memory_order_relaxed);
    meters[1].store(static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(w, 1))),
                    std::memory_order_relaxed);
    meters[2].store(static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(w, 2))),
                    std::memory_order_relaxed);
  }
  // store, and the same values to the meter words.
  [[gnu::always_inline]] void publish(std::array<float, 3>& peaks,
                                      std::array<std::atomic<uint32_t>, 3>& meters) const {
    store(peaks);
    publishTo(meters);
  }
};

// Subnormal 32-bit results (magnitudes below 2^-126, about -758 dBFS) leave as
// zeros of the same sign: hosts and plug-ins downstream that do not flush
// them slow down sharply on them. Every other value keeps its bits.
[[gnu::always_inline]] inline __m128 flushSubnormals(__m128 v) {
  const __m128 sign = _mm_set1_ps(-0.0f);
  const __m128 tiny =
      _mm_cmplt_ps(_mm_andnot_ps(sign, v), _mm_set1_ps(std::numeric_limits<float>::min()));
  return _mm_andnot_ps(_mm_andnot_ps(sign, tiny), v);
}

// Frame i's output from stage 2's output s2: Hard Clip when set, the output
// gain, rounded to 32 bits and flushed.
[[gnu::always_inline]] inline void frameOutput(float* out0, float* out1, size_t i, __m128d s2,
                                               bool hardClip, __m128d outputGain) {
  const __m128d y = hardClip ? clip(s2) : s2;
  const __m128 out = flushSubnormals(_mm_cvtpd_ps(_mm_mul_pd(y, outputGain)));
  _mm_store_ss(out0 + i, out);
  _mm_store_ss(out1 + i, _mm_shuffle_ps(out, out, 1));
}

// The peaks of a class without meters: nothing kept, nothing written.
struct NoPeaks {
  explicit NoPeaks(const std::array<float, 3>&) {}
  void update(__m128d, __m128d, __m128d) {}
  void store(std::array<float, 3>&) const {}
  void publishTo(std::array<std::atomic<uint32_t>, 3>&) const {}
  void publish(std::array<float, 3>&, std::array<std::atomic<uint32_t>, 3>&) const {}
};

// The frame end of every schedule for a class (engine_class.h): frame i's
// stage 1 input, and after the stages its peaks (a class that meters) and
// its output. The peaks stay in registers from construction to store or
// publish, which the schedule calls once at the end of its frames.
template <class Class>
class FrameEnd {
 public:
  [[gnu::always_inline]] FrameEnd(__m128d inputGain, __m128d outputGain, bool hardClip,
                                  const std::array<float, 3>& peaks)
      : inputGain_(inputGain), outputGain_(outputGain), hardClip_(hardClip), peaks_(peaks) {}

  [[gnu::always_inline]] __m128d input(const float* in0, const float* in1, size_t i) const {
    return frameInput(in0, in1, i, inputGain_);
  }

  // Frame i's end from its stage 1 input x and the stages' outputs s1, s2.
  [[gnu::always_inline]] void output(float* out0, float* out1, size_t i, __m128d x, __m128d s1,
                                     __m128d s2) {
    output(out0, out1, i, x, s1, s2, hardClip_);
  }
  // The same with Hard Clip given, for a loop that fixes it at compile time.
  [[gnu::always_inline]] void output(float* out0, float* out1, size_t i, __m128d x, __m128d s1,
                                     __m128d s2, bool hardClip) {
    peaks_.update(x, s1, s2);
    frameOutput(out0, out1, i, s2, hardClip, outputGain_);
  }

  [[gnu::always_inline]] void store(std::array<float, 3>& peaks) const { peaks_.store(peaks); }
  // store, and the meter words the panel reads.
  [[gnu::always_inline]] void publish(std::array<float, 3>& peaks,
                                      std::array<std::atomic<uint32_t>, 3>& meters) const {
    peaks_.publish(peaks, meters);
  }

 private:
  __m128d inputGain_;
  __m128d outputGain_;
  bool hardClip_;
  typename Class::Peaks peaks_;
};

}  // namespace kestrel::crestline
