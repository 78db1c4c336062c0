/*
 * Runs one plug-in class the way a host would, from creation through state, parameters and audio
 * to release. The constructor creates and initializes the component, finds its controller and
 * connects the host objects, and teardown undoes whatever part of that was reached. Queries pass
 * through to the plug-in's interface tables and return plain values, while most refused changes
 * are reported by throwing through Fail. Audio needs StartProcessing first, then Process for each
 * block, then StopProcessing.
 */
#include "instance.h"

#include <cstdio>
#include <cstring>

#include "failure.h"

namespace kestrel::tools {

using namespace vst3;

namespace {

std::string resultText(tresult r) {
  switch (r) {
    case kNoInterface:
      return "kNoInterface";
    case kResultOk:
      return "kResultOk";
    case kResultFalse:
      return "kResultFalse";
    case kInvalidArgument:
      return "kInvalidArgument";
    case kNotImplemented:
      return "kNotImplemented";
    case kInternalError:
      return "kInternalError";
    case kNotInitialized:
      return "kNotInitialized";
    case kOutOfMemory:
      return "kOutOfMemory";
    default:
      return "result " + std::to_string(r);
  }
}

// Asks an object for another interface. A result that isn't null carries a reference of its own,
// which teardown releases. An interface the object doesn't offer gives null, not an error.
template <typename T>
T* query(void* obj, const Uid& iid) {
  if (obj == nullptr) return nullptr;
  auto* u = static_cast<FUnknown*>(obj);
  void* out = nullptr;
  if (u->lpVtbl->queryInterface(u, iid.data(), &out) != kResultOk) return nullptr;
  return static_cast<T*>(out);
}

}  // namespace

std::string ResultText(tresult r) {
  return resultText(r);
}

// Builds the instance in the order a plug-in expects: create, initialize, then look for the other
// interfaces. A missing processor or controller is accepted here, and the methods that need one
// deal with it later.
Instance::Instance(const Module& module, const ClassDescription& cls) : cls_(cls) {
  if (!cls.IsAudioEffect()) {
    Fail("class \"" + cls.name + "\" is not an audio effect (category \"" + cls.category + "\")");
  }
  IPluginFactory* factory = module.factory();
  void* obj = nullptr;
  tresult r = factory->lpVtbl->createInstance(factory, cls.cid.data(), kIComponentIID.data(), &obj);
  if (r != kResultOk || obj == nullptr) {
    Fail("cannot create an instance of \"" + cls.name + "\": createInstance returned " +
         resultText(r));
  }
  component_ = static_cast<IComponent*>(obj);
  host_ = HostApplication::Create();
  handler_ = ComponentHandler::Create();

  // From here on the destructor cleans up whatever was reached.
  try {
    r = component_->lpVtbl->initialize(component_, host_->unknown());
    if (r != kResultOk) Fail("initialize of \"" + cls.name + "\" failed: " + resultText(r));
    // Set after success, so that teardown doesn't terminate a component whose initialize failed.
    componentInitialized_ = true;
    processor_ = query<IAudioProcessor>(component_, kIAudioProcessorIID);

    // Many plug-ins implement the controller on the component itself. It is then already
    // initialized, so separateController_ stays false and teardown won't terminate it a second
    // time.
    controller_ = query<IEditController>(component_, kIEditControllerIID);
    if (controller_ == nullptr) {
      char ccid[16] = {};
      if (component_->lpVtbl->getControllerClassId(component_, ccid) == kResultOk) {
        void* cobj = nullptr;
        if (factory->lpVtbl->createInstance(factory, ccid, kIEditControllerIID.data(), &cobj) ==
                kResultOk &&
            cobj != nullptr) {
          controller_ = static_cast<IEditController*>(cobj);
          // Set before initialize: if that fails, teardown still detaches and releases the
          // controller but skips terminate.
          separateController_ = true;
          r = controller_->lpVtbl->initialize(controller_, host_->unknown());
          if (r != kResultOk) Fail("initialize of the controller failed: " + resultText(r));
          controllerInitialized_ = true;
        }
      }
    }
    if (controller_ != nullptr) {
      controller_->lpVtbl->setComponentHandler(controller_, handler_->handler());
      units_ = query<IUnitInfo>(controller_, kIUnitInfoIID);
    }
    // Falls back to the component when there is no controller or the controller has no unit
    // information.
    if (units_ == nullptr) units_ = query<IUnitInfo>(component_, kIUnitInfoIID);
    // SetState hands the bytes back to the component too, and a refusal by either side makes the
    // construction fail.
    if (separateController_) {
      // A separate controller learns the component's state, as at a project load.
      SetState(GetState());
    }
  } catch (...) {
    // C++ runs no destructor for an object whose constructor threw, so the partly built instance
    // is taken down here before the error goes on.
    teardown();
    throw;
  }
}

Instance::~Instance() {
  teardown();
}

// Takes the instance down in reverse: stop processing, deactivate, release the extra interfaces,
// terminate, release the objects. Pointers and flags are reset along the way, so it works on a
// half-built instance and a second call does nothing.
void Instance::teardown() {
  if (processing_ && processor_ != nullptr) processor_->lpVtbl->setProcessing(processor_, 0);
  processing_ = false;
  if (active_) component_->lpVtbl->setActive(component_, 0);
  active_ = false;
  // May belong to the controller or the component, so it is released before either is terminated.
  ReleaseInterface(units_);
  units_ = nullptr;
  if (controller_ != nullptr) {
    if (separateController_) {
      // Makes a separate controller let go of the handler while both still exist, before it is
      // terminated.
      controller_->lpVtbl->setComponentHandler(controller_, nullptr);
      if (controllerInitialized_) controller_->lpVtbl->terminate(controller_);
    }
    ReleaseInterface(controller_);
    controller_ = nullptr;
  }
  ReleaseInterface(processor_);
  processor_ = nullptr;
  if (component_ != nullptr) {
    if (componentInitialized_) component_->lpVtbl->terminate(component_);
    ReleaseInterface(component_);
    component_ = nullptr;
  }
  if (handler_ != nullptr) {
    // Checked after all plug-in interfaces are released. The one reference subtracted is the
    // tool's own: a count of 3 means the plug-in still holds 2.
    uint32_t held = handler_->refs.load() - 1;
    if (held != 0) {
      std::fprintf(stderr,
                   "crestline: warning: the plug-in still holds %u reference%s to the "
                   "component handler after its release\n",
                   held, held == 1 ? "" : "s");
    }
    // Gives up just the tool's reference. If the plug-in still holds some, the handler stays alive
    // until those are released too.
    hostRelease<ComponentHandler>(handler_);
    handler_ = nullptr;
  }
  if (host_ != nullptr) {
    hostRelease<HostApplication>(host_);
    host_ = nullptr;
  }
  componentInitialized_ = controllerInitialized_ = false;
}

std::vector<BusDescription> Instance::Buses(int32_t mediaType, int32_t direction) const {
  std::vector<BusDescription> out;
  int32_t n = component_->lpVtbl->getBusCount(component_, mediaType, direction);
  for (int32_t i = 0; i < n; ++i) {
    BusInfo info{};
    // A bus that can't be described is left out, and index keeps the plug-in's own numbering.
    if (component_->lpVtbl->getBusInfo(component_, mediaType, direction, i, &info) != kResultOk) {
      continue;
    }
    BusDescription b;
    b.mediaType = info.mediaType;
    b.direction = info.direction;
    b.index = i;
    b.name = FromUtf16(info.name, 128);
    b.channels = info.channelCount;
    b.busType = info.busType;
    b.flags = info.flags;
    out.push_back(b);
  }
  return out;
}

// Asks the plug-in afresh on each call, since nothing is cached. Parameters that can't be
// described are left out, and without a controller the list is empty.
std::vector<ParameterDescription> Instance::Parameters() const {
  std::vector<ParameterDescription> out;
  if (controller_ == nullptr) return out;
  int32_t n = controller_->lpVtbl->getParameterCount(controller_);
  for (int32_t i = 0; i < n; ++i) {
    ParameterInfo info{};
    if (controller_->lpVtbl->getParameterInfo(controller_, i, &info) != kResultOk) continue;
    ParameterDescription p;
    p.id = info.id;
    p.title = FromUtf16(info.title, 128);
    p.shortTitle = FromUtf16(info.shortTitle, 128);
    p.units = FromUtf16(info.units, 128);
    p.stepCount = info.stepCount;
    p.defaultValue = info.defaultNormalizedValue;
    p.unitId = info.unitId;
    p.flags = info.flags;
    out.push_back(p);
  }
  return out;
}

// Builds the full list for every lookup and returns a copy of the first match. Code that looks up
// many ids does better to call Parameters() once.
std::optional<ParameterDescription> Instance::FindParameter(ParamID id) const {
  for (const auto& p : Parameters()) {
    if (p.id == id) return p;
  }
  return std::nullopt;
}

std::vector<ProgramList> Instance::ProgramLists() const {
  std::vector<ProgramList> out;
  if (units_ == nullptr) return out;
  int32_t n = units_->lpVtbl->getProgramListCount(units_);
  for (int32_t i = 0; i < n; ++i) {
    ProgramListInfo info{};
    if (units_->lpVtbl->getProgramListInfo(units_, i, &info) != kResultOk) continue;
    ProgramList list;
    list.id = info.id;
    list.name = FromUtf16(info.name, 128);
    for (int32_t p = 0; p < info.programCount; ++p) {
      char16_t name[128] = {};
      // A failed name becomes an empty entry instead of being skipped, so positions in the list
      // still equal program indices.
      if (units_->lpVtbl->getProgramName(units_, info.id, p, name) != kResultOk) name[0] = 0;
      list.programs.push_back(FromUtf16(name, 128));
    }
    out.push_back(std::move(list));
  }
  return out;
}

uint32_t Instance::LatencySamples() const {
  return processor_ != nullptr ? processor_->lpVtbl->getLatencySamples(processor_) : 0;
}
uint32_t Instance::TailSamples() const {
  return processor_ != nullptr ? processor_->lpVtbl->getTailSamples(processor_) : 0;
}

// Gives an empty string both without a controller and when the plug-in refuses, so callers can't
// tell the two apart.
std::string Instance::ValueToString(ParamID id, double normalized) const {
  if (controller_ == nullptr) return {};
  char16_t text[128] = {};
  if (controller_->lpVtbl->getParamStringByValue(controller_, id, normalized, text) != kResultOk) {
    return {};
  }
  return FromUtf16(text, 128);
}

// Lets the plug-in parse a text as the user would type it. On failure it returns false and leaves
// *normalized alone.
bool Instance::StringToValue(ParamID id, const std::string& text, double* normalized) const {
  if (controller_ == nullptr) return false;
  std::u16string u = ToUtf16(text);
  // Cutting at 127 units leaves the last element of the zeroed buffer as terminator.
  if (u.size() > 127) u.resize(127);
  char16_t buf[128] = {};
  std::memcpy(buf, u.data(), u.size() * sizeof(char16_t));
  double v = 0;
  if (controller_->lpVtbl->getParamValueByString(controller_, id, buf, &v) != kResultOk)
    return false;
  *normalized = v;
  return true;
}

// Without a controller the value comes back unchanged, here and in ToNormalized.
double Instance::ToPlain(ParamID id, double normalized) const {
  return controller_ != nullptr
             ? controller_->lpVtbl->normalizedParamToPlain(controller_, id, normalized)
             : normalized;
}
double Instance::ToNormalized(ParamID id, double plain) const {
  return controller_ != nullptr
             ? controller_->lpVtbl->plainParamToNormalized(controller_, id, plain)
             : plain;
}
double Instance::GetNormalized(ParamID id) const {
  return controller_ != nullptr ? controller_->lpVtbl->getParamNormalized(controller_, id) : 0;
}

// Sets the value on the controller side. The processor gets parameter values through the changes
// passed along with a process call.
void Instance::SetNormalized(ParamID id, double normalized) {
  if (controller_ == nullptr) Fail("class \"" + cls_.name + "\" has no edit controller");
  tresult r = controller_->lpVtbl->setParamNormalized(controller_, id, normalized);
  if (r != kResultOk) {
    Fail("the plug-in refused value " + std::to_string(normalized) + " for parameter " +
         std::to_string(id) + ": " + resultText(r));
  }
}

// Uses the first parameter flagged as a program change and turns the index into its normalized
// value: index 3 with a step count of 4 gives 0.75. A step count of 0 gives 0 and avoids the
// division.
void Instance::SelectProgram(int32_t index) {
  for (const auto& p : Parameters()) {
    if ((p.flags & kIsProgramChange) != 0) {
      double v = p.stepCount > 0 ? double(index) / double(p.stepCount) : 0.0;
      SetNormalized(p.id, v);
      return;
    }
  }
  Fail("class \"" + cls_.name + "\" has no program-change parameter");
}

std::string Instance::GetState() {
  MemoryStream* s = MemoryStream::Create();
  tresult r = component_->lpVtbl->getState(component_, s->stream());
  // The bytes are copied and the stream released before the result is checked, because Fail throws
  // and would skip the release.
  std::string bytes = s->data;
  hostRelease<MemoryStream>(s);
  if (r != kResultOk) Fail("getState of \"" + cls_.name + "\" failed: " + resultText(r));
  return bytes;
}

// Gives the state to the component and then to the controller, so that both show the same values.
// If the controller refuses, the call throws although the component has already taken the new
// state.
void Instance::SetState(const std::string& bytes) {
  MemoryStream* s = MemoryStream::Create(bytes);
  tresult r = component_->lpVtbl->setState(component_, s->stream());
  if (r != kResultOk) {
    hostRelease<MemoryStream>(s);
    Fail("the plug-in refused the state: setState returned " + resultText(r));
  }
  if (controller_ != nullptr) {
    // The component's reading moved the position, so the stream is rewound or the controller would
    // start where the component stopped.
    s->pos = 0;
    r = controller_->lpVtbl->setComponentState(controller_, s->stream());
    if (r != kResultOk) {
      hostRelease<MemoryStream>(s);
      Fail("the plug-in refused the state: setComponentState returned " + resultText(r));
    }
  }
  hostRelease<MemoryStream>(s);
}

std::string Instance::GetControllerState() {
  if (controller_ == nullptr) return {};
  MemoryStream* s = MemoryStream::Create();
  tresult r = controller_->lpVtbl->getState(controller_, s->stream());
  std::string bytes = s->data;
  hostRelease<MemoryStream>(s);
  if (r != kResultOk) Fail("getState of the controller failed: " + resultText(r));
  return bytes;
}

// Without a controller this quietly does nothing, whereas SetNormalized throws in that case.
void Instance::SetControllerState(const std::string& bytes) {
  if (controller_ == nullptr) return;
  MemoryStream* s = MemoryStream::Create(bytes);
  tresult r = controller_->lpVtbl->setState(controller_, s->stream());
  hostRelease<MemoryStream>(s);
  if (r != kResultOk) {
    Fail("the plug-in refused the controller state: setState returned " + resultText(r));
  }
}

// Shows the current value of the first program-change parameter as text, or an empty string when
// there is none.
std::string Instance::CurrentProgramName() const {
  for (const auto& p : Parameters()) {
    if ((p.flags & kIsProgramChange) != 0) return ValueToString(p.id, GetNormalized(p.id));
  }
  return {};
}

// Brings the plug-in from idle to processing: bus layout, bus activation, sample format, setup,
// then active and processing. VST3 wants arrangements and setup settled while the component is
// inactive, so the order matters. Any step that fails throws.
void Instance::StartProcessing(double sampleRate, int32_t maxBlock, int32_t processMode) {
  if (processor_ == nullptr) Fail("class \"" + cls_.name + "\" has no audio processor");
  auto ins = Buses(kAudio, kInput);
  auto outs = Buses(kAudio, kOutput);
  if (outs.empty()) Fail("class \"" + cls_.name + "\" has no audio output");
  // Ask for stereo main buses and keep the other buses as they are.
  std::vector<SpeakerArrangement> inArr(ins.size()), outArr(outs.size());
  for (size_t i = 0; i < ins.size(); ++i) {
    // Starts from the current arrangements, because setBusArrangements takes all buses at once and
    // the side buses should keep theirs.
    processor_->lpVtbl->getBusArrangement(processor_, kInput, static_cast<int32_t>(i), &inArr[i]);
  }
  for (size_t i = 0; i < outs.size(); ++i) {
    processor_->lpVtbl->getBusArrangement(processor_, kOutput, static_cast<int32_t>(i), &outArr[i]);
  }
  if (!inArr.empty()) inArr[0] = kSpeakerArrStereo;
  outArr[0] = kSpeakerArrStereo;
  // The result isn't checked here. A plug-in may refuse and keep its own layout, so the buses are
  // read again and their channel counts decide.
  processor_->lpVtbl->setBusArrangements(processor_, inArr.data(),
                                         static_cast<int32_t>(inArr.size()), outArr.data(),
                                         static_cast<int32_t>(outArr.size()));
  ins = Buses(kAudio, kInput);
  outs = Buses(kAudio, kOutput);
  inputChannels_ = ins.empty() ? 0 : ins[0].channels;
  outputChannels_ = outs[0].channels;
  // Accepts stereo output with stereo input or with no input channels, as an instrument has. A
  // mono input is refused.
  if (outputChannels_ != 2 || (inputChannels_ != 0 && inputChannels_ != 2)) {
    Fail("class \"" + cls_.name + "\" does not offer stereo main buses");
  }
  if (!ins.empty()) component_->lpVtbl->activateBus(component_, kAudio, kInput, 0, 1);
  component_->lpVtbl->activateBus(component_, kAudio, kOutput, 0, 1);

  tresult r = processor_->lpVtbl->canProcessSampleSize(processor_, kSample32);
  if (r != kResultOk) Fail("class \"" + cls_.name + "\" cannot process 32-bit samples");
  ProcessSetup setup{};
  setup.processMode = processMode;
  setup.symbolicSampleSize = kSample32;
  setup.maxSamplesPerBlock = maxBlock;
  setup.sampleRate = sampleRate;
  r = processor_->lpVtbl->setupProcessing(processor_, &setup);
  if (r != kResultOk) {
    Fail("setupProcessing at " + std::to_string(static_cast<int64_t>(sampleRate)) +
         " Hz failed: " + resultText(r));
  }
  r = component_->lpVtbl->setActive(component_, 1);
  if (r != kResultOk) Fail("setActive(true) failed: " + resultText(r));
  // Set at once, so that if setProcessing fails below, teardown or StopProcessing still
  // deactivates the component.
  active_ = true;
  r = processor_->lpVtbl->setProcessing(processor_, 1);
  // Some plug-ins leave this call unimplemented, which counts as success.
  if (r != kResultOk && r != kNotImplemented) Fail("setProcessing(true) failed: " + resultText(r));
  processing_ = true;
}

// Reverses the last two steps of StartProcessing. The flags make it harmless when processing never
// started or has already stopped.
void Instance::StopProcessing() {
  if (processing_) processor_->lpVtbl->setProcessing(processor_, 0);
  processing_ = false;
  if (active_) component_->lpVtbl->setActive(component_, 0);
  active_ = false;
}

// Call it after StartProcessing has succeeded, since that is where a missing processor is caught.
// The data should hold 32-bit samples and no more frames than the maxBlock given there. The result
// is returned, not thrown, so the caller has to check it for each block.
tresult Instance::Process(ProcessData& data) {
  return processor_->lpVtbl->process(processor_, &data);
}

}  // namespace kestrel::tools
