// Bridge functions of the IEditController table.
#include <span>

#include "core/io.h"
#include "hostbridge/bridge.h"
#include "hostbridge/bridge_common.h"
#include "hostbridge/string128.h"
#include "vst3/errors.h"
#include "vst3/stream.h"

using namespace kestrel;
using namespace kestrel::hostbridge;
using vst3::kResultFalse;
using vst3::kResultOk;
using vst3::tresult;

extern "C" {

// The component is its own controller, so the state the host passes to the controller half is
// loaded into the same core once more, latency check included. The call is traced before the
// stream is examined, so a null stream still leaves a trace. An exception during the load is
// contained by the inner bridge function and carries that function's name.
tresult BridgeEditControllerSetComponentState(uintptr_t handle, vst3::IBStream* stream) {
  return contained("BridgeEditControllerSetComponentState", kResultFalse, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr) return kResultFalse;
    e->traceHostCall("IEditController.setComponentState", 0);
    return BridgeComponentSetState(handle, stream);
  });
}

// Two routes, chosen by the processor: with EditorStateProvider the bytes go to LoadEditorState
// and the parameters are not loaded through the component path; without it the stream is treated
// as full component state. It must make the same choice as BridgeEditControllerGetState, or a
// saved stream would be read back in the wrong format.
tresult BridgeEditControllerSetState(uintptr_t handle, vst3::IBStream* stream) {
  return contained("BridgeEditControllerSetState", kResultFalse, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr) return kResultFalse;
    e->traceHostCall("IEditController.setState", 0);
    auto* editor = capability<framework::EditorStateProvider>(e);
    if (editor == nullptr) return BridgeComponentSetState(handle, stream);
    auto bytes = vst3::StreamWrapper(stream).ReadAll();
    if (!bytes.ok()) return kResultFalse;
    // The reader is built over the bytes held by the local result, so it must not be kept after
    // LoadEditorState returns.
    io::SpanReader reader(bytes.value);
    return toResult(editor->LoadEditorState(reader));
  });
}

// The counterpart of BridgeEditControllerSetState, with the same fallback to the component's state
// when the processor offers no editor state.
tresult BridgeEditControllerGetState(uintptr_t handle, vst3::IBStream* stream) {
  return contained("BridgeEditControllerGetState", kResultFalse, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr) return kResultFalse;
    e->traceHostCall("IEditController.getState", 0);
    auto* editor = capability<framework::EditorStateProvider>(e);
    if (editor == nullptr) return BridgeComponentGetState(handle, stream);
    // Editor state is collected in memory first, so a SaveEditorState that fails halfway leaves no
    // partial data in the host's stream.
    io::BufferWriter buffer;
    if (!editor->SaveEditorState(buffer).ok()) return kResultFalse;
    if (stream == nullptr) return kResultFalse;
    return toResult(vst3::StreamWrapper(stream).WriteAll(buffer.Bytes()));
  });
}

int32_t BridgeEditControllerGetParameterCount(uintptr_t handle) {
  return contained("BridgeEditControllerGetParameterCount", int32_t{0}, [&] {
    componentWrapper* e = lookupComponent(handle);
    return e == nullptr ? int32_t{0} : e->component()->GetParameterCount();
  });
}

// index is a position in the parameter list, while the other parameter functions here take the id
// that this one reports in info->id. The two need not be equal, so a host has to come through here
// to learn the ids. The record is written only when the core accepts the index.
tresult BridgeEditControllerGetParameterInfo(uintptr_t handle, int32_t index,
                                             vst3::ParameterInfo* info) {
  return contained("BridgeEditControllerGetParameterInfo", kResultFalse, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr || info == nullptr) return kResultFalse;
    auto p = e->component()->GetParameterInfo(index);
    if (!p.ok()) return kResultFalse;
    info->id = p.value.ID;
    putUTF16(info->title, p.value.Title);
    putUTF16(info->shortTitle, p.value.ShortTitle);
    putUTF16(info->units, p.value.Units);
    info->stepCount = p.value.StepCount;
    info->defaultNormalizedValue = p.value.DefaultValue;
    info->unitId = p.value.UnitID;
    info->flags = p.value.Flags;
    return kResultOk;
  });
}

