// Bridge functions of the IComponent table, and the final release.
#include <cstring>
#include <string>

#include "hostbridge/bridge.h"
#include "hostbridge/bridge_common.h"
#include "hostbridge/string128.h"
#include "vst3/stream.h"

using namespace kestrel;
using namespace kestrel::hostbridge;
using vst3::kResultFalse;
using vst3::kResultOk;
using vst3::tresult;

extern "C" {

tresult BridgeComponentInitialize(uintptr_t handle, void* context) {
  return contained("BridgeComponentInitialize", kResultOk, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr) return kResultFalse;
    return toResult(e->component()->Initialize(context));
  });
}

// The entry stays registered afterwards, so later calls with the same handle still find the
// instance. Removing it is left to BridgeReleaseComponent, which calls Terminate again; the core
// therefore sees a second Terminate when the host has already made this call.
tresult BridgeComponentTerminate(uintptr_t handle) {
  return contained("BridgeComponentTerminate", kResultFalse, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr) return kResultFalse;
    return toResult(e->component()->Terminate());
  });
}

// Copies the raw ID bytes with no terminator, so cid must have room for id.size() bytes. There is
// no result code: for a missing instance the buffer is simply left as it was.
void BridgeComponentGetControllerClassId(uintptr_t handle, char* cid) {
  containedVoid("BridgeComponentGetControllerClassId", [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr || cid == nullptr) return;
    auto id = e->component()->GetControllerClassID();
    std::memcpy(cid, id.data(), id.size());
  });
}

tresult BridgeComponentSetIoMode(uintptr_t handle, int32_t mode) {
  return contained("BridgeComponentSetIoMode", kResultFalse, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr) return kResultFalse;
    return toResult(e->component()->SetIOMode(mode));
  });
}

int32_t BridgeComponentGetBusCount(uintptr_t handle, int32_t mediaType, int32_t direction) {
  return contained("BridgeComponentGetBusCount", int32_t{0}, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr) return int32_t{0};
    return e->component()->GetBusCount(mediaType, direction);
  });
}

// The record is filled only once the core has accepted the media type, direction and index, so a
// refused lookup leaves the host's info untouched.
tresult BridgeComponentGetBusInfo(uintptr_t handle, int32_t mediaType, int32_t direction,
                                  int32_t index, vst3::BusInfo* info) {
  return contained("BridgeComponentGetBusInfo", kResultFalse, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr || info == nullptr) return kResultFalse;
    auto bus = e->component()->GetBusInfo(mediaType, direction, index);
    if (!bus.ok()) return kResultFalse;
    info->mediaType = bus.value.MediaType;
    info->direction = bus.value.Direction;
    info->channelCount = bus.value.ChannelCount;
    putUTF16(info->name, bus.value.Name);
    info->busType = bus.value.BusType;
    info->flags = bus.value.Flags;
    return kResultOk;
  });
}

tresult BridgeComponentActivateBus(uintptr_t handle, int32_t mediaType, int32_t direction,
                                   int32_t index, uint8_t state) {
  return contained("BridgeComponentActivateBus", kResultFalse, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr) return kResultFalse;
    return toResult(e->component()->ActivateBus(mediaType, direction, index, state != 0));
  });
}

tresult BridgeComponentSetActive(uintptr_t handle, uint8_t state) {
  return contained("BridgeComponentSetActive", kResultFalse, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr) return kResultFalse;
    return toResult(e->component()->SetActive(state != 0));
  });
}

// Also the loading path for the controller functions BridgeEditControllerSetComponentState and,
// when the processor keeps no editor state of its own, BridgeEditControllerSetState. A change made
// here affects those calls too.
tresult BridgeComponentSetState(uintptr_t handle, vst3::IBStream* stream) {
  return contained("BridgeComponentSetState", kResultFalse, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr || stream == nullptr) return kResultFalse;
    // The whole stream is read before the core is touched, so a failed read leaves the instance's
    // state as it was.
    auto bytes = vst3::StreamWrapper(stream).ReadAll();
    if (!bytes.ok()) return kResultFalse;
    // Loading state can change the latency, and the host has to be told when it does. The value
    // must be taken before SetState, as the old one cannot be recovered later. Processors without
    // the capability skip both queries, and the 0 stored for them is never compared.
    const bool watchLatency = capability<framework::LatencyChangeProcessor>(e) != nullptr;
    const uint32_t before = watchLatency ? e->component()->GetLatencySamples() : 0;
    if (!e->component()->SetState(bytes.value).ok()) return kResultFalse;
    // With 256 samples before and 512 after, the host is notified; with 256 on both sides nothing
    // is sent. A failed SetState has already returned, so it sends no notification.
    if (watchLatency && e->component()->GetLatencySamples() != before) {
      e->notifyLatencyChanged();
    }
    return kResultOk;
  });
}

// The state is produced in full before the stream is used, so a failing GetState writes nothing to
// the host. A null stream is refused only after the core has built its state.
tresult BridgeComponentGetState(uintptr_t handle, vst3::IBStream* stream) {
  return contained("BridgeComponentGetState", kResultFalse, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr) return kResultFalse;
    auto bytes = e->component()->GetState();
    if (!bytes.ok() || stream == nullptr) return kResultFalse;
    return toResult(vst3::StreamWrapper(stream).WriteAll(bytes.value));
  });
}

// The final teardown, whose order matters: the entry leaves the registry first, then the core is
// terminated, then the host's handler is released. The entry itself is destroyed when the local
// unique_ptr goes out of scope.
void BridgeReleaseComponent(uintptr_t handle) {
  containedVoid("BridgeReleaseComponent", [&] {
    if (handle == 0) return;
    // Taking the entry out hands its ownership to this function. A second release of the same
    // handle finds nothing and returns on the next line, so the teardown runs once.
    std::unique_ptr<componentWrapper> entry = unregisterComponent(handle);
    if (entry == nullptr) return;
    // The inner try keeps an exception from Terminate from skipping releaseComponentHandler below;
    // the outer containment alone would leave the lambda at that point. An ordinary error is only
    // logged, because the host gets no result from a release.
    try {
      if (Error err = entry->component()->Terminate()) {
        logLine("terminate component on final release: " + err.Message());
      }
    } catch (...) {
      reportException("BridgeReleaseComponent");
    }
    entry->releaseComponentHandler();
  });
}

}  // extern "C"
