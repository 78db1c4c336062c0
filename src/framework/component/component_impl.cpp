/*
 * Carries the host's lifecycle, set-up and bus calls to the processor and builds the state that
 * process calls work on. The constructor publishes a first state without bus views;
 * SetupProcessing initializes the processor, then publishes a full replacement built from the
 * stored bus configuration. SetActive, SetupProcessing and the processor's Terminate run under
 * mu_, while the values shared outside it are atomics or the published state. Optional processor
 * abilities are found with dynamic_cast, and a processor without one simply skips that step.
 */
#include "framework/component/component_impl.h"

#include <bit>
#include <cmath>
#include <utility>

#include "core/format.h"
#include "framework/bus/configuration.h"
#include "framework/param/parameter.h"
#include "vst3/errors.h"

namespace kestrel::framework {

const Error ErrNilProcessData = Error::New("process: nil process data");
const Error ErrProcessingNotSetUp = Error::New("process: processing not set up");
const Error ErrUnsupportedSampleSize =
    Error::New("process: host requested an unsupported sample size");
const Error ErrNilProcessSetup = Error::New("setup processing: nil process setup");
const Error ErrSetupSampleSize =
    Error::New("setup processing: host requested an unsupported sample size");
const Error ErrNoProcessor = Error::New("component has no processor");
const Error ErrNoRegistry = Error::New("processor has no parameter registry");

namespace {
constexpr int32_t kInitialBlockSize = 8192;
constexpr double kInitialSampleRate = 48000;
// The least room reserved for output events, however little the processor asks for.
constexpr int32_t kMinOutputEventCapacity = 128;
}  // namespace

componentImpl::componentImpl(std::unique_ptr<framework::Processor> processor)
    : processor_(std::move(processor)) {
  // Both casts give null when the processor lacks the ability, and trace() and traceHostCall()
  // test for that. The pointers are into the object processor_ owns.
  hostCallObserver_ = dynamic_cast<framework::HostCallObserver*>(processor_.get());
  automationObserver_ = dynamic_cast<framework::AutomationParameterProcessor*>(processor_.get());
  maxBlockSize_ = kInitialBlockSize;
  // Until SetupProcessing there are no bus views, so nothing is mapped.
  state_.publish(makeState(kInitialBlockSize, kInitialBlockSize, registry(), nullptr));
}

componentImpl::~componentImpl() = default;

Error componentImpl::attachFactoryPrograms() {
  auto* provider = dynamic_cast<framework::FactoryProgramProvider*>(processor_.get());
  if (provider == nullptr) return {};
  // The callback holds a bare pointer into the processor. programs_ is declared after processor_
  // and so destroyed before it, which keeps the pointer valid for as long as the callback exists.
  auto made = factoryPrograms::New(provider->FactoryPrograms(), registry(),
                                   [provider](int32_t i) { provider->ApplyFactoryProgram(i); });
  // Returning before the move leaves programs_ as it was, so a failed build attaches nothing.
  if (made.err) return made.err;
  programs_ = std::move(made.value);
  return {};
}

bus::Configuration* componentImpl::buses() const {
  // The stored pointer wins. Before Initialize or SetupProcessing has stored one, the processor is
  // asked directly, so bus queries can be answered that early.
  if (bus::Configuration* stored = busConfig_.load()) return stored;
  return processor_ ? processor_->GetBuses() : nullptr;
}

param::Registry* componentImpl::registry() const {
  return processor_ ? processor_->GetParameters() : nullptr;
}

const ProgramListView* componentImpl::programList() {
  return programs_ ? &programs_->view() : nullptr;
}

void componentImpl::traceHostCall(const framework::HostCall& call) {
  if (hostCallObserver_ != nullptr) hostCallObserver_->ObserveHostCall(call);
}

void componentImpl::observe(const char* method, int64_t a, int64_t b, int64_t c, double f) {
  framework::HostCall call;
  call.Method = method;
  call.Int = {a, b, c};
  call.Float = f;
  // No null test here: trace() makes it before calling.
  hostCallObserver_->ObserveHostCall(call);
}

std::unique_ptr<componentImpl::processState> componentImpl::makeState(
    int32_t maxBlockSize, int32_t changeSlots, param::Registry* reg,
    const bus::Configuration* config) {
  auto st = std::make_unique<processState>(maxBlockSize, changeSlots, reg);
  if (config != nullptr) {
    st->ctx.AttachBusViews(*config);
    // The chunk lists get the capacity of the context's own lists, so filling them with up to that
    // many channels during a process call does not allocate.
    st->chunkInput.reserve(st->ctx.Input.capacity());
    st->chunkOutput.reserve(st->ctx.Output.capacity());
    for (const process::BusBuffers& view : st->ctx.Buses->InputBuses) {
      process::BusBuffers chunk;
      chunk.BusInfo = view.BusInfo;
      chunk.Channels.reserve(view.Channels.capacity());
      // One chunk view for each context view, in the same order, so an index means the same bus in
      // both lists. The channels start empty; only the room for them is made here.
      st->chunkInputBuses.push_back(std::move(chunk));
    }
    for (const process::BusBuffers& view : st->ctx.Buses->OutputBuses) {
      process::BusBuffers chunk;
      chunk.BusInfo = view.BusInfo;
      chunk.Channels.reserve(view.Channels.capacity());
      st->chunkOutputBuses.push_back(std::move(chunk));
    }
    // One mapping entry per bus view, again matched by index.
    st->inputMapping.buses.resize(st->ctx.Buses->InputBuses.size());
    st->outputMapping.buses.resize(st->ctx.Buses->OutputBuses.size());
    // Points into the configuration's EventBuses, so that vector must not change while this state
    // is in use. It is null when there is no event output, and then no event room is reserved.
    st->noteOutputBus = config->Bus(bus::kEvent, bus::kOutput, 0);
    st->buses = config;
    if (st->noteOutputBus != nullptr) {
      int32_t capacity = kMinOutputEventCapacity;
      if (auto* p = dynamic_cast<framework::OutputEventCapacityProvider*>(processor_.get())) {
        // A processor asking for 64 still gets 128; one asking for 512 gets 512. The floor also
        // keeps a zero or negative answer from reaching the size_t casts below.
        capacity = std::max(capacity, p->OutputEventCapacity(maxBlockSize));
      }
      st->ctx.eventBuffer.ReserveOutputEvents(static_cast<size_t>(capacity));
      st->ctx.dispatchScratch.reserve(static_cast<size_t>(capacity));
    }
  }
  return st;
}

// --- Lifecycle ---

Error componentImpl::Initialize(void* hostContext) {
  (void)hostContext;
  trace("IComponent.initialize");
  // The host has not given a sample rate yet, so the processor starts at 48000; SetupProcessing
  // initializes it again with the host's values.
  if (Error err = processor_->Initialize(kInitialSampleRate, maxBlockSize_)) return err;
  // Read after the processor's Initialize, so a configuration made there is the one stored. The
  // pointer is kept, not a copy, and a failed Initialize stores nothing.
  busConfig_.store(processor_->GetBuses());
  return {};
}

Error componentImpl::Terminate() {
  trace("IComponent.terminate");
  auto* t = dynamic_cast<framework::TerminatingProcessor*>(processor_.get());
  if (t == nullptr) return {};
  std::lock_guard lock(mu_);
  // A second call succeeds without reaching the processor again. The flag is set only after
  // success, so a failed Terminate can be tried again.
  if (terminated_) return {};
  if (Error err = t->Terminate()) return err;
  terminated_ = true;
  return {};
}

std::array<uint8_t, 16> componentImpl::GetControllerClassID() {
  trace("IComponent.getControllerClassId");
  return {};
}

Error componentImpl::SetIOMode(int32_t mode) {
  trace("IComponent.setIoMode", mode);
  return {};
}

Error componentImpl::SetActive(bool state) {
  trace("IComponent.setActive", state ? 1 : 0);
  std::lock_guard lock(mu_);
  active_ = state;
  if (!state) {
    // mu_ excludes SetupProcessing, the only writer of the published state.
    // The counters are atomic. The event queues are the audio thread's (a
    // process call may be running: hosts need not stop processing first);
    // every process call empties them before use, so no event outlives a
    // deactivation.
    if (processState* st = state_.unsafeGet()) st->ctx.ResetCounters();
  }
  // Frees replaced states no process call holds any more.
  state_.collect();
  // Still under mu_, so the processor's SetActive does not overlap the Initialize made by
  // SetupProcessing.
  return processor_->SetActive(state);
}

Error componentImpl::CanProcessSampleSize(int32_t size) {
  trace("IAudioProcessor.canProcessSampleSize", size);
  // The same rule as in SetupProcessing, which refuses any other size.
  if (size == vst3::kSample32) return {};
  return vst3::ErrNotImplemented;
}

uint32_t componentImpl::GetLatencySamples() {
  trace("IAudioProcessor.getLatencySamples");
  return static_cast<uint32_t>(processor_->GetLatencySamples());
}

uint32_t componentImpl::GetTailSamples() {
  trace("IAudioProcessor.getTailSamples");
  return static_cast<uint32_t>(processor_->GetTailSamples());
}

Error componentImpl::SetupProcessing(const ProcessSetup* setup) {
  // Tested before the trace, which reads the setup's fields.
  if (setup == nullptr) return ErrNilProcessSetup;
  std::lock_guard lock(mu_);
  trace("IAudioProcessor.setupProcessing", setup->MaxSamplesPerBlock, setup->ProcessMode,
        setup->SymbolicSampleSize, setup->SampleRate);
  // Only 32-bit processing exists: refusing the setup, not every later
  // block, tells the host before it starts.
  if (setup->SymbolicSampleSize != vst3::kSample32) return ErrSetupSampleSize;
  // The double is kept as its bit pattern in an integer atomic; sampleRate() turns it back.
  sampleRateBits_.store(std::bit_cast<uint64_t>(setup->SampleRate));
  // Zero or a negative size keeps the earlier value: after a setup with 512, a setup with 0 still
  // initializes for 512.
  if (setup->MaxSamplesPerBlock > 0) maxBlockSize_ = setup->MaxSamplesPerBlock;
  // A failure returns before anything is published, so process calls go on with the previous
  // state. The sample rate and block size stored above are kept all the same.
  if (Error err = processor_->Initialize(setup->SampleRate, maxBlockSize_)) {
    return Error::Context("setup processing: initialize processor", err);
  }
  // Fills the pointer only when Initialize has not; the state built next needs it for its bus
  // views.
  if (busConfig_.load() == nullptr) busConfig_.store(processor_->GetBuses());
  // A process call may still use the previous state: it is freed once none
  // is inside (never waited for).
  state_.publish(makeState(maxBlockSize_, process::ChangeSlotsFor(maxBlockSize_), registry(),
                           busConfig_.load()));
  return {};
}

Error componentImpl::SetProcessing(bool state) {
  trace("IAudioProcessor.setProcessing", state ? 1 : 0);
  if (auto* p = dynamic_cast<framework::ProcessingStateProcessor*>(processor_.get())) {
    // A refusal leaves both processing_ and the selection's bit as they were.
    if (Error err = p->SetProcessing(state)) return err;
  }
  // The selection's processing bit is set whenever a process call may run.
  if (state && programs_) programs_->setProcessingBit();
  // The bit is set before this store when starting and cleared after it when stopping, so
  // processing_ is not turned on ahead of the bit, nor the bit cleared while processing_ is still
  // on.
  processing_.store(state);
  if (!state && programs_) programs_->clearProcessingBit();
  return {};
}

Error componentImpl::GetRoutingInfo(void* in, void* out) {
  (void)in;
  (void)out;
  return vst3::ErrNotImplemented;
}

Error componentImpl::SetComponentHandler(void* handler) {
  (void)handler;  // the registry entry keeps the handler
  return {};
}

// --- Buses ---

int32_t componentImpl::GetBusCount(int32_t mediaType, int32_t direction) {
  trace("IComponent.getBusCount", mediaType, direction);
  if (mediaType != bus::kAudio && mediaType != bus::kEvent) return 0;
  const bus::Configuration* config = buses();
  return config ? config->Count(mediaType, direction) : 0;
}

Result<BusInfo> componentImpl::GetBusInfo(int32_t mediaType, int32_t direction, int32_t index) {
  trace("IComponent.getBusInfo", mediaType, direction, index);
  const bus::Configuration* config = buses();
  if (config == nullptr) return vst3::ErrNotImplemented;
  std::optional<bus::Info> info = config->GetBusInfo(mediaType, direction, index);
  if (!info) return vst3::ErrNotImplemented;
  BusInfo out;
  out.MediaType = info->MediaType;
  out.Direction = info->Direction;
  out.ChannelCount = info->ChannelCount;
  out.Name = info->Name;
  out.BusType = info->BusType;
  // The flag reports the default, not the current activity: a bus made active by default keeps
  // kDefaultActive after the host switches it off. Without a shared flag there is only IsActive to
  // go by.
  const bool defaultActive = info->active ? info->defaultActive : info->IsActive;
  out.Flags = defaultActive ? vst3::kDefaultActive : 0;
  return out;
}

Error componentImpl::ActivateBus(int32_t mediaType, int32_t direction, int32_t index, bool state) {
  trace("IComponent.activateBus", mediaType, direction, index, state ? 1 : 0);
  // Uses the stored pointer alone, without the fallback in buses(), so activation fails with
  // ErrBusNotFound until Initialize or SetupProcessing has stored a configuration.
  bus::Configuration* config = busConfig_.load();
  if (config == nullptr) return bus::ErrBusNotFound;
  return config->SetBusActive(mediaType, direction, index, state);
}

// Kept apart from GetBusArrangement so that SetBusArrangements can look up each bus without
// reporting extra host calls. A missing bus or configuration gives the error.
Result<uint64_t> componentImpl::arrangement(int32_t direction, int32_t index) const {
  const bus::Configuration* config = buses();
  const bus::Info* info = config ? config->Bus(bus::kAudio, direction, index) : nullptr;
  if (info == nullptr) return Result<uint64_t>(0, bus::ErrBusNotFound);
  return bus::ArrangementForChannels(info->ChannelCount);
}

Result<uint64_t> componentImpl::GetBusArrangement(int32_t direction, int32_t index) {
  trace("IAudioProcessor.getBusArrangement", direction, index);
  return arrangement(direction, index);
}

// Changes nothing: it accepts only the arrangements the buses already have. With one stereo input
// and output, {3} and {3} succeed, while {0x80000} and {3} are refused at the first input.
Error componentImpl::SetBusArrangements(std::span<const uint64_t> inputs,
                                        std::span<const uint64_t> outputs) {
  trace("IAudioProcessor.setBusArrangements", static_cast<int64_t>(inputs.size()),
        static_cast<int64_t>(outputs.size()));
  const bus::Configuration* config = buses();
  const std::span<const uint64_t> given[2] = {inputs, outputs};
  for (int32_t direction = bus::kInput; direction <= bus::kOutput; ++direction) {
    // kInput is 0 and kOutput is 1, so the direction serves as the index into `given`.
    const std::span<const uint64_t> list = given[direction];
    // Without a configuration the count is 0, so only two empty lists are accepted.
    const int32_t count = config ? config->Count(bus::kAudio, direction) : 0;
    if (list.size() != static_cast<size_t>(count)) return vst3::ErrInvalidArgument;
    for (int32_t i = 0; i < count; ++i) {
      Result<uint64_t> have = arrangement(direction, i);
      if (have.err || have.value != list[static_cast<size_t>(i)]) {
        return vst3::ErrInvalidArgument;
      }
    }
  }
  return {};
}

}  // namespace kestrel::framework
