#include "lv2/instance.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "framework/param/parameter.h"

namespace kestrel::lv2 {

namespace {

// The bits applied_ starts from: a NaN, which a run never applies, so the
// first run applies every finite value it reads.
constexpr uint32_t kNotApplied = 0x7FC00001;

template <typename T>
const T* feature(const LV2_Feature* const* features, const char* uri) {
  if (features == nullptr) return nullptr;
  for (const LV2_Feature* const* f = features; *f != nullptr; ++f) {
    if ((*f)->URI != nullptr && std::strcmp((*f)->URI, uri) == 0) {
      return static_cast<const T*>((*f)->data);
    }
  }
  return nullptr;
}

}  // namespace

uint32_t BlockLengthOf(const LV2_Feature* const* features) {
  const auto* map = feature<LV2_URID_Map>(features, LV2_URID__map);
  const auto* options = feature<LV2_Options_Option>(features, LV2_OPTIONS__options);
  if (map == nullptr || map->map == nullptr || options == nullptr) return kDefaultMaxBlock;
  const LV2_URID maxKey = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
  const LV2_URID nominalKey = map->map(map->handle, LV2_BUF_SIZE__nominalBlockLength);
  const LV2_URID intType = map->map(map->handle, LV2_ATOM__Int);
  int64_t max = 0;
  int64_t nominal = 0;
  for (const LV2_Options_Option* o = options; o->key != 0 || o->value != nullptr; ++o) {
    const bool usable =
        (o->context == LV2_OPTIONS_INSTANCE || o->context == LV2_OPTIONS_RESOURCE) &&
        o->type == intType && o->size == sizeof(int32_t) && o->value != nullptr;
    if (!usable) continue;
    int32_t v = 0;
    std::memcpy(&v, o->value, sizeof v);
    if (o->key == maxKey) max = v;
    if (o->key == nominalKey) nominal = v;
  }
  const int64_t length = max > 0 ? max : nominal;
  if (length <= 0) return kDefaultMaxBlock;
  return static_cast<uint32_t>(std::min<int64_t>(length, kMaxBlock));
}

Result<std::unique_ptr<Instance>> Instance::Make(const PluginClass& cls, double sampleRate,
                                                 const LV2_Feature* const* features) {
  if (!cls.NewProcessor) return Error::New(cls.URI + ": no processor");
  std::unique_ptr<framework::Processor> processor = cls.NewProcessor();
  if (processor == nullptr) return Error::New(cls.URI + ": no processor");
  Result<PortLayout> layout = LayoutOf(cls, *processor);
  if (layout.err) return layout.err;
  const uint32_t block = BlockLengthOf(features);
  if (Error err = processor->Initialize(sampleRate, static_cast<int32_t>(block))) return err;
  return std::unique_ptr<Instance>(
      new Instance(cls, std::move(processor), std::move(layout.value), block, sampleRate));
}

Instance::Instance(const PluginClass& cls, std::unique_ptr<framework::Processor> processor,
                   PortLayout layout, uint32_t block, double sampleRate)
    : cls_(cls),
      processor_(std::move(processor)),
      layout_(std::move(layout)),
      block_(block),
      ports_(layout_.Ports.size(), nullptr),
      applied_(layout_.Controls, kNotApplied),
      ctx_(static_cast<int32_t>(block), process::ChangeSlotsFor(static_cast<int32_t>(block)),
           processor_->GetParameters()),
      inputCopies_(static_cast<size_t>(layout_.AudioInputs) * block),
      in_(layout_.AudioInputs),
      out_(layout_.AudioOutputs),
      outputPorts_(layout_.Outputs, nullptr) {
  ctx_.Input.resize(layout_.AudioInputs);
  ctx_.Output.resize(layout_.AudioOutputs);
  ctx_.SampleRate = sampleRate;
  ctx_.hasNumSamples = true;
  ctx_.channelsHoldNumSamples = true;
}

Instance::~Instance() = default;

Error Instance::Activate() {
  // The reader holds on to the audio state it reads: let it go before the
  // processor replaces that state, and take one of the new state.
  outputs_.reset();
  if (Error err = processor_->SetActive(true)) return err;
  if (cls_.NewOutputReader) outputs_ = cls_.NewOutputReader(*processor_);
  return {};
}

Error Instance::Deactivate() {
  return processor_->SetActive(false);
}

void Instance::applyControls() {
  // One pass that only compares (an unconnected port compares as unchanged),
  // and the applying pass only when a value moved.
  const uint32_t count = layout_.Controls;
  void* const* ports = ports_.data();
  const uint32_t* applied = applied_.data();
  uint32_t moved = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const auto* port = static_cast<const float*>(ports[i]);
    moved |= (port != nullptr ? std::bit_cast<uint32_t>(*port) : applied[i]) ^ applied[i];
  }
  if (moved == 0) [[likely]]
    return;
  for (uint32_t i = 0; i < count; ++i) {
    const auto* port = static_cast<const float*>(ports_[i]);
    if (port == nullptr) continue;
    const uint32_t bits = std::bit_cast<uint32_t>(*port);
    if (bits != applied_[i]) apply(i, bits);
  }
}

