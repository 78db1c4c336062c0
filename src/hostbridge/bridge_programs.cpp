// Bridge functions of the IMidiMapping and IUnitInfo tables.
#include <cstring>

#include "framework/bus/configuration.h"
#include "framework/param/parameter.h"
#include "hostbridge/bridge.h"
#include "hostbridge/bridge_common.h"
#include "hostbridge/string128.h"

using namespace kestrel;
using namespace kestrel::hostbridge;
using vst3::kResultFalse;
using vst3::kResultOk;
using vst3::tresult;

extern "C" {

// component_queryInterface asks this before it hands out the IMidiMapping face, so a processor
// without a mapper does not appear to support the interface at all.
int32_t BridgeHasMIDIControllerMapping(uintptr_t handle) {
  return contained("BridgeHasMIDIControllerMapping", int32_t{0}, [&] {
    componentWrapper* e = lookupComponent(handle);
    return capability<framework::MIDIControllerMapper>(e) != nullptr ? int32_t{1} : int32_t{0};
  });
}

// Every refusal returns kResultFalse before *id is written, so the caller's value changes only
// together with kResultOk.
tresult BridgeGetMIDIControllerAssignment(uintptr_t handle, int32_t bus, int16_t channel,
                                          int16_t controller, uint32_t* id) {
  return contained("BridgeGetMIDIControllerAssignment", kResultFalse, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr || id == nullptr) return kResultFalse;
    auto* mapper = capability<framework::MIDIControllerMapper>(e);
    if (mapper == nullptr) return kResultFalse;
    framework::Processor* proc = e->component()->processor();
    bus::Configuration* buses = proc->GetBuses();
    // A negative bus is refused here and the upper bound is checked next, so the mapper sees only
    // indices of existing event input buses. With one such bus, 0 passes and 1 is refused.
    if (buses == nullptr || bus < 0) return kResultFalse;
    if (bus >= buses->Count(vst3::kEvent, vst3::kInput)) return kResultFalse;
    // The unsigned casts let one upper bound reject negative values too: channel -1 becomes 65535
    // and fails the test against 16, while channels 0 to 15 pass.
    const auto ch = static_cast<uint16_t>(channel);
    const auto cc = static_cast<uint16_t>(controller);
    if (ch >= 16 || cc >= static_cast<uint16_t>(vst3::kCountCtrlNumber)) return kResultFalse;
    auto [pid, found] = mapper->MIDIControllerAssignment(bus, ch, cc);
    param::Registry* params = proc->GetParameters();
    // The mapper's answer is not taken on its own: an id that the parameter registry does not hold
    // is reported as no assignment, so the host never receives an id it could not look up.
    if (!found || params == nullptr || pid == vst3::kNoParamId || params->Get(pid) == nullptr) {
      return kResultFalse;
    }
    *id = pid;
    return kResultOk;
  });
}

// The count is 0 or 1, since a component exposes at most one list. component_queryInterface offers
// the IUnitInfo face only when it is not 0.
int32_t BridgeFactoryProgramListCount(uintptr_t handle) {
  return contained("BridgeFactoryProgramListCount", int32_t{0}, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr) return int32_t{0};
    return e->component()->programList() != nullptr ? int32_t{1} : int32_t{0};
  });
}

tresult BridgeFactoryProgramListInfo(uintptr_t handle, vst3::ProgramListInfo* info) {
  return contained("BridgeFactoryProgramListInfo", kResultFalse, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr || info == nullptr) return kResultFalse;
    const framework::ProgramListView* list = e->component()->programList();
    if (list == nullptr) return kResultFalse;
    // Clearing starts only after all refusals, so a failed call leaves the caller's record as it
    // was, and a successful one leaves no stale bytes in fields not set below.
    std::memset(info, 0, sizeof(*info));
    info->id = list->ID;
    info->programCount = static_cast<int32_t>(list->Names.size());
    putUTF16(info->name, list->Name);
    return kResultOk;
  });
}

// No buffer length is passed, so name must have room for everything putUTF16 writes.
tresult BridgeFactoryProgramName(uintptr_t handle, int32_t listId, int32_t index, char16_t* name) {
  return contained("BridgeFactoryProgramName", kResultFalse, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr || name == nullptr) return kResultFalse;
    const framework::ProgramListView* list = e->component()->programList();
    // The id must match the single list and the index must lie inside it: with three names, 0 to 2
    // pass and 3 is refused. The sign is tested before the cast, which would turn -1 into a huge
    // value.
    if (list == nullptr || listId != list->ID || index < 0 ||
        static_cast<size_t>(index) >= list->Names.size()) {
      return kResultFalse;
    }
    putUTF16(name, list->Names[static_cast<size_t>(index)]);
    return kResultOk;
  });
}

}  // extern "C"
