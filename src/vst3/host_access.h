// The C functions through which the core reaches host objects. The core never
// calls a host table directly: it goes through these, and each one is safe
// for a null object, a null table or a null slot (the result for that case is
// given per function).
//
// Library: kestrel_vst3.
#pragma once

#include <cstdint>

#include "vst3/abi.h"

extern "C" {

// --- Parameter changes (audio thread) ---

// IParameterChanges::getParameterCount; 0 when unavailable.
int32_t getParameterChangeCount(kestrel::vst3::IParameterChanges* changes);
// IParameterChanges::getParameterData; null when unavailable.
kestrel::vst3::IParamValueQueue* getParameterData(kestrel::vst3::IParameterChanges* changes,
                                                  int32_t index);
// IParamValueQueue::getParameterId; 0 when unavailable.
uint32_t getParameterId(kestrel::vst3::IParamValueQueue* queue);
// IParamValueQueue::getPointCount; 0 when unavailable.
int32_t getPointCount(kestrel::vst3::IParamValueQueue* queue);
// IParamValueQueue::getPoint. kResultFalse without a host call when the queue,
// its table, the slot, `offset` or `value` is null. `*offset` and `*value`
// are written only when the host returns kResultOk.
kestrel::vst3::tresult getPoint(kestrel::vst3::IParamValueQueue* queue, int32_t index,
                                int32_t* offset, double* value);

// --- Events (audio thread) ---

// IEventList::getEventCount; 0 when unavailable.
int32_t getEventCount(kestrel::vst3::IEventList* list);
// IEventList::getEvent; kResultFalse when unavailable or `event` is null.
kestrel::vst3::tresult getEvent(kestrel::vst3::IEventList* list, int32_t index,
                                kestrel::vst3::Event* event);
// The event's type field; -1 for a null event.
int32_t getEventType(const kestrel::vst3::Event* event);
// The address of the note-on / note-off payload; null for a null event.
kestrel::vst3::NoteOnEvent* getNoteOnEvent(kestrel::vst3::Event* event);
kestrel::vst3::NoteOffEvent* getNoteOffEvent(kestrel::vst3::Event* event);
// Sends one note to IEventList::addEvent: bus 0, the given sample offset,
// ppqPosition 0, no flags, tuning 0, note id -1, length 0 for a note-on.
// Returns the host's result, or kResultFalse (nothing sent) when the list,
// its table or the slot is null.
kestrel::vst3::tresult addOutputNote(kestrel::vst3::IEventList* list, bool noteOn,
                                     int32_t sampleOffset, int16_t channel, int16_t pitch,
                                     float velocity);

// --- Audio buffers ---

// The 32-bit channel pointer array of a host bus; null for a null bus.
float** getChannelBuffers32(kestrel::vst3::AudioBusBuffers* buffers);

// --- Reference counting ---

// The object's addRef / release (its FUnknown slots); 0 and nothing done
// when unavailable.
uint32_t funknown_addRef(void* obj);
uint32_t funknown_release(void* obj);
// The object's queryInterface; kNoInterface (and *out = null) when
// unavailable, kInvalidArgument when `out` or `iid` is null.
kestrel::vst3::tresult funknown_queryInterface(void* obj, const char* iid, void** out);

// --- Component handler (UI thread) ---

// beginEdit / performEdit / endEdit: the host's result, or kResultFalse when
// the handler, its table or the slot is null.
kestrel::vst3::tresult componentHandler_beginEdit(kestrel::vst3::IComponentHandler* handler,
                                                  uint32_t id);
kestrel::vst3::tresult componentHandler_performEdit(kestrel::vst3::IComponentHandler* handler,
                                                    uint32_t id, double value);
kestrel::vst3::tresult componentHandler_endEdit(kestrel::vst3::IComponentHandler* handler,
                                                uint32_t id);
// restartComponent(kLatencyChanged); nothing is called when unavailable.
void componentHandler_latencyChanged(kestrel::vst3::IComponentHandler* handler);
// restartComponent(kParamValuesChanged); nothing is called when unavailable.
void componentHandler_paramValuesChanged(kestrel::vst3::IComponentHandler* handler);
// Queries IComponentHandler2; on success calls setDirty(true), releases the
// IComponentHandler2 reference and returns setDirty's result. kNotImplemented
// when the handler is unavailable or the query fails or yields null.
kestrel::vst3::tresult componentHandler_setDirty(kestrel::vst3::IComponentHandler* handler);

// --- Streams ---

// IBStream read / write / seek / tell; the host's result, kResultFalse when
// the stream, its table or the slot is null.
kestrel::vst3::tresult stream_read(kestrel::vst3::IBStream* stream, void* buffer, int32_t n,
                                   int32_t* read);
kestrel::vst3::tresult stream_write(kestrel::vst3::IBStream* stream, const void* buffer, int32_t n,
                                    int32_t* written);
kestrel::vst3::tresult stream_seek(kestrel::vst3::IBStream* stream, int64_t pos, int32_t mode,
                                   int64_t* result);
kestrel::vst3::tresult stream_tell(kestrel::vst3::IBStream* stream, int64_t* pos);

// --- Ids ---

// The addresses of the published 16-byte ids.
const char* uid_FUnknown();
const char* uid_IAudioProcessor();
const char* uid_IBStream();
const char* uid_IComponent();
const char* uid_IEditController();
const char* uid_IPluginFactory();

// kInvalidArgument, for the editor side.
kestrel::vst3::tresult editor_invalid_argument();

}  // extern "C"
