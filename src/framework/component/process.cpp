// The process call: validation, buffer mapping, transport, events, parameter
// change collection and the sample-accurate loop.
#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "framework/bus/configuration.h"
#include "framework/component/component_impl.h"
#include "framework/param/parameter.h"
#include "midi/event.h"
#include "vst3/host_access.h"

namespace kestrel::framework {

namespace {

// The process context's transport, filled when a processor first asks for
// it in a block or chunk: the host's record, and for a chunk that starts
// `offset` samples into a playing block its positions moved by as much.
void fillTransport(process::TransportInfo& t, const void* source, int64_t offset,
                   double sampleRate) {
  const auto* host = static_cast<const vst3::ProcessContext*>(source);
  // Copied from a constant: zeroing the record in place compiles to a string
  // store whose start-up costs more than the rest of a short call's
  // bookkeeping.
  static constexpr process::TransportInfo kNoTransport{};
  t = kNoTransport;
  if (host == nullptr) return;
  const uint32_t s = host->state;
  t.IsPlaying = (s & vst3::kPlaying) != 0;
  t.IsRecording = (s & vst3::kRecording) != 0;
  t.IsCycling = (s & vst3::kCycleActive) != 0;
  t.HasTempo = (s & vst3::kTempoValid) != 0;
  t.HasTimeSignature = (s & vst3::kTimeSigValid) != 0;
  t.HasMusicalTime = (s & vst3::kProjectTimeMusicValid) != 0;
  t.HasBarPosition = (s & vst3::kBarPositionValid) != 0;
  t.HasCycle = (s & vst3::kCycleValid) != 0;
  t.HasContinuousTime = (s & vst3::kContTimeValid) != 0;
  if (t.HasTempo) t.Tempo = host->tempo;
  if (t.HasTimeSignature) {
    t.TimeSigNumerator = host->timeSigNumerator;
    t.TimeSigDenominator = host->timeSigDenominator;
  }
  if (t.HasMusicalTime) t.ProjectTimeMusic = host->projectTimeMusic;
  if (t.HasBarPosition) t.BarPositionMusic = host->barPositionMusic;
  if (t.HasCycle) {
    t.CycleStartMusic = host->cycleStartMusic;
    t.CycleEndMusic = host->cycleEndMusic;
  }
  t.ProjectTimeSamples = host->projectTimeSamples;
  if (t.HasContinuousTime) t.ContinuousTimeSamples = host->continousTimeSamples;
  if ((s & vst3::kClockValid) != 0) t.SamplesToNextClock = host->samplesToNextClock;
  if (offset <= 0 || !t.IsPlaying) return;
  t.ProjectTimeSamples += offset;
  if (t.HasContinuousTime) t.ContinuousTimeSamples += offset;
  if (t.HasTempo && t.Tempo > 0) {
    const double samplesPerBeat = 60.0 / t.Tempo * sampleRate;
    if (t.HasMusicalTime && samplesPerBeat > 0) {
      t.ProjectTimeMusic += static_cast<double>(offset) / samplesPerBeat;
    }
  }
}

// The part of `ch` from `start` up to min(length, end); false when the
// channel is not longer than start.
bool cutChannel(const process::Channel& ch, int64_t start, int64_t end, process::Channel& out) {
  const int64_t len = static_cast<int64_t>(ch.size());
  if (len <= start) return false;
  const int64_t stop = std::min(len, end);
  out = ch.subspan(static_cast<size_t>(start), static_cast<size_t>(stop - start));
  return true;
}

void cutBuses(std::vector<process::BusBuffers>& full, std::vector<process::BusBuffers>& chunk,
              std::vector<process::Channel>& flat, int64_t start, int64_t end) {
  for (size_t b = 0; b < full.size() && b < chunk.size(); ++b) {
    chunk[b].Channels.clear();
    for (const process::Channel& ch : full[b].Channels) {
      process::Channel cut;
      if (!cutChannel(ch, start, end, cut)) continue;
      chunk[b].Channels.push_back(cut);
      flat.push_back(cut);
    }
  }
}

// Zeroes the host's channels of an output bus that no processor call wrote,
// so the host never plays back whatever its buffers held.
void silenceHostBus(vst3::AudioBusBuffers& bus, size_t len) {
  float** ptrs = getChannelBuffers32(&bus);
  if (ptrs == nullptr || len == 0) return;
  for (int32_t c = 0; c < bus.numChannels; ++c) {
    if (ptrs[c] != nullptr) std::fill_n(ptrs[c], len, 0.0f);
  }
}

// Silence on every output channel of the call, in the sample size the host
// announced, with the silence flags set: the answer to a block that comes
// before processing has started.
void silenceAllOutputs(const vst3::ProcessData& data) {
  if (data.outputs == nullptr || data.numOutputs <= 0 || data.numSamples <= 0) return;
  const auto len = static_cast<size_t>(data.numSamples);
  for (int32_t b = 0; b < data.numOutputs; ++b) {
    vst3::AudioBusBuffers& bus = data.outputs[b];
    if (bus.numChannels <= 0) continue;
    if (data.symbolicSampleSize == vst3::kSample64) {
      double** ptrs = bus.channelBuffers64;
      if (ptrs == nullptr) continue;
      for (int32_t c = 0; c < bus.numChannels; ++c) {
        if (ptrs[c] != nullptr) std::fill_n(ptrs[c], len, 0.0);
      }
    } else {
      silenceHostBus(bus, len);
    }
    bus.silenceFlags = bus.numChannels >= 64 ? ~uint64_t{0} : (uint64_t{1} << bus.numChannels) - 1;
  }
}

// True when the valid mapping `m` was made from the same host buses, channel
// counts, channel pointers and block length as this call brings: with no
// bus activity changed since, the lists mapBuses would write are then the
// ones it wrote last time. Walked by pointer, with nothing kept per bus but
// what is compared: this is most of the usual call's bookkeeping.
[[gnu::always_inline]] inline bool sameHostBuses(const busMapping& m,
                                                 const std::vector<process::Channel>& flat,
                                                 const vst3::AudioBusBuffers* host,
                                                 int32_t hostCount, size_t len) {
  if (host != m.host || hostCount != m.hostCount || len != m.length || flat.size() != m.filled) {
    return false;
  }
  const process::Channel* mapped = flat.data();
  const busMapping::walkedBus* was = m.buses.data();
  const busMapping::walkedBus* const end = m.walkedEnd;
  for (; was != end; ++was, ++host) {
    float* const* ptrs = host->channelBuffers32;
    if (host->numChannels != was->hostChannels || ptrs != was->hostPointers) return false;
    // A stereo bus (most are) without the loop.
    if (was->ownChannels == 2) {
      if (ptrs[0] != mapped[0].data() || ptrs[1] != mapped[1].data()) return false;
      mapped += 2;
      continue;
    }
    const process::Channel* const busEnd = mapped + was->ownChannels;
    for (; mapped != busEnd; ++mapped, ++ptrs) {
      if (*ptrs != mapped->data()) return false;
    }
  }
  return true;
}

// Sets the flat channel list of one direction and every bus view of it from
// the host's buses; returns the number of buses mapped. A bus is mapped only
// when it is active, the host gives it its channel count and every channel
// pointer is set; its channels then go, in order, to its view and to `flat`.
// When the host brings what it brought last time (see sameHostBuses) the lists
// already hold the mapping; otherwise `memo` records what this one is made of,
// with `activity`, the configuration's count loaded before any flag is read.
//
// The lists are written in place and sized once per bus (a no-op when the
// host gives the same buses as last time) instead of emptied and refilled
// channel by channel: the room for every channel was made with the views.
// Sizes and data pointers are held in locals, since a channel store could
// otherwise be taken to change them. Out of line: it runs only when the host
// brings other buses than last time, and inlined into mapBuses it would tie
// up registers in the usual call.
[[gnu::noinline]] int32_t remapBuses(busMapping& memo, std::vector<process::Channel>& flat,
                                     std::vector<process::BusBuffers>& views,
                                     const vst3::AudioBusBuffers* host, int32_t hostCount,
                                     size_t len, uint64_t activity) {
  memo.valid = memo.buses.size() >= views.size();
  memo.activity = activity;
  memo.host = host;
  memo.hostCount = hostCount;
  memo.length = len;
  busMapping::walkedBus* record = memo.valid ? memo.buses.data() : nullptr;
  process::BusBuffers* const viewsBegin = views.data();
  process::BusBuffers* view = viewsBegin;
  process::BusBuffers* const viewsEnd = view + views.size();
  const vst3::AudioBusBuffers* const hostEnd =
      host != nullptr && hostCount > 0 ? host + hostCount : host;
  process::Channel* flatData = flat.data();
  size_t flatSize = flat.size();
  size_t filled = 0;
  int32_t mapped = 0;
  for (; view != viewsEnd && host != hostEnd; ++view, ++host) {
    std::vector<process::Channel>& own = view->Channels;
    const bus::Info* info = view->BusInfo;
    float* const* ptrs = host->channelBuffers32;
    // Read once: the mapping is made from one reading of the flag.
    const bool active = info != nullptr && info->Active();
    if (record != nullptr) {
      if (info == nullptr || info->active == nullptr) {
        memo.valid = false;
        record = nullptr;
      } else {
        *record = {host->numChannels, 0, host->channelBuffers32};
      }
    }
    if (info == nullptr || info->ChannelCount != host->numChannels || !active ||
        (info->ChannelCount > 0 && ptrs == nullptr)) {
      own.clear();
      if (record != nullptr) ++record;
      continue;
    }
    const size_t count = static_cast<size_t>(std::max(info->ChannelCount, 0));
    if (own.size() != count) own.resize(count);
    if (flatSize < filled + count) {
      flatSize = filled + count;
      flat.resize(flatSize);
      flatData = flat.data();
    }
    // Written while checked: a bus with a null channel pointer ends up
    // empty, and what was written of it in the flat list is overwritten by
    // the next bus or cut off at the end.
    process::Channel* const run = flatData + filled;
    process::Channel* const ownData = own.data();
    size_t c = 0;
    for (; c < count && ptrs[c] != nullptr; ++c) {
      const process::Channel channel(ptrs[c], len);
      run[c] = channel;
      ownData[c] = channel;
    }
    if (c < count) {
      // Not remembered: whether the host mended the pointer is not checked.
      own.clear();
      memo.valid = false;
      record = nullptr;
      continue;
    }
    filled += count;
    ++mapped;
    if (record != nullptr) (record++)->ownChannels = static_cast<int32_t>(count);
  }
  memo.walkedEnd =
      memo.buses.data() + std::min(static_cast<size_t>(view - viewsBegin), memo.buses.size());
  for (; view != viewsEnd; ++view) view->Channels.clear();  // the host gave fewer buses
  if (flatSize != filled) flat.resize(filled);
  memo.filled = filled;
  memo.mapped = mapped;
  return mapped;
}

// mapBuses with the check for a call like the last one inline: the rewrite
// is out of line, so that it does not tie up registers in the usual call.
[[gnu::always_inline]] inline int32_t mapBuses(busMapping& memo,
                                               std::vector<process::Channel>& flat,
                                               std::vector<process::BusBuffers>& views,
                                               const vst3::AudioBusBuffers* host, int32_t hostCount,
                                               size_t len, uint64_t activity) {
  if (memo.valid && activity == memo.activity && sameHostBuses(memo, flat, host, hostCount, len)) {
    return memo.mapped;
  }
  return remapBuses(memo, flat, views, host, hostCount, len, activity);
}

}  // namespace

// Inline in both entry points below: the host's, which returns only whether
// the call was done (no Error to make, return through memory and destroy on
// every block), and Process, which makes the Error.
inline componentImpl::processOutcome componentImpl::process(vst3::ProcessData* data) {
  if (data == nullptr) return processOutcome::nilData;
  if (!processing_.load()) {
    // A host that is late with setProcessing(true) plays what it gets back.
    silenceAllOutputs(*data);
    return processOutcome::done;
  }
  // Process calls of one instance never overlap: the audio thread owns the
  // state's hot path.
  auto guard = state_.readAsOwner();
  if (!guard) return processOutcome::notSetUp;
  // The observer's record is made out of line: nothing of it is read in the
  // usual call.
  if (hostCallObserver_ != nullptr) [[unlikely]] {
    traceProcess(*data);
  }
  if (data->symbolicSampleSize != vst3::kSample32) return processOutcome::unsupportedSampleSize;

  processState& st = *guard;
  process::Context& ctx = st.ctx;
  const size_t len = static_cast<size_t>(std::max<int32_t>(data->numSamples, 0));
  ctx.SampleRate = sampleRate();
  ctx.ResetCounters();
  ctx.numSamples = static_cast<int64_t>(len);
  ctx.hasNumSamples = true;
  ctx.eventBuffer.ClearAll();
  // The transport's reader is set by the full path, which the usual call
  // always follows; outside a chunk its offset is 0 (a chunk restores it).
  ctx.transportSource = data->processContext;
  ctx.transportReady = false;

  // The host's lists are counted once, here (events first); the full path
  // reads them from these counts. A call that brings any goes there at once,
  // so that no count is kept through the rest of the usual call; the full
  // path reads nothing of a list whose count is not positive, so those pass 0.
  const int32_t events = data->inputEvents != nullptr ? getEventCount(data->inputEvents) : 0;
  if (events > 0) [[unlikely]] {
    processEvents(st, data, events);
    return processOutcome::done;
  }
  const int32_t queues = data->inputParameterChanges != nullptr
                             ? getParameterChangeCount(data->inputParameterChanges)
                             : 0;
  if (queues > 0) {
    processBlock(st, data, 0, queues);
    return processOutcome::done;
  }
  // The usual call: no events in, no parameter changes, no note output to
  // send, and the buses of the last call, all of them mapped. It needs only
  // the program check and the audio routine; everything else runs out of
  // line, so that this path keeps its values in registers.
  // The length is read back from the context rather than kept through the
  // host's calls above.
  if (st.usualBuses &&
      (data->outputEvents == nullptr || st.noteOutputBus == nullptr ||
       !st.noteOutputBus->Active()) &&
      st.usualActivity == st.buses->ActivityChanges()) {
    const auto length = static_cast<size_t>(ctx.numSamples);
    if (sameHostBuses(st.inputMapping, ctx.Input, data->inputs, data->numInputs, length) &&
        sameHostBuses(st.outputMapping, ctx.Output, data->outputs, data->numOutputs, length)) {
      if (programs_) programs_->applyPending(nullptr, 0);  // no changes to read
      processor_->ProcessAudio(ctx);
      return processOutcome::done;
    }
  }
  processBlock(st, data, 0, 0);
  return processOutcome::done;
}

bool componentImpl::ProcessForHost(vst3::ProcessData* data) {
  return process(data) == processOutcome::done;
}

Error componentImpl::Process(vst3::ProcessData* data) {
  switch (process(data)) {
    case processOutcome::done:
      return {};
    case processOutcome::nilData:
      return ErrNilProcessData;
    case processOutcome::notSetUp:
      return ErrProcessingNotSetUp;
    case processOutcome::unsupportedSampleSize:
      return ErrUnsupportedSampleSize;
  }
  return {};
}

void componentImpl::processEvents(processState& st, vst3::ProcessData* data, int32_t events) {
  const int32_t queues = data->inputParameterChanges != nullptr
                             ? getParameterChangeCount(data->inputParameterChanges)
                             : 0;
  processBlock(st, data, events, queues);
}

void componentImpl::traceProcess(const vst3::ProcessData& data) {
  observe("IAudioProcessor.process", data.numSamples, data.numInputs, data.numOutputs, 0);
}

// Every call the lean path above does not take: the set-up of the context is
// done and the host's lists counted.
void componentImpl::processBlock(processState& st, vst3::ProcessData* data, int32_t events,
                                 int32_t queues) {
  process::Context& ctx = st.ctx;
  ctx.transportFill = fillTransport;
  ctx.eventScratch.clear();
  // mapBuses sets both channel lists and every bus view whole, so nothing is
  // emptied first.
  int32_t mappedOutputs = 0;
  if (ctx.Buses != nullptr && st.buses != nullptr) {
    const size_t len = static_cast<size_t>(ctx.numSamples);
    const uint64_t activity = st.buses->ActivityChanges();
    mapBuses(st.inputMapping, ctx.Input, ctx.Buses->InputBuses, data->inputs, data->numInputs, len,
             activity);
    mappedOutputs = mapBuses(st.outputMapping, ctx.Output, ctx.Buses->OutputBuses, data->outputs,
                             data->numOutputs, len, activity);
    // Both mappings were made, or found current, at this count.
    st.usualBuses =
        st.inputMapping.valid && st.outputMapping.valid && mappedOutputs == data->numOutputs;
    st.usualActivity = activity;
  } else {
    st.usualBuses = false;
    ctx.Input.clear();
    ctx.Output.clear();
  }
  if (data->inputEvents != nullptr) collectEvents(st, data->inputEvents, events);
  if (data->inputParameterChanges != nullptr)
    collectChanges(st, data->inputParameterChanges, queues);

  const int64_t count = ctx.ChangeCount();
  if (programs_) programs_->applyPending(ctx.paramChanges.data(), count);

  const int64_t n = ctx.numSamples;
  // When every host output bus was mapped the processor wrote all of them.
  const bool allOutputsMapped = mappedOutputs == data->numOutputs;
  if (count == 0) {
    // The input queue was emptied above: with no events nothing is published.
    if (!ctx.eventScratch.empty()) publishEvents(st, 0, n);
    processor_->ProcessAudio(ctx);
    if (data->outputEvents != nullptr) sendOutputNotes(st, data->outputEvents, 0);
    if (!allOutputsMapped) silenceUnmappedOutputs(st, data);
    return;
  }

  ctx.SortParameterChanges();
  // The block's full lists are set aside while the chunks run.
  std::swap(ctx.Input, st.chunkInput);
  std::swap(ctx.Output, st.chunkOutput);
  struct restoreLists {
    process::Context& ctx;
    processState& st;
    ~restoreLists() {
      std::swap(ctx.Input, st.chunkInput);
      std::swap(ctx.Output, st.chunkOutput);
    }
  } restore{ctx, st};

  const process::ParameterChange* changes = ctx.paramChanges.data();
  int64_t last = 0;
  int64_t i = 0;
  while (i < count) {
    const int64_t o = std::min(changes[i].SampleOffset, n);
    if (last < o) {
      processChunk(st, data->outputEvents, last, o);
      last = o;
    }
    int64_t j = i;
    while (j < count && changes[j].SampleOffset == changes[i].SampleOffset) {
      trace("IAudioProcessor.process.parameter", changes[j].ParamID, changes[j].SampleOffset, 0,
            changes[j].Value);
      ++j;
    }
    applyGroup(st, i, j);
    i = j;
  }
  if (last < n) processChunk(st, data->outputEvents, last, n);
  if (!allOutputsMapped) silenceUnmappedOutputs(st, data);
  return;
}

void componentImpl::silenceUnmappedOutputs(processState& st, vst3::ProcessData* data) {
  process::Context& ctx = st.ctx;
  if (ctx.Buses == nullptr) {
    // Before setupProcessing nothing is mapped: the whole call is silence.
    silenceAllOutputs(*data);
    return;
  }
  if (data->numOutputs <= 0 || data->outputs == nullptr) return;
  const std::vector<process::BusBuffers>& views = ctx.Buses->OutputBuses;
  const size_t len = static_cast<size_t>(ctx.numSamples);
  for (size_t b = 0; b < static_cast<size_t>(data->numOutputs); ++b) {
    if (b < views.size() && !views[b].Channels.empty()) continue;
    silenceHostBus(data->outputs[b], len);
  }
}

void componentImpl::collectEvents(processState& st, vst3::IEventList* list, int32_t count) {
  std::vector<midi::Event>& block = st.ctx.eventScratch;
  vst3::Event hostEvent{};
  for (int32_t k = 0; k < count; ++k) {
    if (getEvent(list, k, &hostEvent) != vst3::kResultOk) continue;
    const int32_t type = getEventType(&hostEvent);
    midi::Event e;
    if (type == vst3::kNoteOnEvent) {
      const vst3::NoteOnEvent* on = getNoteOnEvent(&hostEvent);
      e.Type = midi::EventType::NoteOn;
      e.Channel = static_cast<uint8_t>(on->channel);
      e.Data1 = static_cast<uint8_t>(on->pitch);
      e.Data2 = midi::VelocityFromHost(on->velocity);
    } else if (type == vst3::kNoteOffEvent) {
      const vst3::NoteOffEvent* off = getNoteOffEvent(&hostEvent);
      e.Type = midi::EventType::NoteOff;
      e.Channel = static_cast<uint8_t>(off->channel);
      e.Data1 = static_cast<uint8_t>(off->pitch);
      e.Data2 = midi::VelocityFromHost(off->velocity);
    } else {
      continue;
    }
    e.Offset = hostEvent.sampleOffset;
    block.push_back(e);
  }
}

void componentImpl::collectChanges(processState& st, vst3::IParameterChanges* changes,
                                   int32_t queues) {
  process::Context& ctx = st.ctx;
  process::ParameterChange* slots = ctx.paramChanges.data();
  const int64_t capacity = static_cast<int64_t>(ctx.paramChanges.size());
  int64_t filled = 0;
  int64_t coalesced = 0;
  int64_t dropped = 0;
  for (int32_t q = 0; q < queues; ++q) {
    vst3::IParamValueQueue* queue = getParameterData(changes, q);
    if (queue == nullptr) continue;
    const uint32_t id = getParameterId(queue);
    const int32_t points = getPointCount(queue);
    for (int32_t p = 0; p < points; ++p) {
      int32_t offset = 0;
      double value = 0;
      if (getPoint(queue, p, &offset, &value) != vst3::kResultOk) continue;
      if (filled < capacity) {
        slots[filled++] = process::ParameterChange{id, value, offset};
        continue;
      }
      int64_t k = filled - 1;
      while (k >= 0 && slots[k].ParamID != id) --k;
      if (k >= 0) {
        slots[k].Value = value;
        slots[k].SampleOffset = offset;
        ++coalesced;
      } else {
        ++dropped;
      }
    }
  }
  ctx.changeCount.store(filled, std::memory_order_relaxed);
  ctx.coalescedCount.store(coalesced, std::memory_order_relaxed);
  ctx.droppedCount.store(dropped, std::memory_order_relaxed);
}

void componentImpl::publishEvents(processState& st, int64_t start, int64_t end) {
  midi::EventQueue& in = st.ctx.eventBuffer.Input;
  in.Clear();
  for (const midi::Event& e : st.ctx.eventScratch) {
    if (e.Offset < start || e.Offset >= end) continue;
    midi::Event shifted = e;
    shifted.Offset = static_cast<int32_t>(e.Offset - start);
    in.Add(shifted);
  }
}

void componentImpl::sendOutputNotes(processState& st, vst3::IEventList* list, int64_t start) {
  if (list == nullptr || st.noteOutputBus == nullptr || !st.noteOutputBus->Active()) return;
  process::Context& ctx = st.ctx;
  std::vector<midi::Event>& out = ctx.dispatchScratch;
  out.clear();
  ctx.eventBuffer.Output.AppendAllEvents(out);
  const int64_t chunkLen = ctx.NumSamples();
  for (const midi::Event& e : out) {
    if (e.Offset < 0 || e.Offset >= chunkLen) continue;
    if (e.Note() >= 128 || e.Velocity() >= 128 || e.Channel > 15) continue;
    if (e.Type != midi::EventType::NoteOn && e.Type != midi::EventType::NoteOff) continue;
    const float velocity = static_cast<float>(static_cast<double>(e.Velocity()) / 127.0);
    addOutputNote(list, e.Type == midi::EventType::NoteOn, static_cast<int32_t>(start + e.Offset),
                  e.Channel, e.Note(), velocity);
  }
  out.clear();
  ctx.eventBuffer.Output.Clear();
}

void componentImpl::processChunk(processState& st, vst3::IEventList* outputEvents, int64_t start,
                                 int64_t end) {
  process::Context& ctx = st.ctx;
  const int64_t blockLen = ctx.numSamples;
  ctx.numSamples = std::max<int64_t>(end - start, 0);
  ctx.Input.clear();
  ctx.Output.clear();
  const bool views = ctx.Buses != nullptr;
  if (views) {
    cutBuses(ctx.Buses->InputBuses, st.chunkInputBuses, ctx.Input, start, end);
    cutBuses(ctx.Buses->OutputBuses, st.chunkOutputBuses, ctx.Output, start, end);
    std::swap(ctx.Buses->InputBuses, st.chunkInputBuses);
    std::swap(ctx.Buses->OutputBuses, st.chunkOutputBuses);
  } else {
    process::Channel cut;
    for (const process::Channel& ch : st.chunkInput) {
      if (cutChannel(ch, start, end, cut)) ctx.Input.push_back(cut);
    }
    for (const process::Channel& ch : st.chunkOutput) {
      if (cutChannel(ch, start, end, cut)) ctx.Output.push_back(cut);
    }
  }
  publishEvents(st, start, end);

  ctx.transportOffset = start;
  ctx.transportReady = false;

  // Restores the block's view even when the effect's audio routine throws.
  struct restoreChunk {
    process::Context& ctx;
    processState& st;
    bool views;
    int64_t blockLen;
    ~restoreChunk() {
      ctx.transportOffset = 0;
      ctx.transportReady = false;
      if (views) {
        std::swap(ctx.Buses->InputBuses, st.chunkInputBuses);
        std::swap(ctx.Buses->OutputBuses, st.chunkOutputBuses);
      }
      ctx.numSamples = std::max<int64_t>(blockLen, 0);
    }
  } restore{ctx, st, views, blockLen};

  processor_->ProcessAudio(ctx);
  sendOutputNotes(st, outputEvents, start);
}

void componentImpl::applyGroup(processState& st, int64_t first, int64_t last) {
  process::Context& ctx = st.ctx;
  const process::ParameterChange* changes = ctx.paramChanges.data();
  if (programs_) {
    for (int64_t k = first; k < last; ++k) {
      if (changes[k].ParamID == programs_->parameterID()) {
        programs_->selectFromAutomation(changes[k].Value);
      }
    }
  }
  framework::AutomationParameterProcessor* observer = automationObserver_;
  for (int64_t k = first; k < last; ++k) {
    const process::ParameterChange& c = changes[k];
    if (programs_ && c.ParamID == programs_->parameterID()) continue;
    ctx.ApplyParameterChange(c);
    if (observer != nullptr && std::isfinite(c.Value) && ctx.params != nullptr &&
        ctx.params->Get(c.ParamID) != nullptr) {
      observer->AutomationParameterChanged(c.ParamID, std::clamp(c.Value, 0.0, 1.0));
    }
  }
}

}  // namespace kestrel::framework
