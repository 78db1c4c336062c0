#include "crestline/engine/engine.h"

#include <algorithm>
#include <bit>
#include <cmath>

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

void Engine::Process(const std::array<param::Parameter*, kControls>& controls,
                     process::Context& ctx) {
  updateSettings(controls);
  const size_t n = framesAvailable(ctx, ctx.NumSamples());
  const process::Channel in[2] = {ctx.Input[0], ctx.Input[1]};
  const process::Channel out[2] = {ctx.Output[0], ctx.Output[1]};
  for (size_t i = 0; i < n; ++i) {
    for (int ch = 0; ch < 2; ++ch) {
      double x = static_cast<double>(in[ch][i]);
      if (!std::isfinite(x)) x = 0;
      x = x * inputGain_;
      const double s1 = stages_[0].Process(x, ch);
      const double s2 = stages_[1].Process(s1, ch);
      if (!legacy_) {
        const double v[kMeters] = {x, s1, s2};
        for (int k = 0; k < kMeters; ++k) {
          peaks_[k] = std::max(peaks_[k] * kPeakDecay, static_cast<float>(std::fabs(v[k])));
        }
      }
      const double y = hardClip_ ? clip(s2) : s2;
      out[ch][i] = static_cast<float>(y * outputGain_);
    }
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
