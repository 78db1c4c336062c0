// The flat bridge functions: the only way from the ABI layer (cabi/) into
// the core. Each takes the instance handle first (the four factory functions
// excepted), looks it up in the registry, calls one operation of the
// instance's core (framework::InstanceCore), converts host records, maps the
// outcome to a result code and contains every failure ("kestrel: panic in <name>: ...").
//
// A handle that names no live instance gives the function's "missing" value
// (kResultFalse, 0, null, or for the two parameter conversions the value
// passed in) and touches nothing.
#pragma once

#include <cstdint>

#include "vst3/abi.h"

namespace kestrel::cabi {
struct InstanceObject;
}

extern "C" {

// --- Factory ---
void BridgeGetFactoryInfo(char* vendor, char* url, char* email, int32_t* flags);
int32_t BridgeCountClasses();
kestrel::vst3::tresult BridgeGetClassInfo(int32_t index, char* cid, int32_t* cardinality,
                                          char* category, char* name);
// The richer class records of IPluginFactory2 and IPluginFactory3, written
// whole (the caller has zeroed them); kResultFalse for an index out of range.
kestrel::vst3::tresult BridgeGetClassInfo2(int32_t index, kestrel::vst3::PClassInfo2* info);
kestrel::vst3::tresult BridgeGetClassInfoUnicode(int32_t index, kestrel::vst3::PClassInfoW* info);
// The new instance object with one reference, or null.
kestrel::cabi::InstanceObject* BridgeCreateInstance(const char* cid);

// --- IComponent ---
kestrel::vst3::tresult BridgeComponentInitialize(uintptr_t handle, void* context);
kestrel::vst3::tresult BridgeComponentTerminate(uintptr_t handle);
void BridgeComponentGetControllerClassId(uintptr_t handle, char* cid);
kestrel::vst3::tresult BridgeComponentSetIoMode(uintptr_t handle, int32_t mode);
int32_t BridgeComponentGetBusCount(uintptr_t handle, int32_t mediaType, int32_t direction);
kestrel::vst3::tresult BridgeComponentGetBusInfo(uintptr_t handle, int32_t mediaType,
                                                 int32_t direction, int32_t index,
                                                 kestrel::vst3::BusInfo* info);
kestrel::vst3::tresult BridgeComponentActivateBus(uintptr_t handle, int32_t mediaType,
                                                  int32_t direction, int32_t index, uint8_t state);
kestrel::vst3::tresult BridgeComponentSetActive(uintptr_t handle, uint8_t state);
kestrel::vst3::tresult BridgeComponentSetState(uintptr_t handle, kestrel::vst3::IBStream* stream);
kestrel::vst3::tresult BridgeComponentGetState(uintptr_t handle, kestrel::vst3::IBStream* stream);

// --- IAudioProcessor ---
kestrel::vst3::tresult BridgeAudioSetBusArrangements(uintptr_t handle, uint64_t* inputs,
                                                     int32_t numIns, uint64_t* outputs,
                                                     int32_t numOuts);
kestrel::vst3::tresult BridgeAudioGetBusArrangement(uintptr_t handle, int32_t direction,
                                                    int32_t index, uint64_t* arrangement);
kestrel::vst3::tresult BridgeAudioCanProcessSampleSize(uintptr_t handle, int32_t size);
uint32_t BridgeAudioGetLatencySamples(uintptr_t handle);
kestrel::vst3::tresult BridgeAudioSetupProcessing(uintptr_t handle,
                                                  kestrel::vst3::ProcessSetup* setup);
kestrel::vst3::tresult BridgeAudioSetProcessing(uintptr_t handle, uint8_t state);
kestrel::vst3::tresult BridgeAudioProcess(uintptr_t handle, kestrel::vst3::ProcessData* data);
uint32_t BridgeAudioGetTailSamples(uintptr_t handle);

// --- IEditController ---
kestrel::vst3::tresult BridgeEditControllerSetComponentState(uintptr_t handle,
                                                             kestrel::vst3::IBStream* stream);
kestrel::vst3::tresult BridgeEditControllerSetState(uintptr_t handle,
                                                    kestrel::vst3::IBStream* stream);
kestrel::vst3::tresult BridgeEditControllerGetState(uintptr_t handle,
                                                    kestrel::vst3::IBStream* stream);
int32_t BridgeEditControllerGetParameterCount(uintptr_t handle);
kestrel::vst3::tresult BridgeEditControllerGetParameterInfo(uintptr_t handle, int32_t index,
                                                            kestrel::vst3::ParameterInfo* info);
kestrel::vst3::tresult BridgeEditControllerGetParamStringByValue(uintptr_t handle, uint32_t id,
                                                                 double value, char16_t* string);
kestrel::vst3::tresult BridgeEditControllerGetParamValueByString(uintptr_t handle, uint32_t id,
                                                                 char16_t* string, double* value);
double BridgeEditControllerNormalizedParamToPlain(uintptr_t handle, uint32_t id, double value);
double BridgeEditControllerPlainParamToNormalized(uintptr_t handle, uint32_t id, double value);
double BridgeEditControllerGetParamNormalized(uintptr_t handle, uint32_t id);
kestrel::vst3::tresult BridgeEditControllerSetParamNormalized(uintptr_t handle, uint32_t id,
                                                              double value);
kestrel::vst3::tresult BridgeEditControllerSetComponentHandler(
    uintptr_t handle, kestrel::vst3::IComponentHandler* handler);
// createView: hostbridge/bridge_plug_view.h.

// --- IMidiMapping and IUnitInfo ---
int32_t BridgeHasMIDIControllerMapping(uintptr_t handle);
kestrel::vst3::tresult BridgeGetMIDIControllerAssignment(uintptr_t handle, int32_t bus,
                                                         int16_t channel, int16_t controller,
                                                         uint32_t* id);
int32_t BridgeFactoryProgramListCount(uintptr_t handle);
kestrel::vst3::tresult BridgeFactoryProgramListInfo(uintptr_t handle,
                                                    kestrel::vst3::ProgramListInfo* info);
kestrel::vst3::tresult BridgeFactoryProgramName(uintptr_t handle, int32_t listId, int32_t index,
                                                char16_t* name);

// --- Lifecycle ---
// The instance object's count reached zero: unregister, terminate, release
// the component handler, free the entry.
void BridgeReleaseComponent(uintptr_t handle);

}  // extern "C"
