// Offset-ordered event queues shared between the audio thread and the UI
// thread (which only clears them).
#pragma once

#include <cstddef>
#include <shared_mutex>
#include <vector>

#include "midi/event.h"

namespace kestrel::midi {

class EventQueue {
 public:
  // Inserts after the last event whose offset is not greater, so events with
  // equal offsets keep the order they were added in.
  void Add(const Event& event);
  // Appends copies of all events, in order, to `out`.
  void AppendAllEvents(std::vector<Event>& out) const;
  void Clear();
  // Makes room for at least n events, keeping the contents.
  void Reserve(size_t n);
  size_t Len() const;

 private:
  mutable std::shared_mutex mu_;
  std::vector<Event> events_;
};

struct EventBuffer {
  EventQueue Input;
  EventQueue Output;

  void ClearAll();
  void ReserveOutputEvents(size_t n) { Output.Reserve(n); }
};

}  // namespace kestrel::midi
