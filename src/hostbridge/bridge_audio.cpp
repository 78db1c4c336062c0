// Bridge functions of the IAudioProcessor and IProcessContextRequirements
// tables.
#include <span>

#include "hostbridge/bridge.h"
#include "hostbridge/bridge_common.h"

using namespace kestrel;
using namespace kestrel::hostbridge;
using vst3::kResultFalse;
using vst3::kResultOk;
using vst3::tresult;

extern "C" {

// The host's arrays are viewed in place as spans rather than copied, so the core reads host memory
// that can be relied on only during this call. A null array is accepted when its count is 0 and
// refused otherwise: numIns 0 with numOuts 1 gives an empty input span and a single output
// arrangement.
tresult BridgeAudioSetBusArrangements(uintptr_t handle, uint64_t* inputs, int32_t numIns,
                                      uint64_t* outputs, int32_t numOuts) {
  return contained("BridgeAudioSetBusArrangements", kResultFalse, [&] {
    // This check has to come before the casts to size_t below, where a count of -1 would become an
    // enormous span length.
    if (numIns < 0 || numOuts < 0) return kResultFalse;
    if ((numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr)) {
      return kResultFalse;
    }
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr) return kResultFalse;
    std::span<const uint64_t> in;
    std::span<const uint64_t> out;
    if (numIns > 0) in = std::span<const uint64_t>(inputs, static_cast<size_t>(numIns));
    if (numOuts > 0) out = std::span<const uint64_t>(outputs, static_cast<size_t>(numOuts));
    return toResult(e->component()->SetBusArrangements(in, out));
  });
}

// The out value is written only after the core reports success, so on kResultFalse the caller's
// arrangement keeps its old content.
tresult BridgeAudioGetBusArrangement(uintptr_t handle, int32_t direction, int32_t index,
                                     uint64_t* arrangement) {
  return contained("BridgeAudioGetBusArrangement", kResultFalse, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr || arrangement == nullptr) return kResultFalse;
    auto arr = e->component()->GetBusArrangement(direction, index);
    if (!arr.ok()) return kResultFalse;
    *arrangement = arr.value;
    return kResultOk;
  });
}

tresult BridgeAudioCanProcessSampleSize(uintptr_t handle, int32_t size) {
  return contained("BridgeAudioCanProcessSampleSize", kResultFalse, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr) return kResultFalse;
    return toResult(e->component()->CanProcessSampleSize(size));
  });
}

uint32_t BridgeAudioGetLatencySamples(uintptr_t handle) {
  return contained("BridgeAudioGetLatencySamples", uint32_t{0}, [&] {
    componentWrapper* e = lookupComponent(handle);
    return e == nullptr ? uint32_t{0} : e->component()->GetLatencySamples();
  });
}

// Translates the host's record field by field into the framework's own struct, which keeps the ABI
// type out of the core. That struct is a local, so the pointer handed over is valid only until
// SetupProcessing returns.
tresult BridgeAudioSetupProcessing(uintptr_t handle, vst3::ProcessSetup* setup) {
  return contained("BridgeAudioSetupProcessing", kResultFalse, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr || setup == nullptr) return kResultFalse;
    framework::ProcessSetup s;
    s.ProcessMode = setup->processMode;
    s.SymbolicSampleSize = setup->symbolicSampleSize;
    s.MaxSamplesPerBlock = setup->maxSamplesPerBlock;
    s.SampleRate = setup->sampleRate;
    return toResult(e->component()->SetupProcessing(&s));
  });
}

// The host's flag is a byte, and any non-zero value counts as on: 1 and 255 both become true.
tresult BridgeAudioSetProcessing(uintptr_t handle, uint8_t state) {
  return contained("BridgeAudioSetProcessing", kResultFalse, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr) return kResultFalse;
    return toResult(e->component()->SetProcessing(state != 0));
  });
}

// The host's record goes to the core unconverted, unlike the one in BridgeAudioSetupProcessing.
// The core answers with a plain bool, so toResult does not apply and the mapping is written out
// here.
tresult BridgeAudioProcess(uintptr_t handle, vst3::ProcessData* data) {
  return contained("BridgeAudioProcess", kResultOk, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr) return kResultFalse;
    return e->component()->ProcessForHost(data) ? kResultOk : kResultFalse;
  });
}

uint32_t BridgeAudioGetTailSamples(uintptr_t handle) {
  return contained("BridgeAudioGetTailSamples", uint32_t{0}, [&] {
    componentWrapper* e = lookupComponent(handle);
    return e == nullptr ? uint32_t{0} : e->component()->GetTailSamples();
  });
}

// The value is a set of flags naming the context fields the processor wants, so the 0 given for a
// missing instance asks the host for nothing.
uint32_t BridgeProcessContextRequirements(uintptr_t handle) {
  return contained("BridgeProcessContextRequirements", uint32_t{0}, [&] {
    componentWrapper* e = lookupComponent(handle);
    return e == nullptr ? uint32_t{0} : e->component()->GetProcessContextRequirements();
  });
}

}  // extern "C"
