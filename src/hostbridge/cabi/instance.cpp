/*
 * Presents one plug-in instance to the host as several interfaces: component, audio processor,
 * edit controller, MIDI mapping and program information. Each interface is a face inside one
 * InstanceObject, and the faces implemented here carry a pointer back to it. A host call arrives
 * at a table function, which recovers the object from the face, takes its bridge handle and
 * forwards the call to the bridge. All these faces share a single reference count and a single
 * query function, so the object lives until the last reference through any of them is released.
 */
#include "hostbridge/cabi/instance.h"

#include <cstring>
#include <new>

#include "hostbridge/bridge.h"
#include "hostbridge/cabi/view_hook.h"

namespace kestrel::cabi {

using namespace vst3;

namespace {

// Valid only for a pointer to the object itself, as held by users of the IComponent table. The
// other faces sit at different addresses and must go through their own from functions.
InstanceObject* self(void* p) {
  return static_cast<InstanceObject*>(p);
}
// A face pointer is the address of a member, so the owner is read from the back pointer that
// createInstanceObject stored there.
InstanceObject* fromAudio(void* p) {
  return static_cast<AudioProcessorInterface*>(p)->component;
}
InstanceObject* fromController(void* p) {
  return static_cast<EditControllerInterface*>(p)->component;
}
InstanceObject* fromMidi(void* p) {
  return static_cast<MIDIMappingInterface*>(p)->component;
}
// The handle by which the bridge finds the component; it stays the same from creation until
// component_release gives it up.
uintptr_t h(InstanceObject* c) {
  return c->bridgeComponent;
}

// --- IComponent ---

tresult comp_initialize(void* s, FUnknown* context) {
  return BridgeComponentInitialize(h(self(s)), context);
}
tresult comp_terminate(void* s) {
  return BridgeComponentTerminate(h(self(s)));
}
// The controller is a face of this same object and is reached by querying the component, so there
// is no separate class id to report and the buffer is left untouched.
tresult comp_getControllerClassId(void*, char*) {
  return kNotImplemented;
}
tresult comp_setIoMode(void* s, int32_t mode) {
  return BridgeComponentSetIoMode(h(self(s)), mode);
}
int32_t comp_getBusCount(void* s, int32_t type, int32_t dir) {
  return BridgeComponentGetBusCount(h(self(s)), type, dir);
}
tresult comp_getBusInfo(void* s, int32_t type, int32_t dir, int32_t index, BusInfo* bus) {
  return BridgeComponentGetBusInfo(h(self(s)), type, dir, index, bus);
}
tresult comp_getRoutingInfo(void*, RoutingInfo*, RoutingInfo*) {
  return kNotImplemented;
}
tresult comp_activateBus(void* s, int32_t type, int32_t dir, int32_t index, TBool state) {
  // Only the low byte of the flag is passed on and it is not reduced to 0 or 1: a 2 arrives as 2,
  // so the receiver has to test for nonzero.
  return BridgeComponentActivateBus(h(self(s)), type, dir, index, state & 0xFF);
}
tresult comp_setActive(void* s, TBool state) {
  return BridgeComponentSetActive(h(self(s)), state & 0xFF);
}
tresult comp_setState(void* s, IBStream* st) {
  return BridgeComponentSetState(h(self(s)), st);
}
tresult comp_getState(void* s, IBStream* st) {
  return BridgeComponentGetState(h(self(s)), st);
}

// --- IAudioProcessor ---

tresult audio_queryInterface(void* s, const char* iid, void** obj) {
  // Delegating the query keeps identity intact: asking any face for FUnknown gives the same
  // address, which is how a host can tell that two interfaces belong to one object.
  return component_queryInterface(fromAudio(s), iid, obj);
}
// Counts on the shared object, so a reference taken through this face may be released through
// another.
uint32_t audio_addRef(void* s) {
  return component_addRef(fromAudio(s));
}
uint32_t audio_release(void* s) {
  return component_release(fromAudio(s));
}
tresult audio_setBusArrangements(void* s, SpeakerArrangement* in, int32_t nIn,
                                 SpeakerArrangement* out, int32_t nOut) {
  return BridgeAudioSetBusArrangements(h(fromAudio(s)), in, nIn, out, nOut);
}
tresult audio_getBusArrangement(void* s, int32_t dir, int32_t index, SpeakerArrangement* arr) {
  return BridgeAudioGetBusArrangement(h(fromAudio(s)), dir, index, arr);
}
tresult audio_canProcessSampleSize(void* s, int32_t size) {
  return BridgeAudioCanProcessSampleSize(h(fromAudio(s)), size);
}
uint32_t audio_getLatencySamples(void* s) {
  return BridgeAudioGetLatencySamples(h(fromAudio(s)));
}
tresult audio_setupProcessing(void* s, ProcessSetup* setup) {
  return BridgeAudioSetupProcessing(h(fromAudio(s)), setup);
}
tresult audio_setProcessing(void* s, TBool state) {
  return BridgeAudioSetProcessing(h(fromAudio(s)), state & 0xFF);
}
// Forwards the host's block as it stands; this layer adds no lock, copy or allocation to the
// processing call.
tresult audio_process(void* s, ProcessData* data) {
  return BridgeAudioProcess(h(fromAudio(s)), data);
}
uint32_t audio_getTailSamples(void* s) {
  return BridgeAudioGetTailSamples(h(fromAudio(s)));
}

// --- IEditController ---

tresult controller_queryInterface(void* s, const char* iid, void** obj) {
  return component_queryInterface(fromController(s), iid, obj);
}
uint32_t controller_addRef(void* s) {
  return component_addRef(fromController(s));
}
uint32_t controller_release(void* s) {
  return component_release(fromController(s));
}
// Component and controller are one instance, and comp_initialize does the real work. Answering
// success without forwarding means a host that initializes both faces reaches the bridge only
// once.
tresult controller_initialize(void*, FUnknown*) {
  return kResultOk;
}
// Counterpart of controller_initialize: only comp_terminate reaches the bridge, so terminating the
// controller face leaves the component running.
tresult controller_terminate(void*) {
  return kResultOk;
}
tresult controller_setComponentState(void* s, IBStream* st) {
  return BridgeEditControllerSetComponentState(h(fromController(s)), st);
}
tresult controller_setState(void* s, IBStream* st) {
  return BridgeEditControllerSetState(h(fromController(s)), st);
}
tresult controller_getState(void* s, IBStream* st) {
  return BridgeEditControllerGetState(h(fromController(s)), st);
}
int32_t controller_getParameterCount(void* s) {
  return BridgeEditControllerGetParameterCount(h(fromController(s)));
}
tresult controller_getParameterInfo(void* s, int32_t index, ParameterInfo* info) {
  return BridgeEditControllerGetParameterInfo(h(fromController(s)), index, info);
}
tresult controller_getParamStringByValue(void* s, ParamID id, ParamValue v, char16_t* str) {
  return BridgeEditControllerGetParamStringByValue(h(fromController(s)), id, v, str);
}
tresult controller_getParamValueByString(void* s, ParamID id, char16_t* str, ParamValue* v) {
  return BridgeEditControllerGetParamValueByString(h(fromController(s)), id, str, v);
}
// The return value is the converted number itself, so this call has no result code through which
// to signal an unknown id. The same holds for the next two functions.
ParamValue controller_normalizedParamToPlain(void* s, ParamID id, ParamValue v) {
  return BridgeEditControllerNormalizedParamToPlain(h(fromController(s)), id, v);
}
ParamValue controller_plainParamToNormalized(void* s, ParamID id, ParamValue v) {
  return BridgeEditControllerPlainParamToNormalized(h(fromController(s)), id, v);
}
ParamValue controller_getParamNormalized(void* s, ParamID id) {
  return BridgeEditControllerGetParamNormalized(h(fromController(s)), id);
}
tresult controller_setParamNormalized(void* s, ParamID id, ParamValue v) {
  return BridgeEditControllerSetParamNormalized(h(fromController(s)), id, v);
}
tresult controller_setComponentHandler(void* s, IComponentHandler* handler) {
  return BridgeEditControllerSetComponentHandler(h(fromController(s)), handler);
}
IPlugView* controller_createView(void* s, const char* name) {
  // The null test must come first, since strcmp on a null pointer is undefined. Any view type
  // other than the editor gets a null view.
  if (name == nullptr || std::strcmp(name, kEditorViewType) != 0) return nullptr;
  // The view receives the controller face, not the InstanceObject, so code behind it has to use
  // the face's back pointer to reach the instance.
  return createPlugView(static_cast<EditControllerInterface*>(s), name);
}

// --- IMidiMapping ---

tresult midi_queryInterface(void* s, const char* iid, void** obj) {
  return component_queryInterface(fromMidi(s), iid, obj);
}
uint32_t midi_addRef(void* s) {
  return component_addRef(fromMidi(s));
}
uint32_t midi_release(void* s) {
  return component_release(fromMidi(s));
}
tresult midi_getMidiControllerAssignment(void* s, int32_t bus, int16_t channel, int16_t controller,
                                         ParamID* id) {
  // Caught here so that a null pointer is reported as an invalid argument; the bridge would answer
  // it with kResultFalse, the same as for a controller without an assignment.
  if (id == nullptr) return kInvalidArgument;
  return BridgeGetMIDIControllerAssignment(h(fromMidi(s)), bus, channel, controller, id);
}

}  // namespace

// The host calls by position, so the order must follow the interface layout: the three FUnknown
// entries, then the IPluginBase pair, then IComponent. Swapping two entries of equal signature
// would compile and misroute calls.
const IComponentVtbl componentVtbl = {
    component_queryInterface,
    component_addRef,
    component_release,
    comp_initialize,
    comp_terminate,
    comp_getControllerClassId,
    comp_setIoMode,
    comp_getBusCount,
    comp_getBusInfo,
    comp_getRoutingInfo,
    comp_activateBus,
    comp_setActive,
    comp_setState,
    comp_getState,
};

// Begins with the audio_ versions of the FUnknown functions, because the pointer passed in is the
// audio face and component_queryInterface would misread it as the object.
const IAudioProcessorVtbl audioProcessorVtbl = {
    audio_queryInterface,    audio_addRef,
    audio_release,           audio_setBusArrangements,
    audio_getBusArrangement, audio_canProcessSampleSize,
    audio_getLatencySamples, audio_setupProcessing,
    audio_setProcessing,     audio_process,
    audio_getTailSamples,
};

const IEditControllerVtbl editControllerVtbl = {
    controller_queryInterface,
    controller_addRef,
    controller_release,
    controller_initialize,
    controller_terminate,
    controller_setComponentState,
    controller_setState,
    controller_getState,
    controller_getParameterCount,
    controller_getParameterInfo,
    controller_getParamStringByValue,
    controller_getParamValueByString,
    controller_normalizedParamToPlain,
    controller_plainParamToNormalized,
    controller_getParamNormalized,
    controller_setParamNormalized,
    controller_setComponentHandler,
    controller_createView,
};

const IMidiMappingVtbl midiMappingVtbl = {
    midi_queryInterface,
    midi_addRef,
    midi_release,
    midi_getMidiControllerAssignment,
};

extern "C" {

// Returns the object with one reference that belongs to the caller. When memory runs out the
// result is null and the handle has not been released, so it remains the caller's to clean up.
InstanceObject* createInstanceObject(uintptr_t handle) {
  auto* c = new (std::nothrow) InstanceObject;
  if (c == nullptr) return nullptr;
  c->lpVtbl = &componentVtbl;
  c->audioProcessor = {&audioProcessorVtbl, c};
  c->editController = {&editControllerVtbl, c};
  c->midiMapping = {&midiMappingVtbl, c};
  // Runs before the count is set, so initProgramInfo must not take a reference here: the store
  // below would overwrite it. The cast relies on lpVtbl being the first member.
  initProgramInfo(&c->programs, reinterpret_cast<FUnknown*>(c), handle);
  c->refCount.store(1, std::memory_order_relaxed);
  c->bridgeComponent = handle;
  return c;
}

// Picks the face for the requested interface and adds one reference to the shared count. Unit
// information and MIDI mapping depend on the component, so the bridge is asked for them at query
// time, and a component without them answers kNoInterface.
tresult component_queryInterface(void* s, const char* iid, void** obj) {
  InstanceObject* c = self(s);
  void* face = nullptr;
  if (iidEquals(iid, kFUnknownIID) || iidEquals(iid, kIPluginBaseIID) ||
      iidEquals(iid, kIComponentIID)) {
    face = c;
  } else if (iidEquals(iid, kIAudioProcessorIID)) {
    face = &c->audioProcessor;
  } else if (iidEquals(iid, kIEditControllerIID)) {
    face = &c->editController;
  } else if (iidEquals(iid, kIUnitInfoIID) && BridgeFactoryProgramListCount(h(c)) != 0) {
    face = &c->programs;
  } else if (iidEquals(iid, kIMidiMappingIID) && BridgeHasMIDIControllerMapping(h(c)) != 0) {
    face = &c->midiMapping;
  }
  // An unsupported interface is reported before a null obj is looked at. So an unknown iid with
  // null obj gives kNoInterface, and a supported iid with null obj gives kInvalidArgument without
  // taking a reference.
  if (face == nullptr) {
    if (obj != nullptr) *obj = nullptr;
    return kNoInterface;
  }
  if (obj == nullptr) return kInvalidArgument;
  c->refCount.fetch_add(1, std::memory_order_relaxed);
  *obj = face;
  return kResultOk;
}

uint32_t component_addRef(void* s) {
  return self(s)->refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t component_release(void* s) {
  InstanceObject* c = self(s);
  // The acquire and release ordering makes what other threads did before dropping their references
  // visible to the thread that frees the object. The count is kept in n because c may be gone by
  // the return.
  const uint32_t n = c->refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (n == 0) {
    // The bridge component goes first, while the object holding its handle still exists. This runs
    // once, on the step from 1 to 0; a step from 2 to 1 only returns 1.
    BridgeReleaseComponent(c->bridgeComponent);
    delete c;
  }
  return n;
}

}  // extern "C"

}  // namespace kestrel::cabi
