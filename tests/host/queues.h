// Host IParameterChanges / IParamValueQueue and IEventList over vectors.
// Used as inputs they hand the plug-in what a test put in; used as outputs
// they record what the plug-in adds. Reading through the tables allocates
// nothing; addEvent and addPoint allocate only when their vector outgrows its
// capacity (EventList::Reserve() makes room beforehand where a test counts
// allocations during process calls), addParameterData allocates a queue for
// each new id.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vst3/abi.h"

namespace kestrel::testhost {

class ParamQueue : public vst3::IParamValueQueue {
 public:
  explicit ParamQueue(uint32_t id);
  struct Point {
    int32_t offset;
    double value;
  };
  // Appends one point; returns this queue for chaining.
  ParamQueue& Add(int32_t offset, double value);

  uint32_t id;
  std::vector<Point> points;
  // A result other than kResultOk makes getPoint fail with it.
  vst3::tresult getPointResult = vst3::kResultOk;
  // getPoint of this one index fails with kResultFalse (-1: none).
  int32_t failPointAt = -1;
};

class ParameterChanges : public vst3::IParameterChanges {
 public:
  ParameterChanges();
  ParameterChanges(const ParameterChanges&) = delete;
  ParameterChanges& operator=(const ParameterChanges&) = delete;

  vst3::IParameterChanges* changes() { return this; }
  // Adds one point to the queue of `id` (made on first use).
  ParamQueue& Add(uint32_t id, int32_t offset, double value);
  // Appends a new, empty queue for `id` even when there is one already (a
  // host may hand over two queues of one parameter).
  ParamQueue& AddQueue(uint32_t id);
  // The first queue of `id`, or null.
  ParamQueue* Find(uint32_t id);
  void Clear() { queues.clear(); }

  // A null entry is allowed: getParameterData answers null for it.
  std::vector<std::unique_ptr<ParamQueue>> queues;
  // Calls of addParameterData, refused ones included.
  int addCalls = 0;
};

class EventList : public vst3::IEventList {
 public:
  EventList();
  EventList(const EventList&) = delete;
  EventList& operator=(const EventList&) = delete;

  vst3::IEventList* list() { return this; }
  void AddNoteOn(int32_t offset, int16_t channel, int16_t pitch, float velocity);
  void AddNoteOff(int32_t offset, int16_t channel, int16_t pitch, float velocity);
  // Room for `n` events added by the plug-in without growing the list
  // (clearing events keeps it).
  void Reserve(size_t n) { events.reserve(n); }

  std::vector<vst3::Event> events;
  // False: addEvent refuses with kResultFalse (and records nothing).
  bool acceptAdd = true;
  // getEvent of this one index fails with kResultFalse (-1: none).
  int32_t failEventAt = -1;
};

}  // namespace kestrel::testhost
