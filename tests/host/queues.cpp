/*
 * Backs the host's parameter queues and event list with constant C function tables, through which
 * a plug-in calls them. Each constructor installs the table of its interface; a table function
 * receives the interface pointer as void*, casts it back to the owning object and works directly
 * on that object's public vectors. Points, queues and events added from C++ and those added by the
 * plug-in therefore end up in the same place. Reference counting is a stub, so the objects must
 * outlive their use by the plug-in.
 */
#include "queues.h"

namespace kestrel::testhost {

using namespace vst3;

namespace {

// Every query is refused, even one for the table's own interface, and a given output pointer is
// nulled.
tresult noInterface(void*, const char*, void** obj) {
  if (obj != nullptr) *obj = nullptr;
  return kNoInterface;
}
// Fills both reference-count slots: the answer stays 1 and nothing is ever deleted.
uint32_t one(void*) {
  return 1;
}

// The pointer is the address of the interface base, so it passes through that type before the
// downcast, which applies any base offset.
ParamQueue* q(void* s) {
  return static_cast<ParamQueue*>(static_cast<IParamValueQueue*>(s));
}
ParamID qId(void* s) {
  return q(s)->id;
}
int32_t qCount(void* s) {
  return static_cast<int32_t>(q(s)->points.size());
}
tresult qGet(void* s, int32_t index, int32_t* offset, ParamValue* value) {
  ParamQueue* pq = q(s);
  if (pq->getPointResult != kResultOk) return pq->getPointResult;
  if (index == pq->failPointAt) return kResultFalse;
  if (index < 0 || static_cast<size_t>(index) >= pq->points.size()) return kInvalidArgument;
  if (offset != nullptr) *offset = pq->points[static_cast<size_t>(index)].offset;
  if (value != nullptr) *value = pq->points[static_cast<size_t>(index)].value;
  return kResultOk;
}
tresult qAdd(void* s, int32_t offset, ParamValue value, int32_t* index) {
  q(s)->Add(offset, value);
  // Add appends without sorting by offset, so the new point is the last one: the third point gets
  // index 2.
  if (index != nullptr) *index = qCount(s) - 1;
  return kResultOk;
}
const IParamValueQueueVtbl kQueueTable = {noInterface, one, one, qId, qCount, qGet, qAdd};

ParameterChanges* pc(void* s) {
  return static_cast<ParameterChanges*>(static_cast<IParameterChanges*>(s));
}
int32_t pcCount(void* s) {
  return static_cast<int32_t>(pc(s)->queues.size());
}
IParamValueQueue* pcData(void* s, int32_t index) {
  if (index < 0 || index >= pcCount(s)) return nullptr;
  return pc(s)->queues[static_cast<size_t>(index)].get();
}
IParamValueQueue* pcAdd(void* s, const ParamID* id, int32_t* index) {
  pc(s)->addCalls++;
  if (id == nullptr) return nullptr;
  ParamQueue* found = pc(s)->Find(*id);
  // An existing queue is reused, the first one if the id has several; that same queue's position
  // is what the loop below reports.
  if (found == nullptr) found = &pc(s)->AddQueue(*id);
  if (index != nullptr) {
    for (size_t i = 0; i < pc(s)->queues.size(); ++i) {
      if (pc(s)->queues[i].get() == found) *index = static_cast<int32_t>(i);
    }
  }
  return found;
}
const IParameterChangesVtbl kChangesTable = {noInterface, one, one, pcCount, pcData, pcAdd};

EventList* el(void* s) {
  return static_cast<EventList*>(static_cast<IEventList*>(s));
}
int32_t elCount(void* s) {
  return static_cast<int32_t>(el(s)->events.size());
}
tresult elGet(void* s, int32_t index, Event* e) {
  if (e == nullptr || index < 0 || index >= elCount(s)) return kInvalidArgument;
  if (index == el(s)->failEventAt) return kResultFalse;
  *e = el(s)->events[static_cast<size_t>(index)];
  return kResultOk;
}
tresult elAdd(void* s, Event* e) {
  if (e == nullptr || !el(s)->acceptAdd) return kResultFalse;
  el(s)->events.push_back(*e);
  return kResultOk;
}
const IEventListVtbl kEventTable = {noInterface, one, one, elCount, elGet, elAdd};

}  // namespace

ParamQueue::ParamQueue(uint32_t id) : IParamValueQueue{&kQueueTable}, id(id) {}

ParamQueue& ParamQueue::Add(int32_t offset, double value) {
  points.push_back({offset, value});
  return *this;
}

ParameterChanges::ParameterChanges() : IParameterChanges{&kChangesTable} {}

ParamQueue& ParameterChanges::Add(uint32_t id, int32_t offset, double value) {
  ParamQueue* found = Find(id);
  return (found != nullptr ? *found : AddQueue(id)).Add(offset, value);
}

ParamQueue& ParameterChanges::AddQueue(uint32_t id) {
  // Each queue is its own heap object, so references and pointers handed out earlier survive
  // growth of the vector.
  queues.push_back(std::make_unique<ParamQueue>(id));
  return *queues.back();
}

ParamQueue* ParameterChanges::Find(uint32_t id) {
  for (auto& pq : queues) {
    if (pq != nullptr && pq->id == id) return pq.get();
  }
  return nullptr;
}

EventList::EventList() : IEventList{&kEventTable} {}

void EventList::AddNoteOn(int32_t offset, int16_t channel, int16_t pitch, float velocity) {
  Event e{};
  e.sampleOffset = offset;
  e.type = kNoteOnEvent;
  // Field order differs between the two events: velocity is fourth here but third in noteOff. The
  // -1 is the note id, meaning none.
  e.noteOn = {channel, pitch, 0.0f, velocity, 0, -1};
  events.push_back(e);
}

void EventList::AddNoteOff(int32_t offset, int16_t channel, int16_t pitch, float velocity) {
  Event e{};
  e.sampleOffset = offset;
  e.type = kNoteOffEvent;
  e.noteOff = {channel, pitch, velocity, -1, 0.0f};
  events.push_back(e);
}

}  // namespace kestrel::testhost
