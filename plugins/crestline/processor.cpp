#include "crestline/processor.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "core/format.h"
#include "crestline/engine/engine.h"
#include "crestline/parameter_registry.h"
#include "crestline/quantize.h"
#include "framework/bus/configuration.h"
#include "framework/param/parameter.h"

namespace kestrel::crestline {

const Error ErrInvalidSampleRate = Error::New("invalid Crestline sample rate");

namespace {

// The number of frames the two input and two output channels can supply, at
// most n, which is ctx.NumSamples().
inline size_t framesAvailable(const process::Context& ctx, int64_t n) {
  const size_t frames = n > 0 ? static_cast<size_t>(n) : 0;
  if (ctx.channelsHoldNumSamples) return frames;
  const size_t in = std::min(ctx.Input[0].size(), ctx.Input[1].size());
  const size_t out = std::min(ctx.Output[0].size(), ctx.Output[1].size());
  return std::min(frames, std::min(in, out));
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

Settings SettingsOf(const std::array<double, kParameterCount>& normalized) {
  Settings s;
  for (size_t i = 0; i < controls.size(); ++i) {
    controls[i].apply(s, Quantize(controls[i], normalized[i]));
  }
  return s;
}

Settings SettingsFrom(const ParameterArray& parameters) {
  std::array<double, kParameterCount> normalized;
  for (size_t i = 0; i < controls.size(); ++i) normalized[i] = parameters[i]->GetNormalized();
  return SettingsOf(normalized);
}

const Settings& SettingsCache::From(const ParameterArray& parameters) {
  countValid_ = false;
  uint64_t moved = valid_ ? 0 : 1;
  for (size_t i = 0; i < controls.size(); ++i) {
    moved |= parameters[i]->NormalizedBits() ^ normalized_[i];
  }
  if (moved != 0) {
    // Read again: the settings are made from exactly the values kept.
    std::array<double, kParameterCount> normalized;
    for (size_t i = 0; i < controls.size(); ++i) {
      normalized_[i] = parameters[i]->NormalizedBits();
      normalized[i] = std::bit_cast<double>(normalized_[i]);
    }
    settings_ = SettingsOf(normalized);
    valid_ = true;
  }
  return settings_;
}

void SettingsCache::remake(const ParameterArray& parameters, uint64_t changes) {
  From(parameters);
  changes_ = changes;
  countValid_ = true;
}

namespace {

// ProcessAudio for parameters that are all present; `settings` gives the
// settings they ask for now. The settings are made before the channels are
// read, so that nothing read from the context has to outlive the rare call
// that makes them again.
template <typename SettingsFor>
void processWithParameters(Engine* engine, process::Context& ctx, SettingsFor&& settings) {
  if (engine == nullptr || ctx.Input.size() != 2 || ctx.Output.size() != 2) {
    silence(ctx, 0);
    return;
  }
  const Settings& now = settings();
  const int64_t asked = ctx.NumSamples();
  const size_t n = framesAvailable(ctx, asked);
  // Samples the host asked for but the input channels could not supply. The
  // engine reads and writes only the first n frames, so they are zeroed
  // first, even where outputs share the inputs' buffers: nothing of the
  // context is needed once the engine runs.
  if (static_cast<int64_t>(n) < asked) silence(ctx, n);
  const process::Channel* in = ctx.Input.data();
  const process::Channel* out = ctx.Output.data();
  engine->Process(now, in[0].data(), in[1].data(), out[0].data(), out[1].data(), n);
}

// processWithParameters with the settings made, out of line: the calls the
// usual one below does not take.
[[gnu::noinline]] void processOtherCall(Engine* engine, process::Context& ctx,
                                        const Settings& settings) {
  processWithParameters(engine, ctx, [&]() -> const Settings& { return settings; });
}

// The same with the usual call inline: an engine and two channels each way
// that hold the call's length, as the framework's calls promise. It makes
// no call but the engine's, so that nothing but the caller's own values has
// to outlive it.
inline void processCall(Engine* engine, process::Context& ctx, const Settings& settings) {
  // Two channels each way, compared as end pointers: the sizes would be
  // computed, and the ends kept, beside the data pointers the call needs.
  const process::Channel* in = ctx.Input.data();
  const process::Channel* out = ctx.Output.data();
  if (engine != nullptr && ctx.channelsHoldNumSamples && ctx.hasNumSamples &&
      in + 2 == std::to_address(ctx.Input.end()) && out + 2 == std::to_address(ctx.Output.end()))
      [[likely]] {
    const size_t n = ctx.numSamples > 0 ? static_cast<size_t>(ctx.numSamples) : 0;
    engine->Process(settings, in[0].data(), in[1].data(), out[0].data(), out[1].data(), n);
    return;
  }
  processOtherCall(engine, ctx, settings);
}

}  // namespace

void ProcessAudio(Engine* engine, const ParameterArray& parameters, SettingsCache& cache,
                  process::Context& ctx) {
  const bool present = std::all_of(parameters.begin(), parameters.end(),
                                   [](const param::Parameter* p) { return p; });
  if (!present) {
    silence(ctx, 0);
    return;
  }
  processWithParameters(engine, ctx, [&]() -> const Settings& { return cache.From(parameters); });
}

Processor::Processor(bool legacy, EditorFactory editor)
    : framework::BaseProcessor(bus::Configuration::Stereo()),
      legacy_(legacy),
      editor_(std::move(editor)) {
  params_ = NewParameterRegistry();
  for (size_t i = 0; i < controls.size(); ++i) controls_[i] = params_->Get(controls[i].id);
  std::vector<param::Parameter*> list(controls_.begin(), controls_.end());
  bank_ = programbank::Bank::New(std::move(list), kProgramCount, [this](int32_t p, int32_t c) {
    return controls_[c]->Normalize(programs[p].values[c]);
  });
}

Processor::~Processor() = default;

Error Processor::Initialize(double sampleRate, int32_t maxBlockSize) {
  const double rate = roundToFloat(sampleRate);
  if (!(rate > 0 && rate <= static_cast<double>(FLT_MAX))) {
    return Error::Wrap(ErrInvalidSampleRate.Message() + " " + fmt::Num(rate), ErrInvalidSampleRate);
  }
  bank_->SetSelector(params_->Get(kProgramParameterID));
  engine_.publish(std::make_unique<Engine>(rate, legacy_));
  return framework::BaseProcessor::Initialize(rate, maxBlockSize);
}

Error Processor::SetActive(bool active) {
  if (active && engine_.unsafeGet() != nullptr) {
    engine_.publish(std::make_unique<Engine>(sampleRate(), legacy_));
  }
  return {};
}

void Processor::ProcessAudio(process::Context& context) {
  // The constructor made every parameter, so none is null, and registered
  // all of them in params_. The count is loaded before the values (inside
  // From), as Changes asks. Made first, so that the rare call that makes
  // them again keeps nothing of the block but the context.
  const Settings& settings = settings_.From(controls_, params_->Changes());
  // Audio calls never overlap; the panel's meter reads take ordinary guards.
  auto engine = engine_.readAsOwner();
  processCall(engine.get(), context, settings);
}

void Processor::changeDisplay(uint32_t id) {
  uint64_t old = display_.load(std::memory_order_relaxed);
  while (!display_.compare_exchange_weak(old, ((old + 16) & ~uint64_t{0xF}) | (id & 0xF),
                                         std::memory_order_acq_rel, std::memory_order_relaxed)) {
  }
}

void Processor::ControllerParameterChanged(uint32_t id, double) {
  // Only a parameter with a knob has a line in the readout.
  const size_t row = RowOf(id);
  if (row < controls.size() && controls[row].panel.control == PanelControl::Knob) {
    changeDisplay(id);
  }
}

Error Processor::SaveCustomState(io::Writer& writer) {
  return bank_->Save(writer);
}

Error Processor::LoadCustomState(io::Reader& reader) {
  return bank_->Load(reader);
}

framework::FactoryProgramList Processor::FactoryPrograms() {
  framework::FactoryProgramList list;
  list.ID = 0;
  list.Name = "Factory Programs";
  list.ParameterID = kProgramParameterID;
  for (const Program& p : programs) list.Names.emplace_back(p.name);
  list.DefaultIndex = 0;
  return list;
}

void Processor::ApplyFactoryProgram(int32_t index) {
  bank_->Select(index);
  changeDisplay(kReadoutAfterProgram);
}

std::unique_ptr<framework::EditorView> Processor::CreateEditor(
    const framework::EditorContext& context) {
  return editor_ ? editor_(*this, context) : nullptr;
}

std::unique_ptr<Processor> newProcessor(bool legacy, EditorFactory editor) {
  return std::make_unique<Processor>(legacy, std::move(editor));
}

}  // namespace kestrel::crestline
