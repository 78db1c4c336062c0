// Host-side objects for driving a component the way a host does: parameter
// change lists, event lists, byte streams and stereo process data. Each
// object's interface face is its first member, so a table function finds the
// object from `self`. None of them allocates in its table functions while
// within the room reserved at construction (the allocation test relies on
// this).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "vst3/abi.h"

namespace fwhost {

using namespace kestrel::vst3;

// The first slot of the tables below. No query succeeds, and the out pointer is cleared so that a
// caller ignoring the result finds null instead of an old value.
inline tresult noInterface(void*, const char*, void** obj) {
  if (obj) *obj = nullptr;
  return kNoInterface;
}
// Fills both reference count slots. The objects belong to the scope of the test, so no count is
// kept and a release never destroys one; the test must keep them alive for as long as the module
// may use them.
inline uint32_t fixedCount(void*) {
  return 1;
}

// The automation points of one parameter for a block. Points are handed out in the order they were
// added; nothing sorts them or compares their offsets with the block length, so a test can also
// pass points beyond the block.
struct paramQueue {
  IParamValueQueue face;
  ParamID id;
  std::vector<std::pair<int32_t, double>> points;
  int32_t failIndex = -1;  // the point at this index fails to read

  explicit paramQueue(ParamID pid) : face{&vtbl}, id(pid) { points.reserve(1024); }
  void add(int32_t offset, double value) { points.emplace_back(offset, value); }

  // Here s is the address of face. A virtual function or a member placed before face would shift
  // it and make this cast yield a wrong object.
  static paramQueue* self(void* s) { return static_cast<paramQueue*>(s); }
  static ParamID getId(void* s) { return self(s)->id; }
  static int32_t count(void* s) { return static_cast<int32_t>(self(s)->points.size()); }
  static tresult point(void* s, int32_t i, int32_t* offset, ParamValue* value) {
    paramQueue* q = self(s);
    // On failure offset and value stay untouched, so the caller has to look at the result before
    // using them. The default failIndex of -1 matches nothing, as negative indexes are refused
    // first.
    if (i < 0 || i >= count(s) || i == q->failIndex) return kResultFalse;
    *offset = q->points[static_cast<size_t>(i)].first;
    *value = q->points[static_cast<size_t>(i)].second;
    return kResultOk;
  }
  static tresult addPoint(void*, int32_t, ParamValue, int32_t*) { return kResultFalse; }
  // The entries are matched by position, so they must follow the order of the members in the table
  // type. Several have distinct signatures, but the two counts could be swapped unnoticed.
  static inline const IParamValueQueueVtbl vtbl{noInterface, fixedCount, fixedCount, getId,
                                                count,       point,      addPoint};
};

struct paramChanges {
  IParameterChanges face;
  std::vector<paramQueue*> queues;  // borrowed; null entries allowed

  paramChanges() : face{&vtbl} { queues.reserve(256); }
  void add(paramQueue* q) { queues.push_back(q); }

  static paramChanges* self(void* s) { return static_cast<paramChanges*>(s); }
  static int32_t count(void* s) { return static_cast<int32_t>(self(s)->queues.size()); }
  // Null comes back both for an index out of range and for a null entry, which lets a test show
  // the module a list whose count includes a missing queue.
  static IParamValueQueue* data(void* s, int32_t i) {
    if (i < 0 || i >= count(s)) return nullptr;
    paramQueue* q = self(s)->queues[static_cast<size_t>(i)];
    return q ? &q->face : nullptr;
  }
  static IParamValueQueue* addData(void*, const ParamID*, int32_t*) { return nullptr; }
  static inline const IParameterChangesVtbl vtbl{noInterface, fixedCount, fixedCount,
                                                 count,       data,       addData};
};

// Serves as input list, filled through noteOn and noteOff, and as output list, filled by the
// module through add. Clearing events between blocks keeps the reserved room; more than 4096
// events would make the vector grow and allocate.
struct eventList {
  IEventList face;
  std::vector<Event> events;
  int32_t failIndex = -1;

  eventList() : face{&vtbl} { events.reserve(4096); }
  void noteOn(int32_t offset, int16_t channel, int16_t pitch, float velocity) {
    // Value-initialised, so the fields not set here reach the module as zero.
    Event e{};
    e.sampleOffset = offset;
    e.type = kNoteOnEvent;
    // The order differs from NoteOffEvent: velocity is fourth here and third there, and the note
    // id, -1 for none, is last here and fourth there.
    e.noteOn = NoteOnEvent{channel, pitch, 0, velocity, 0, -1};
    events.push_back(e);
  }
  void noteOff(int32_t offset, int16_t channel, int16_t pitch, float velocity) {
    Event e{};
    e.sampleOffset = offset;
    e.type = kNoteOffEvent;
    e.noteOff = NoteOffEvent{channel, pitch, velocity, -1, 0};
    events.push_back(e);
  }

