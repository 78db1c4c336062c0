/*
 * Feeds a plug-in instance one block at a time from stereo buffers the caller owns. The
 * constructor sorts the automation and builds the bus tables once; each Run then swaps in the main
 * buses' channel pointers, fills the parameter queue and the clock for its block and makes one
 * process call. The position and the index of the next point carry over from run to run, so blocks
 * have to be rendered in order and nothing here rewinds them.
 */
#include "block_renderer.h"

#include <algorithm>
#include <string>

#include "../common/failure.h"

namespace kestrel::tools {

using namespace vst3;

BlockRenderer::BlockRenderer(Instance& instance, double sampleRate, int32_t maxBlock,
                             std::vector<AutomationPoint> points, int32_t processMode)
    : instance_(instance),
      sampleRate_(sampleRate),
      maxBlock_(maxBlock),
      processMode_(processMode),
      points_(std::move(points)),
      inChanges_(ParameterChanges::Create()),
      outChanges_(ParameterChanges::Create()),
      inEvents_(EventList::Create()),
      outEvents_(EventList::Create()) {
  // Run stops at the first point past its block, so in an unsorted list a late point would hold
  // back earlier ones behind it.
  std::stable_sort(
      points_.begin(), points_.end(),
      [](const AutomationPoint& a, const AutomationPoint& b) { return a.sample < b.sample; });
  silence_.assign(static_cast<size_t>(maxBlock), 0.0f);
  scratch_.assign(static_cast<size_t>(maxBlock), 0.0f);
  // One AudioBusBuffers for every audio bus; the main buses carry the audio,
  // any other bus reads silence and writes into scratch.
  auto makeBuses = [&](int32_t dir, std::vector<AudioBusBuffers>& buses,
                       std::vector<std::vector<float*>>& ptrs) {
    auto desc = instance_.Buses(kAudio, dir);
    buses.resize(desc.size());
    ptrs.resize(desc.size());
    for (size_t b = 0; b < desc.size(); ++b) {
      float* fill = dir == kInput ? silence_.data() : scratch_.data();
      // A negative channel count gives an empty table instead of a huge size. Channels outside the
      // main buses all share one buffer, as nothing here reads scratch back.
      ptrs[b].assign(static_cast<size_t>(std::max(0, desc[b].channels)), fill);
      buses[b] = AudioBusBuffers{};
      buses[b].numChannels = desc[b].channels;
      // The bus keeps a raw pointer into ptrs[b], so that vector must not be resized later. Run
      // only overwrites its elements, and the bus sees the new pointers.
      buses[b].channelBuffers32 = ptrs[b].data();
    }
  };
  makeBuses(kInput, inputs_, inPtrs_);
  makeBuses(kOutput, outputs_, outPtrs_);
  // A stopped-clock-free transport: playing at 120 BPM in 4/4 from zero.
  context_.state = kPlaying | kTempoValid | kTimeSigValid | kProjectTimeMusicValid | kContTimeValid;
  context_.sampleRate = sampleRate_;
  context_.tempo = 120;
  context_.timeSigNumerator = 4;
  context_.timeSigDenominator = 4;
}

BlockRenderer::~BlockRenderer() {
  hostRelease<ParameterChanges>(inChanges_);
  hostRelease<ParameterChanges>(outChanges_);
  hostRelease<EventList>(inEvents_);
  hostRelease<EventList>(outEvents_);
}

void BlockRenderer::Run(const float* inL, const float* inR, float* outL, float* outR, int32_t n) {
  if (n > maxBlock_) Fail("internal: block of " + std::to_string(n) + " samples exceeds the setup");
  inChanges_->Clear();
  outChanges_->Clear();
  int64_t end = position_ + n;
  // Takes the points before the block's end: at position 512 with n = 256, a point at 600 gets
  // offset 88 and one at 768 waits for the next block. The clamp to 0 matters only for a negative
  // sample.
  while (next_ < points_.size() && points_[next_].sample < end) {
    const auto& p = points_[next_++];
    int64_t offset = std::max<int64_t>(0, p.sample - position_);
    inChanges_->Add(p.id, static_cast<int32_t>(offset), p.value);
  }
  if (!inputs_.empty()) {
    inPtrs_[0][0] = const_cast<float*>(inL);
    inPtrs_[0][1] = const_cast<float*>(inR);
  }
  outPtrs_[0][0] = outL;
  outPtrs_[0][1] = outR;

  context_.projectTimeSamples = position_;
  context_.continousTimeSamples = position_;
  // Counted in quarter notes, not seconds: 96000 samples at 48 kHz last 2 s, and 2 * (120 / 60)
  // gives 4.0.
  context_.projectTimeMusic = double(position_) / sampleRate_ * (context_.tempo / 60.0);

  ProcessData data{};
  data.processMode = processMode_;
  data.symbolicSampleSize = kSample32;
  data.numSamples = n;
  data.numInputs = static_cast<int32_t>(inputs_.size());
  data.numOutputs = static_cast<int32_t>(outputs_.size());
  data.inputs = inputs_.empty() ? nullptr : inputs_.data();
  data.outputs = outputs_.data();
  data.inputParameterChanges = inChanges_->changes();
  data.outputParameterChanges = outChanges_->changes();
  data.inputEvents = inEvents_->list();
  data.outputEvents = outEvents_->list();
  data.processContext = &context_;
  for (auto& b : outputs_) b.silenceFlags = 0;
  for (auto& b : inputs_) b.silenceFlags = 0;

  tresult r = instance_.Process(data);
  if (r != kResultOk) {
    Fail("the plug-in's process call failed at sample " + std::to_string(position_) + " (result " +
         std::to_string(r) + ")");
  }
  // Moves on only after a successful call, so the failure message above names the first sample of
  // the failed block.
  position_ = end;
}

}  // namespace kestrel::tools
