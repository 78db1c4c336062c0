/*
 * Forwards calls from plain C functions to the function tables of objects that the host owns. Most
 * functions follow one path: fetch the table with tableOf, test the needed slot, then call it with
 * the object itself as first argument. When a link in that chain is missing, the caller gets a
 * neutral result instead of a crash. No state is kept between calls, so the order of calls and the
 * lifetime of each object remain the caller's concern. The stream functions at the end carry the
 * traffic of StreamWrapper.
 */
#include "vst3/host_access.h"

using namespace kestrel::vst3;

namespace {

// The table of a host object, or null.
template <typename I>
auto tableOf(I* obj) -> decltype(obj->lpVtbl) {
  // Only the object pointer is tested here. Callers must still test the returned table and the
  // slot they want, in that order, before calling through it.
  return obj != nullptr ? obj->lpVtbl : nullptr;
}

}  // namespace

extern "C" {

int32_t getParameterChangeCount(IParameterChanges* changes) {
  auto* t = tableOf(changes);
  if (t == nullptr || t->getParameterCount == nullptr) return 0;
  return t->getParameterCount(changes);
}

IParamValueQueue* getParameterData(IParameterChanges* changes, int32_t index) {
  auto* t = tableOf(changes);
  if (t == nullptr || t->getParameterData == nullptr) return nullptr;
  // The index goes to the host unchecked, so callers keep it within 0 to getParameterChangeCount -
  // 1 and test the returned queue for null.
  return t->getParameterData(changes, index);
}

uint32_t getParameterId(IParamValueQueue* queue) {
  auto* t = tableOf(queue);
  // 0 is also a real parameter id, so this fallback cannot be told from a valid answer. Test the
  // queue before relying on the id.
  if (t == nullptr || t->getParameterId == nullptr) return 0;
  return t->getParameterId(queue);
}

int32_t getPointCount(IParamValueQueue* queue) {
  auto* t = tableOf(queue);
  if (t == nullptr || t->getPointCount == nullptr) return 0;
  return t->getPointCount(queue);
}

tresult getPoint(IParamValueQueue* queue, int32_t index, int32_t* offset, double* value) {
  auto* t = tableOf(queue);
  if (t == nullptr || t->getPoint == nullptr || offset == nullptr || value == nullptr) {
    return kResultFalse;
  }
  // The host writes into locals, so whatever it stores before returning a failure never reaches
  // the caller's variables.
  int32_t o = 0;
  double v = 0;
  tresult r = t->getPoint(queue, index, &o, &v);
  if (r == kResultOk) {
    *offset = o;
    *value = v;
  }
  return r;
}

int32_t getEventCount(IEventList* list) {
  auto* t = tableOf(list);
  if (t == nullptr || t->getEventCount == nullptr) return 0;
  return t->getEventCount(list);
}

tresult getEvent(IEventList* list, int32_t index, Event* event) {
  auto* t = tableOf(list);
  if (t == nullptr || t->getEvent == nullptr || event == nullptr) return kResultFalse;
  // Unlike getPoint, this hands the caller's event straight to the host. After a failed call its
  // contents are whatever the host left there.
  return t->getEvent(list, index, event);
}

int32_t getEventType(const Event* event) {
  return event != nullptr ? event->type : -1;
}

NoteOnEvent* getNoteOnEvent(Event* event) {
  // The event's type is not consulted: a non-null result does not mean the event is a note-on.
  // Check getEventType first.
  return event != nullptr ? &event->noteOn : nullptr;
}

NoteOffEvent* getNoteOffEvent(Event* event) {
  return event != nullptr ? &event->noteOff : nullptr;
}

tresult addOutputNote(IEventList* list, bool noteOn, int32_t sampleOffset, int16_t channel,
                      int16_t pitch, float velocity) {
  auto* t = tableOf(list);
  if (t == nullptr || t->addEvent == nullptr) return kResultFalse;
  // The event lives on this stack frame, so the pointer given to addEvent is valid only until that
  // call returns.
  Event e{};
  e.busIndex = 0;
  e.sampleOffset = sampleOffset;
  e.ppqPosition = 0;
  e.flags = 0;
  if (noteOn) {
    e.type = kNoteOnEvent;
    e.noteOn.channel = channel;
    e.noteOn.pitch = pitch;
    e.noteOn.tuning = 0;
    e.noteOn.velocity = velocity;
    e.noteOn.length = 0;
    // In VST3 a note id of -1 means that no id is given, so the host matches notes by channel and
    // pitch.
    e.noteOn.noteId = -1;
  } else {
    e.type = kNoteOffEvent;
    e.noteOff.channel = channel;
    e.noteOff.pitch = pitch;
    e.noteOff.velocity = velocity;
    e.noteOff.noteId = -1;
    e.noteOff.tuning = 0;
  }
  return t->addEvent(list, &e);
}

float** getChannelBuffers32(AudioBusBuffers* buffers) {
  return buffers != nullptr ? buffers->channelBuffers32 : nullptr;
}

uint32_t funknown_addRef(void* obj) {
  // The cast relies on VST3 interfaces beginning with the FUnknown slots, which lets one function
  // serve every interface type.
  auto* t = tableOf(static_cast<FUnknown*>(obj));
  if (t == nullptr || t->addRef == nullptr) return 0;
  return t->addRef(obj);
}

uint32_t funknown_release(void* obj) {
  auto* t = tableOf(static_cast<FUnknown*>(obj));
  // A result of 0 can therefore mean either that the last reference went away or that nothing was
  // released.
  if (t == nullptr || t->release == nullptr) return 0;
  return t->release(obj);
}

tresult funknown_queryInterface(void* obj, const char* iid, void** out) {
  // Both pointers are checked before anything is written, so a null iid leaves *out as it was.
  // Past this point *out is cleared first, and a caller never finds an old pointer there after
  // kNoInterface.
  if (out == nullptr || iid == nullptr) return kInvalidArgument;
  *out = nullptr;
  auto* t = tableOf(static_cast<FUnknown*>(obj));
  if (t == nullptr || t->queryInterface == nullptr) return kNoInterface;
  return t->queryInterface(obj, iid, out);
}

tresult componentHandler_beginEdit(IComponentHandler* handler, uint32_t id) {
  auto* t = tableOf(handler);
  if (t == nullptr || t->beginEdit == nullptr) return kResultFalse;
  // VST3 expects beginEdit, then performEdit calls, then endEdit for the same id. That order is
  // not tracked here.
  return t->beginEdit(handler, id);
}

tresult componentHandler_performEdit(IComponentHandler* handler, uint32_t id, double value) {
  auto* t = tableOf(handler);
  if (t == nullptr || t->performEdit == nullptr) return kResultFalse;
  return t->performEdit(handler, id, value);
}

tresult componentHandler_endEdit(IComponentHandler* handler, uint32_t id) {
  auto* t = tableOf(handler);
  if (t == nullptr || t->endEdit == nullptr) return kResultFalse;
  return t->endEdit(handler, id);
}

void componentHandler_latencyChanged(IComponentHandler* handler) {
  auto* t = tableOf(handler);
  if (t == nullptr || t->restartComponent == nullptr) return;
  // The host's result is dropped, so the caller cannot learn whether the request was accepted.
  t->restartComponent(handler, kLatencyChanged);
}

void componentHandler_paramValuesChanged(IComponentHandler* handler) {
  auto* t = tableOf(handler);
  if (t == nullptr || t->restartComponent == nullptr) return;
  t->restartComponent(handler, kParamValuesChanged);
}

tresult componentHandler_setDirty(IComponentHandler* handler) {
  auto* t = tableOf(handler);
  if (t == nullptr || t->queryInterface == nullptr) return kNotImplemented;
  void* obj = nullptr;
  if (t->queryInterface(handler, kIComponentHandler2IID.data(), &obj) != kResultOk ||
      obj == nullptr) {
    return kNotImplemented;
  }
  auto* h2 = static_cast<IComponentHandler2*>(obj);
  tresult r = kNotImplemented;
  // A missing table or setDirty slot leaves r at kNotImplemented, yet the reference gained from
  // the query is still given back below. The result is saved first because h2 must not be used
  // after the release.
  if (h2->lpVtbl != nullptr && h2->lpVtbl->setDirty != nullptr) r = h2->lpVtbl->setDirty(h2, 1);
  funknown_release(h2);
  return r;
}

tresult stream_read(IBStream* stream, void* buffer, int32_t n, int32_t* read) {
  auto* t = tableOf(stream);
  if (t == nullptr || t->read == nullptr) return kResultFalse;
  return t->read(stream, buffer, n, read);
}

tresult stream_write(IBStream* stream, const void* buffer, int32_t n, int32_t* written) {
  auto* t = tableOf(stream);
  if (t == nullptr || t->write == nullptr) return kResultFalse;
  // The table slot takes a non-const pointer, hence the cast. The host is expected only to read
  // from the buffer.
  return t->write(stream, const_cast<void*>(buffer), n, written);
}

tresult stream_seek(IBStream* stream, int64_t pos, int32_t mode, int64_t* result) {
  auto* t = tableOf(stream);
  if (t == nullptr || t->seek == nullptr) return kResultFalse;
  return t->seek(stream, pos, mode, result);
}

tresult stream_tell(IBStream* stream, int64_t* pos) {
  auto* t = tableOf(stream);
  if (t == nullptr || t->tell == nullptr) return kResultFalse;
  return t->tell(stream, pos);
}

const char* uid_FUnknown() {
  // These functions return pointers to constants that callers must not free. The ids are raw
  // bytes, not text, so string functions must not be used on them.
  return kFUnknownIID.data();
}
const char* uid_IAudioProcessor() {
  return kIAudioProcessorIID.data();
}
const char* uid_IBStream() {
  return kIBStreamIID.data();
}
const char* uid_IComponent() {
  return kIComponentIID.data();
}
const char* uid_IEditController() {
  return kIEditControllerIID.data();
}
const char* uid_IPluginFactory() {
  return kIPluginFactoryIID.data();
}

tresult editor_invalid_argument() {
  return kInvalidArgument;
}

}  // extern "C"