// The text is converted before the output pointer is looked at, so a null string still reports
// whether the value can be formatted: kResultOk with nothing written.
tresult BridgeEditControllerGetParamStringByValue(uintptr_t handle, uint32_t id, double value,
                                                  char16_t* string) {
  return contained("BridgeEditControllerGetParamStringByValue", kResultFalse, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr) return kResultFalse;
    auto text = e->component()->GetParamStringByValue(id, value);
    if (!text.ok()) return kResultFalse;
    if (string != nullptr) putUTF16(string, text.value);
    return kResultOk;
  });
}

// The host's UTF-16 text is turned into a std::string before the core parses it. On a parse error
// *value keeps what the caller had there.
tresult BridgeEditControllerGetParamValueByString(uintptr_t handle, uint32_t id, char16_t* string,
                                                  double* value) {
  return contained("BridgeEditControllerGetParamValueByString", kResultFalse, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr || value == nullptr) return kResultFalse;
    const std::string text = takeUTF16(string);
    auto v = e->component()->GetParamValueByString(id, text);
    if (!v.ok()) return kResultFalse;
    *value = v.value;
    return kResultOk;
  });
}

// Two different fallbacks apply: a missing instance returns the input unchanged, so 0.25 comes
// back as 0.25, while a contained failure returns 0.0. This function has no result code, so the
// host cannot tell either from a real conversion.
double BridgeEditControllerNormalizedParamToPlain(uintptr_t handle, uint32_t id, double value) {
  return contained("BridgeEditControllerNormalizedParamToPlain", 0.0, [&] {
    componentWrapper* e = lookupComponent(handle);
    return e == nullptr ? value : e->component()->NormalizedParamToPlain(id, value);
  });
}

// The reverse conversion, with the same two fallbacks as
// BridgeEditControllerNormalizedParamToPlain.
double BridgeEditControllerPlainParamToNormalized(uintptr_t handle, uint32_t id, double value) {
  return contained("BridgeEditControllerPlainParamToNormalized", 0.0, [&] {
    componentWrapper* e = lookupComponent(handle);
    return e == nullptr ? value : e->component()->PlainParamToNormalized(id, value);
  });
}

// There is no input value to echo here, so a missing instance reads as 0.0, which is also a valid
// normalized value.
double BridgeEditControllerGetParamNormalized(uintptr_t handle, uint32_t id) {
  return contained("BridgeEditControllerGetParamNormalized", 0.0, [&] {
    componentWrapper* e = lookupComponent(handle);
    return e == nullptr ? 0.0 : e->component()->GetParamNormalized(id);
  });
}

// Works on the same core that BridgeComponentGetState saves, so a value accepted here belongs to
// the instance as a whole and not to a separate controller copy.
tresult BridgeEditControllerSetParamNormalized(uintptr_t handle, uint32_t id, double value) {
  return contained("BridgeEditControllerSetParamNormalized", kResultFalse, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr) return kResultFalse;
    return toResult(e->component()->SetParamNormalized(id, value));
  });
}

// A null handler is passed on as well and not refused; the trace records 1 for a handler and 0 for
// null. Whatever the entry still holds at the end is let go by releaseComponentHandler in
// BridgeReleaseComponent.
tresult BridgeEditControllerSetComponentHandler(uintptr_t handle,
                                                vst3::IComponentHandler* handler) {
  return contained("BridgeEditControllerSetComponentHandler", kResultFalse, [&] {
    componentWrapper* e = lookupComponent(handle);
    if (e == nullptr) return kResultFalse;
    e->traceHostCall("IEditController.setComponentHandler", handler != nullptr ? 1 : 0);
    e->setComponentHandler(handler);
    return kResultOk;
  });
}

}  // extern "C"
