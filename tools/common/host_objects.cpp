/*
 * Implements the host's side of the plug-in interfaces as plain functions collected in constant
 * tables. Each constructor stores the address of its table in the object's first word, and the
 * functions cast self back to the object they belong to. Objects are created on the heap with one
 * reference and delete themselves when the count reaches zero, except parameter queues, which
 * their change list owns and reuses. The text helpers at the end convert between the interface's
 * UTF-16 fields and the UTF-8 strings the tools use.
 */
#include "host_objects.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kestrel::tools {

using namespace vst3;

namespace {

// A null iid matches nothing, so the query functions answer kNoInterface for it.
bool isId(const char* iid, const Uid& id) {
  return iid != nullptr && id.matches(iid);
}

// --- MemoryStream -----------------------------------------------------------

tresult streamQuery(void* self, const char* iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (isId(iid, kFUnknownIID) || isId(iid, kIBStreamIID)) {
    // The pointer handed out carries its own reference, which the caller has to release.
    hostAddRef<MemoryStream>(self);
    *obj = self;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

// Copies what is left from the position, up to n bytes. A short read still succeeds, so callers
// must look at got: with 10 bytes and the position at 8, a request for 4 yields 2. At or past the
// end it yields 0.
tresult streamRead(void* self, void* buffer, int32_t n, int32_t* got) {
  auto* s = static_cast<MemoryStream*>(self);
  if (n < 0 || (buffer == nullptr && n != 0)) return kInvalidArgument;
  int64_t size = static_cast<int64_t>(s->data.size());
  int64_t avail = std::max<int64_t>(0, size - s->pos);
  int64_t m = std::min<int64_t>(n, avail);
  if (m > 0) std::memcpy(buffer, s->data.data() + s->pos, static_cast<size_t>(m));
  s->pos += m;
  if (got != nullptr) *got = static_cast<int32_t>(m);
  return kResultOk;
}

// Overwrites from the position and grows the buffer when the data runs past its end. A gap left by
// seeking beyond the end is filled with zeros: 4 bytes, position 6 and a write of 2 give 8 bytes
// with zeros at 4 and 5.
tresult streamWrite(void* self, void* buffer, int32_t n, int32_t* written) {
  auto* s = static_cast<MemoryStream*>(self);
  if (n < 0 || (buffer == nullptr && n != 0)) return kInvalidArgument;
  size_t end = static_cast<size_t>(s->pos) + static_cast<size_t>(n);
  if (end > s->data.size()) s->data.resize(end, '\0');
  if (n > 0) std::memcpy(s->data.data() + s->pos, buffer, static_cast<size_t>(n));
  s->pos += n;
  if (written != nullptr) *written = n;
  return kResultOk;
}

// Moves the position relative to the start, the current position or the end. Positions beyond the
// end are allowed, negative ones are not, and a refused seek leaves the position as it was.
// Reading and writing rely on it never being negative.
tresult streamSeek(void* self, int64_t pos, int32_t mode, int64_t* result) {
  auto* s = static_cast<MemoryStream*>(self);
  int64_t base = 0;
  switch (mode) {
    case kIBSeekSet:
      base = 0;
      break;
    case kIBSeekCur:
      base = s->pos;
      break;
    case kIBSeekEnd:
      base = static_cast<int64_t>(s->data.size());
      break;
    default:
      return kInvalidArgument;
  }
  // The overflow test comes first so that the sum on the right is evaluated when it fits. A
  // negative pos needs no such test, since base is at least 0.
  if ((pos > 0 && base > std::numeric_limits<int64_t>::max() - pos) || base + pos < 0) {
    return kInvalidArgument;
  }
  s->pos = base + pos;
  if (result != nullptr) *result = s->pos;
  return kResultOk;
}

tresult streamTell(void* self, int64_t* pos) {
  if (pos == nullptr) return kInvalidArgument;
  *pos = static_cast<MemoryStream*>(self)->pos;
  return kResultOk;
}

const IBStreamVtbl streamVtbl = {streamQuery,
                                 hostAddRef<MemoryStream>,
                                 hostRelease<MemoryStream>,
                                 streamRead,
                                 streamWrite,
                                 streamSeek,
                                 streamTell};

// --- Parameter changes ------------------------------------------------------

tresult queueQuery(void* self, const char* iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  // Takes no reference, unlike the other query functions, because a queue has no count to raise.
  if (isId(iid, kFUnknownIID) || isId(iid, kIParamValueQueueIID)) {
    *obj = self;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}
// Queues belong to their change list, which outlives every process call.
uint32_t queueAddRef(void*) {
  // The fixed answer stands for a count that doesn't exist. A plug-in's releases therefore can't
  // free a queue that the pool will use again.
  return 1;
}
uint32_t queueRelease(void*) {
  return 1;
}
ParamID queueId(void* self) {
  return static_cast<ParamQueue*>(self)->id;
}
int32_t queuePointCount(void* self) {
  return static_cast<int32_t>(static_cast<ParamQueue*>(self)->points.size());
}
tresult queueGetPoint(void* self, int32_t index, int32_t* offset, ParamValue* value) {
  auto* q = static_cast<ParamQueue*>(self);
  if (offset == nullptr || value == nullptr) return kInvalidArgument;
  // An index out of range gives kResultFalse and leaves both outputs untouched.
  if (index < 0 || index >= static_cast<int32_t>(q->points.size())) return kResultFalse;
  *offset = q->points[static_cast<size_t>(index)].first;
  *value = q->points[static_cast<size_t>(index)].second;
  return kResultOk;
}
tresult queueAddPoint(void* self, int32_t offset, ParamValue value, int32_t* index) {
  auto* q = static_cast<ParamQueue*>(self);
  // Points are kept in the order they arrive, with no sorting by offset.
  q->points.emplace_back(offset, value);
  if (index != nullptr) *index = static_cast<int32_t>(q->points.size()) - 1;
  return kResultOk;
}
const IParamValueQueueVtbl queueVtbl = {queueQuery,      queueAddRef,   queueRelease, queueId,
                                        queuePointCount, queueGetPoint, queueAddPoint};

tresult changesQuery(void* self, const char* iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (isId(iid, kFUnknownIID) || isId(iid, kIParameterChangesIID)) {
    hostAddRef<ParameterChanges>(self);
    *obj = self;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}
int32_t changesCount(void* self) {
  return static_cast<ParameterChanges*>(self)->used;
}
IParamValueQueue* changesData(void* self, int32_t index) {
  auto* c = static_cast<ParameterChanges*>(self);
  // The limit is used, not the size of the pool: queues beyond it are leftovers from earlier
  // blocks and still carry old ids.
  if (index < 0 || index >= c->used) return nullptr;
  return reinterpret_cast<IParamValueQueue*>(c->queues[static_cast<size_t>(index)]);
}
// The way a plug-in reports its own changes. Asking twice for the same id returns the same queue,
// so its points collect in one place.
IParamValueQueue* changesAdd(void* self, const ParamID* id, int32_t* index) {
  if (id == nullptr) return nullptr;
  auto* q = static_cast<ParameterChanges*>(self)->queueFor(*id, index);
  return reinterpret_cast<IParamValueQueue*>(q);
}
const IParameterChangesVtbl changesVtbl = {changesQuery,
                                           hostAddRef<ParameterChanges>,
                                           hostRelease<ParameterChanges>,
                                           changesCount,
                                           changesData,
                                           changesAdd};

// --- Event list -------------------------------------------------------------

tresult eventsQuery(void* self, const char* iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (isId(iid, kFUnknownIID) || isId(iid, kIEventListIID)) {
    hostAddRef<EventList>(self);
    *obj = self;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}
int32_t eventsCount(void*) {
  return 0;
}
tresult eventsGet(void*, int32_t, Event*) {
  return kResultFalse;
}
// Accepts the event and drops it. The sender sees success, while the count stays 0.
tresult eventsAdd(void*, Event*) {
  return kResultOk;
}
const IEventListVtbl eventsVtbl = {
    eventsQuery, hostAddRef<EventList>, hostRelease<EventList>, eventsCount, eventsGet, eventsAdd};

// --- Component handler ------------------------------------------------------

tresult handlerQuery(void* self, const char* iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  auto* h = static_cast<ComponentHandler*>(self);
  if (isId(iid, kFUnknownIID) || isId(iid, kIComponentHandlerIID)) {
    *obj = h;
  } else if (isId(iid, kIComponentHandler2IID)) {
    *obj = &h->handler2;
  } else {
    *obj = nullptr;
    return kNoInterface;
  }
  // The count is in the ComponentHandler itself, so the reference is taken on h even when the
  // pointer handed out is handler2.
  hostAddRef<ComponentHandler>(h);
  return kResultOk;
}
tresult handlerBegin(void*, ParamID) {
  return kResultOk;
}
tresult handlerPerform(void*, ParamID, ParamValue) {
  return kResultOk;
}
tresult handlerEnd(void*, ParamID) {
  return kResultOk;
}
tresult handlerRestart(void*, int32_t) {
  return kResultOk;
}
const IComponentHandlerVtbl handlerVtbl = {handlerQuery,
                                           hostAddRef<ComponentHandler>,
                                           hostRelease<ComponentHandler>,
                                           handlerBegin,
                                           handlerPerform,
                                           handlerEnd,
                                           handlerRestart};

// Calls through the second interface arrive with the address of the embedded Face2, not of the
// handler. The stored owner leads back to the object with the count, and casting self directly to
// ComponentHandler would read the wrong memory.
ComponentHandler* ownerOf(void* face2) {
  return static_cast<ComponentHandler::Face2*>(face2)->owner;
}
tresult handler2Query(void* self, const char* iid, void** obj) {
  return handlerQuery(ownerOf(self), iid, obj);
}
uint32_t handler2AddRef(void* self) {
  return hostAddRef<ComponentHandler>(ownerOf(self));
}
uint32_t handler2Release(void* self) {
  return hostRelease<ComponentHandler>(ownerOf(self));
}
tresult handler2SetDirty(void*, TBool) {
  return kResultOk;
}
tresult handler2RequestOpenEditor(void*, const char*) {
  return kResultOk;
}
tresult handler2StartGroupEdit(void*) {
  return kResultOk;
}
tresult handler2FinishGroupEdit(void*) {
  return kResultOk;
}
const IComponentHandler2Vtbl handler2Vtbl = {handler2Query,
                                             handler2AddRef,
                                             handler2Release,
                                             handler2SetDirty,
                                             handler2RequestOpenEditor,
                                             handler2StartGroupEdit,
                                             handler2FinishGroupEdit};

// --- Host application -------------------------------------------------------

tresult appQuery(void* self, const char* iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (isId(iid, kFUnknownIID) || isId(iid, kIHostApplicationIID)) {
    hostAddRef<HostApplication>(self);
    *obj = self;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}
tresult appGetName(void*, char16_t* name) {
  if (name == nullptr) return kInvalidArgument;
  const char16_t text[] = u"crestline";
  // Copies the terminating zero as well, 10 units or 20 bytes in all, so the caller's field must
  // have at least that room.
  std::memcpy(name, text, sizeof text);
  return kResultOk;
}
// The host creates no objects for the plug-in. The output is nulled so that a caller ignoring the
// result finds no stale pointer.
tresult appCreateInstance(void*, char*, char*, void** obj) {
  if (obj != nullptr) *obj = nullptr;
  return kNoInterface;
}
const IHostApplicationVtbl appVtbl = {appQuery, hostAddRef<HostApplication>,
                                      hostRelease<HostApplication>, appGetName, appCreateInstance};

}  // namespace

MemoryStream::MemoryStream() : lpVtbl(&streamVtbl) {}
// The caller owns the first reference and gives it back with hostRelease. The position starts at
// 0, so the given bytes can be read at once.
MemoryStream* MemoryStream::Create(std::string bytes) {
  auto* s = new MemoryStream();
  s->data = std::move(bytes);
  return s;
}

ParamQueue::ParamQueue() : lpVtbl(&queueVtbl) {}

ParameterChanges::ParameterChanges() : lpVtbl(&changesVtbl) {}
ParameterChanges* ParameterChanges::Create() {
  return new ParameterChanges();
}
ParameterChanges::~ParameterChanges() {
  // Covers the whole pool, including queues that the last block didn't use.
  for (auto* q : queues) delete q;
}
// Empties the list for the next block but keeps the queues and the capacity of their point
// vectors, so filling it again seldom allocates.
void ParameterChanges::Clear() {
  for (int32_t i = 0; i < used; ++i) queues[static_cast<size_t>(i)]->points.clear();
  used = 0;
}
// Finds the queue of id among those in use or takes the next one from the pool, which grows when
// all are taken. With three pooled queues and used at 1, a new id gets the queue at index 1. The
// pool stores pointers, so its growth doesn't move queues a plug-in already holds.
ParamQueue* ParameterChanges::queueFor(ParamID id, int32_t* index) {
  for (int32_t i = 0; i < used; ++i) {
    if (queues[static_cast<size_t>(i)]->id == id) {
      if (index != nullptr) *index = i;
      return queues[static_cast<size_t>(i)];
    }
  }
  if (used == static_cast<int32_t>(queues.size())) queues.push_back(new ParamQueue());
  ParamQueue* q = queues[static_cast<size_t>(used)];
  // A pooled queue still has the id of its earlier use, so it is relabelled and emptied before it
  // counts as used.
  q->id = id;
  q->points.clear();
  if (index != nullptr) *index = used;
  ++used;
  return q;
}
void ParameterChanges::Add(ParamID id, int32_t offset, double value) {
  queueFor(id, nullptr)->points.emplace_back(offset, value);
}

EventList::EventList() : lpVtbl(&eventsVtbl) {}
EventList* EventList::Create() {
  return new EventList();
}

// The second face stores the address of this object, which therefore has to stay where it was
// created.
ComponentHandler::ComponentHandler() : lpVtbl(&handlerVtbl), handler2{&handler2Vtbl, this} {}
ComponentHandler* ComponentHandler::Create() {
  return new ComponentHandler();
}

HostApplication::HostApplication() : lpVtbl(&appVtbl) {}
HostApplication* HostApplication::Create() {
  return new HostApplication();
}

// Converts up to the first zero or maxUnits, whichever comes first, so a full field without a
// terminator is fine. Half of a surrogate pair on its own becomes U+FFFD.
std::string FromUtf16(const char16_t* units, size_t maxUnits) {
  std::string out;
  for (size_t i = 0; i < maxUnits && units[i] != 0; ++i) {
    uint32_t c = units[i];
    // The index check keeps a high surrogate in the last unit from reading past the field.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < maxUnits && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // Each half carries 10 bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(units[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    // The size of the code point picks one to four bytes, six bits in each continuation byte:
    // U+00D7 becomes C3 97.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Reads the lead byte to choose a length and takes the sequence if all its continuation bytes are
// present. Otherwise it emits U+FFFD and moves on by one byte, so decoding picks up again at the
// next valid character.
std::u16string ToUtf16(const std::string& text) {
  std::u16string out;
  size_t i = 0;
  // Also false past the end of the text, so a sequence cut off there isn't read beyond it.
  auto cont = [&](size_t k) {
    return k < text.size() && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80;
  };
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    uint32_t c = 0xFFFD;
    size_t len = 1;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0 && cont(i + 1)) {
      c = ((b & 0x1Fu) << 6) | (text[i + 1] & 0x3F);
      len = 2;
    } else if ((b & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
      c = ((b & 0x0Fu) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3F);
      len = 3;
    } else if ((b & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      c = ((b & 0x07u) << 18) | ((text[i + 1] & 0x3Fu) << 12) | ((text[i + 2] & 0x3Fu) << 6) |
          (text[i + 3] & 0x3F);
      len = 4;
    }
    i += len;
    if (c >= 0x10000) {
      // Splits the 20 bits left after the subtraction: 0x1F600 leaves 0xF600, giving D83D and
      // DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string FromField(const char* field, size_t n) {
  size_t len = 0;
  while (len < n && field[len] != 0) ++len;
  return std::string(field, len);
}

}  // namespace kestrel::tools