void Instance::apply(uint32_t control, uint32_t bits) {
  applied_[control] = bits;
  const float value = std::bit_cast<float>(bits);
  if (!std::isfinite(value)) return;
  // A port value is a plain value; the parameter model's conversion makes
  // it the normalised value the VST3 host would send for it.
  param::Parameter* p = layout_.Ports[control].Parameter;
  p->SetNormalized(p->Normalize(value));
}

void Instance::writeOutputs() {
  if (outputs_ != nullptr) {
    outputs_->Read(outputPorts_.data());
  }
}

void Instance::Run(uint32_t frames) {
  applyControls();
  const uint32_t ins = layout_.AudioInputs;
  const uint32_t outs = layout_.AudioOutputs;
  void* const* audio = ports_.data() + layout_.FirstAudioInput();
  // An output may share its own channel's input buffer (the processor reads
  // a frame before it writes it), but one that shares another channel's
  // input would overwrite samples that channel has still to read: such runs
  // read copies of the inputs.
  bool connected = true;
  bool crossed = false;
  for (uint32_t i = 0; i < ins; ++i) {
    in_[i] = static_cast<const float*>(audio[i]);
    connected &= in_[i] != nullptr;
  }
  for (uint32_t o = 0; o < outs; ++o) {
    out_[o] = static_cast<float*>(audio[ins + o]);
    connected &= out_[o] != nullptr;
    for (uint32_t i = 0; i < ins; ++i) crossed |= i != o && out_[o] == in_[i];
  }
  if (!connected) [[unlikely]] {
    for (float* out : out_) {
      if (out != nullptr) std::fill(out, out + frames, 0.0f);
    }
  } else if (!crossed && frames <= block_) [[likely]] {
    // The processor reads inputs only; the context's channels are mutable
    // spans for every effect.
    for (uint32_t i = 0; i < ins; ++i) {
      ctx_.Input[i] = process::Channel(const_cast<float*>(in_[i]), frames);
    }
    for (uint32_t o = 0; o < outs; ++o) ctx_.Output[o] = process::Channel(out_[o], frames);
    ctx_.numSamples = frames;
    processor_->ProcessAudio(ctx_);
  } else {
    runInChunks(frames, crossed);
  }
  writeOutputs();
}

void Instance::runInChunks(uint32_t frames, bool copyInputs) {
  const uint32_t ins = layout_.AudioInputs;
  const uint32_t outs = layout_.AudioOutputs;
  for (uint32_t done = 0; done < frames;) {
    const uint32_t n = std::min(frames - done, block_);
    for (uint32_t i = 0; i < ins; ++i) {
      const float* from = in_[i] + done;
      if (copyInputs) {
        float* copy = inputCopies_.data() + static_cast<size_t>(i) * block_;
        std::memcpy(copy, from, sizeof(float) * n);
        from = copy;
      }
      ctx_.Input[i] = process::Channel(const_cast<float*>(from), n);
    }
    for (uint32_t o = 0; o < outs; ++o) ctx_.Output[o] = process::Channel(out_[o] + done, n);
    ctx_.numSamples = n;
    processor_->ProcessAudio(ctx_);
    done += n;
  }
}

}  // namespace kestrel::lv2
