// The instance object the host holds: one allocation carrying the IComponent,
// IAudioProcessor, IEditController, IMidiMapping, IProcessContextRequirements
// and IUnitInfo faces of one effect instance, with one atomic reference count
// for all of them. It holds no effect state, only the instance's handle; every
// table function forwards to a bridge function (hostbridge/bridge.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "vst3/abi.h"

namespace kestrel::cabi {

struct InstanceObject;

struct AudioProcessorInterface {
  const vst3::IAudioProcessorVtbl* lpVtbl;
  InstanceObject* component;
};

struct EditControllerInterface {
  const vst3::IEditControllerVtbl* lpVtbl;
  InstanceObject* component;
};

struct MIDIMappingInterface {
  const vst3::IMidiMappingVtbl* iface;
  InstanceObject* component;
};

struct ContextRequirementsInterface {
  const vst3::IProcessContextRequirementsVtbl* lpVtbl;
  InstanceObject* component;
};

struct ProgramInfoInterface {
  const vst3::IUnitInfoVtbl* iface;
  vst3::FUnknown* owner;  // the instance object, for counting and queries
  uintptr_t componentID;  // the handle, for bridge calls
};

struct InstanceObject {
  const vst3::IComponentVtbl* lpVtbl;  // the object's own address is its IComponent face
  AudioProcessorInterface audioProcessor;
  EditControllerInterface editController;
  MIDIMappingInterface midiMapping;
  ContextRequirementsInterface contextRequirements;
  ProgramInfoInterface programs;
  std::atomic<uint32_t> refCount;
  uintptr_t bridgeComponent;
};

extern const vst3::IComponentVtbl componentVtbl;
extern const vst3::IAudioProcessorVtbl audioProcessorVtbl;
extern const vst3::IEditControllerVtbl editControllerVtbl;
extern const vst3::IMidiMappingVtbl midiMappingVtbl;
extern const vst3::IProcessContextRequirementsVtbl contextRequirementsVtbl;
extern const vst3::IUnitInfoVtbl programs_vtable;

// Sets up the IUnitInfo face.
void initProgramInfo(ProgramInfoInterface* face, vst3::FUnknown* owner, uintptr_t handle);

extern "C" {
// A new instance object for `handle` with one reference; null when memory is
// exhausted.
InstanceObject* createInstanceObject(uintptr_t handle);
// The shared interface query of every face (`self` is the object).
vst3::tresult component_queryInterface(void* self, const char* iid, void** obj);
uint32_t component_addRef(void* self);
uint32_t component_release(void* self);
}

}  // namespace kestrel::cabi
