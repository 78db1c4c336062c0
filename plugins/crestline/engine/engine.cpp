#include "crestline/engine/engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <emmintrin.h>

#include "crestline/engine/clip.h"

namespace kestrel::crestline {

static_assert(std::bit_cast<uint64_t>(kDecibelToNeper) == 0x3FBD791C5F888822ULL);

namespace {

// The 32-bit float nearest 0.999999: the per-channel-sample peak decay.
constexpr float kPeakDecay = 0.999999f;

double roundToFloat(double v) {
  return static_cast<double>(static_cast<float>(v));
}

// Nearest integer, halves to the even neighbour (independent of the
// floating-point rounding mode).
double roundHalfEven(double v) {
  const double r = std::round(v);
  if (std::fabs(v - std::trunc(v)) == 0.5) return 2 * std::round(v / 2);
  return r;
}

int toInt(double v) {
  return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

// The number of frames all four channels can supply, at most n.
size_t framesAvailable(const process::Context& ctx, int64_t n) {
  size_t frames = n > 0 ? static_cast<size_t>(n) : 0;
  for (const process::Channel& c : ctx.Input) frames = std::min(frames, c.size());
  for (const process::Channel& c : ctx.Output) frames = std::min(frames, c.size());
  return frames;
}

void silence(process::Context& ctx, size_t from) {
  const int64_t n = ctx.NumSamples();
  const size_t count = n > 0 ? static_cast<size_t>(n) : 0;
  for (process::Channel& c : ctx.Output) {
    const size_t end = std::min(count, c.size());
    for (size_t i = from; i < end; ++i) c[i] = 0;
  }
}

}  // namespace

Engine::Engine(double rate, bool legacy)
    : rate_(rate), legacy_(legacy), stages_{Stage(legacy), Stage(legacy)} {}

float Engine::Meter(int k) const {
  if (k < 0 || k >= kMeters) return 0;
  return std::bit_cast<float>(meters_[k].load(std::memory_order_relaxed));
}

void Engine::updateSettings(const std::array<param::Parameter*, kControls>& controls) {
  std::array<double, kControls> p;
  for (int id = 0; id < kControls; ++id) {
    const param::Parameter& c = *controls[id];
    double v = roundToFloat(c.Min + c.GetNormalized() * (c.Max - c.Min));
    if (c.StepCount > 0) v = roundHalfEven(v);
    p[id] = v;
  }
  if (configured_ && p == applied_) return;
  stages_[0].Configure(toInt(p[1]), toInt(p[2]), p[3], rate_);
  stages_[1].Configure(toInt(p[4]), toInt(p[5]), p[6], rate_);
  inputGain_ = roundToFloat(std::exp(p[0] * kDecibelToNeper));
  outputGain_ = roundToFloat(std::exp(p[7] * kDecibelToNeper));
  hardClip_ = p[8] > 0;
  applied_ = p;
  configured_ = true;
}

template <bool Legacy>
void Engine::run(const float* in0, const float* in1, float* out0, float* out1, size_t n) {
  const __m128d inputGain = _mm_set1_pd(inputGain_);
  const __m128d outputGain = _mm_set1_pd(outputGain_);
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  const __m128d largest = _mm_set1_pd(std::numeric_limits<double>::max());
  const bool hardClip = hardClip_;
  Stage& stage1 = stages_[0];
  Stage& stage2 = stages_[1];
  std::array<float, kMeters> peaks = peaks_;
  for (size_t i = 0; i < n; ++i) {
    // Both channels' samples widened; NaN and infinities become 0.
    __m128d x = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(in0 + i), _mm_load_ss(in1 + i)));
    x = _mm_and_pd(x, _mm_cmple_pd(_mm_and_pd(x, magnitude), largest));
    x = _mm_mul_pd(x, inputGain);
    const __m128d s1 = stage1.Run<Legacy>(x);
    const __m128d s2 = stage2.Run<Legacy>(s1);
    if constexpr (!Legacy) {
      // The shared peaks: channel 0's three updates, then channel 1's.
      const double v[2][kMeters] = {{dsp::Lane0(x), dsp::Lane0(s1), dsp::Lane0(s2)},
                                    {dsp::Lane1(x), dsp::Lane1(s1), dsp::Lane1(s2)}};
      for (int ch = 0; ch < 2; ++ch) {
        for (int k = 0; k < kMeters; ++k) {
          peaks[k] = std::max(peaks[k] * kPeakDecay, static_cast<float>(std::fabs(v[ch][k])));
        }
      }
    }
    const __m128d y = hardClip ? clip(s2) : s2;
    const __m128 out = _mm_cvtpd_ps(_mm_mul_pd(y, outputGain));
    _mm_store_ss(out0 + i, out);
    _mm_store_ss(out1 + i, _mm_shuffle_ps(out, out, 1));
  }
  peaks_ = peaks;
}

void Engine::Process(const std::array<param::Parameter*, kControls>& controls,
                     process::Context& ctx) {
  updateSettings(controls);
  const size_t n = framesAvailable(ctx, ctx.NumSamples());
  const float* in0 = ctx.Input[0].data();
  const float* in1 = ctx.Input[1].data();
  float* out0 = ctx.Output[0].data();
  float* out1 = ctx.Output[1].data();
  if (legacy_) {
    run<true>(in0, in1, out0, out1, n);
  } else {
    run<false>(in0, in1, out0, out1, n);
  }
  // Samples the host asked for but the input channels could not supply.
  silence(ctx, n);
  if (!legacy_) {
    for (int k = 0; k < kMeters; ++k) meters_[k].exchange(std::bit_cast<uint32_t>(peaks_[k]));
  }
}

void ProcessAudio(Engine* engine, const std::array<param::Parameter*, Engine::kControls>& controls,
                  process::Context& ctx) {
  const bool controlsPresent =
      std::all_of(controls.begin(), controls.end(), [](const param::Parameter* p) { return p; });
  if (engine == nullptr || !controlsPresent || ctx.Input.size() != 2 || ctx.Output.size() != 2) {
    silence(ctx, 0);
    return;
  }
  engine->Process(controls, ctx);
}

}  // namespace kestrel::crestline
