// Host IParameterChanges / IParamValueQueue and IEventList over vectors.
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
  uint32_t id;
  std::vector<Point> points;
  // A result other than kResultOk makes getPoint fail with it.
  vst3::tresult getPointResult = vst3::kResultOk;
};

class ParameterChanges : public vst3::IParameterChanges {
 public:
  ParameterChanges();
  ParameterChanges(const ParameterChanges&) = delete;
  ParameterChanges& operator=(const ParameterChanges&) = delete;

  vst3::IParameterChanges* changes() { return this; }
  // Adds one point to the queue of `id` (made on first use).
  ParamQueue& Add(uint32_t id, int32_t offset, double value);
  ParamQueue* Find(uint32_t id);
  void Clear() { queues.clear(); }

  std::vector<std::unique_ptr<ParamQueue>> queues;
};

class EventList : public vst3::IEventList {
 public:
  EventList();
  EventList(const EventList&) = delete;
  EventList& operator=(const EventList&) = delete;

  vst3::IEventList* list() { return this; }
  void AddNoteOn(int32_t offset, int16_t channel, int16_t pitch, float velocity);
  void AddNoteOff(int32_t offset, int16_t channel, int16_t pitch, float velocity);

  std::vector<vst3::Event> events;
  // False: addEvent refuses with kResultFalse (and records nothing).
  bool acceptAdd = true;
};

}  // namespace kestrel::testhost