  static eventList* self(void* s) { return static_cast<eventList*>(s); }
  static int32_t count(void* s) { return static_cast<int32_t>(self(s)->events.size()); }
  static tresult get(void* s, int32_t i, Event* e) {
    eventList* l = self(s);
    if (i < 0 || i >= count(s) || i == l->failIndex) return kResultFalse;
    *e = l->events[static_cast<size_t>(i)];
    return kResultOk;
  }
  static tresult add(void* s, Event* e) {
    // Stores a copy, so the module may reuse its own event for the next call.
    self(s)->events.push_back(*e);
    return kResultOk;
  }
  static inline const IEventListVtbl vtbl{noInterface, fixedCount, fixedCount, count, get, add};
};

// A memory IBStream.
struct byteStream {
  // Reading and seeking share pos, while write appends at the end whatever pos is and leaves it
  // alone. A stream that was only written to therefore reads back from its start.
  IBStream face;
  std::vector<uint8_t> bytes;
  size_t pos = 0;

  byteStream() : face{&vtbl} {}

  static byteStream* self(void* s) { return static_cast<byteStream*>(s); }
  static tresult read(void* s, void* buf, int32_t n, int32_t* got) {
    byteStream* b = self(s);
    // A read past the end is shortened and still succeeds: with 10 bytes and pos 8, a request for
    // 4 copies 2. A negative n counts as 0. The subtraction is unsigned and needs pos to be at
    // most bytes.size(), which read and seek preserve.
    const size_t k = std::min(static_cast<size_t>(n < 0 ? 0 : n), b->bytes.size() - b->pos);
    if (k) std::memcpy(buf, b->bytes.data() + b->pos, k);
    b->pos += k;
    if (got) *got = static_cast<int32_t>(k);
    return kResultOk;
  }
  static tresult write(void* s, void* buf, int32_t n, int32_t* put) {
    byteStream* b = self(s);
    const auto* p = static_cast<const uint8_t*>(buf);
    b->bytes.insert(b->bytes.end(), p, p + n);
    if (put) *put = n;
    return kResultOk;
  }
  static tresult seek(void* s, int64_t pos, int32_t mode, int64_t* result) {
    byteStream* b = self(s);
    const int64_t size = static_cast<int64_t>(b->bytes.size());
    // Any mode other than set and current counts from the end.
    const int64_t base = mode == kIBSeekSet   ? 0
                         : mode == kIBSeekCur ? static_cast<int64_t>(b->pos)
                                              : size;
    // Targets outside the data are pulled to the nearest limit and still succeed: with 10 bytes, 5
    // past the end gives 10. The result reports the position reached, not the one asked for.
    const int64_t to = std::clamp<int64_t>(base + pos, 0, size);
    b->pos = static_cast<size_t>(to);
    if (result) *result = to;
    return kResultOk;
  }
  static tresult tell(void* s, int64_t* pos) {
    if (pos) *pos = static_cast<int64_t>(self(s)->pos);
    return kResultOk;
  }
  static inline const IBStreamVtbl vtbl{noInterface, fixedCount, fixedCount, read,
                                        write,       seek,       tell};
};

// Stereo in / stereo out buffers and the ProcessData that points at them.
struct block {
  explicit block(int32_t maxSamples) {
    for (int c = 0; c < 2; ++c) {
      in[c].assign(static_cast<size_t>(maxSamples), 0.0f);
      out[c].assign(static_cast<size_t>(maxSamples), 0.0f);
      // Taken after assign, which allocates the samples. Resizing a channel later could move them
      // and leave this pointer behind.
      inPtrs[c] = in[c].data();
      outPtrs[c] = out[c].data();
    }
    inBus.numChannels = 2;
    inBus.channelBuffers32 = inPtrs;
    outBus.numChannels = 2;
    outBus.channelBuffers32 = outPtrs;
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
  }
  // A copy would carry pointers into the buffers and buses of the original.
  block(const block&) = delete;
  block& operator=(const block&) = delete;
  // Sets only the sample count, which must not exceed maxSamples. What a test has put into data,
  // such as event lists, stays in place for the following calls.
  ProcessData* get(int32_t numSamples) {
    data.numSamples = numSamples;
    return &data;
  }
  std::vector<float> in[2], out[2];
  float* inPtrs[2]{};
  float* outPtrs[2]{};
  AudioBusBuffers inBus{};
  AudioBusBuffers outBus{};
  ProcessData data{};
};

}  // namespace fwhost
