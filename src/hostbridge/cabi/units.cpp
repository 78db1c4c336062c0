// The IUnitInfo face: one root unit carrying the instance's one factory
// program list.
#include <cstring>

#include "hostbridge/bridge.h"
#include "hostbridge/cabi/instance.h"

namespace kestrel::cabi {

using namespace vst3;

namespace {

ProgramInfoInterface* face(void* s) {
  return static_cast<ProgramInfoInterface*>(s);
}

// The face keeps no count of its own: queries and counting go to the owner, so a reference taken
// here keeps the whole instance object alive.
tresult units_queryInterface(void* s, const char* iid, void** obj) {
  FUnknown* owner = face(s)->owner;
  return owner->lpVtbl->queryInterface(owner, iid, obj);
}
uint32_t units_addRef(void* s) {
  FUnknown* owner = face(s)->owner;
  return owner->lpVtbl->addRef(owner);
}
uint32_t units_release(void* s) {
  FUnknown* owner = face(s)->owner;
  return owner->lpVtbl->release(owner);
}
int32_t units_getUnitCount(void*) {
  return 1;
}
tresult units_getUnitInfo(void* s, int32_t index, UnitInfo* info) {
  if (index != 0 || info == nullptr) return kInvalidArgument;
  // The list is fetched into a local first, so a bridge failure leaves the host's `info`
  // untouched.
  ProgramListInfo list{};
  tresult r = BridgeFactoryProgramListInfo(face(s)->componentID, &list);
  if (r != kResultOk) return r;
  std::memset(info, 0, sizeof(*info));
  info->id = kRootUnitId;
  info->parentUnitId = kNoParentUnitId;
  // The root unit shows the program list's name. The copy takes the size of the unit's name field,
  // so the list's field must be at least as large.
  std::memcpy(info->name, list.name, sizeof(info->name));
  info->programListId = list.id;
  return kResultOk;
}
int32_t units_getProgramListCount(void* s) {
  return BridgeFactoryProgramListCount(face(s)->componentID);
}
tresult units_getProgramListInfo(void* s, int32_t index, ProgramListInfo* info) {
  if (index != 0 || info == nullptr) return kInvalidArgument;
  return BridgeFactoryProgramListInfo(face(s)->componentID, info);
}
// Only the name buffer is checked here; list id and program index reach the bridge as the host
// gave them.
tresult units_getProgramName(void* s, int32_t listId, int32_t program, char16_t* name) {
  if (name == nullptr) return kInvalidArgument;
  return BridgeFactoryProgramName(face(s)->componentID, listId, program, name);
}
tresult units_getProgramInfo(void*, int32_t, int32_t, const char*, char16_t*) {
  return kResultFalse;
}
tresult units_hasProgramPitchNames(void*, int32_t, int32_t) {
  return kResultFalse;
}
tresult units_getProgramPitchName(void*, int32_t, int32_t, int16_t, char16_t*) {
  return kResultFalse;
}
int32_t units_getSelectedUnit(void*) {
  return 0;
}
// Accepts just the id that units_getSelectedUnit reports, so there is no selection to store.
tresult units_selectUnit(void*, int32_t id) {
  return id == 0 ? kResultOk : kInvalidArgument;
}
tresult units_getUnitByBus(void*, int32_t, int32_t, int32_t, int32_t, int32_t*) {
  return kResultFalse;
}
tresult units_setUnitProgramData(void*, int32_t, int32_t, IBStream*) {
  return kNotImplemented;
}

}  // namespace

// Filled by position in the order of IUnitInfoVtbl. units_getUnitCount, units_getProgramListCount
// and units_getSelectedUnit share one signature, so the compiler would not notice them swapped.
const IUnitInfoVtbl programs_vtable = {
    units_queryInterface,
    units_addRef,
    units_release,
    units_getUnitCount,
    units_getUnitInfo,
    units_getProgramListCount,
    units_getProgramListInfo,
    units_getProgramName,
    units_getProgramInfo,
    units_hasProgramPitchNames,
    units_getProgramPitchName,
    units_getSelectedUnit,
    units_selectUnit,
    units_getUnitByBus,
    units_setUnitProgramData,
};

// Takes no reference on `owner`: the face is embedded in that object, and a count held from inside
// would keep it from ever reaching zero. The handle is stored beside it so that bridge calls need
// no way back through the owner.
void initProgramInfo(ProgramInfoInterface* f, FUnknown* owner, uintptr_t handle) {
  f->iface = &programs_vtable;
  f->owner = owner;
  f->componentID = handle;
}

}  // namespace kestrel::cabi
