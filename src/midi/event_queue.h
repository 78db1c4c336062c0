// Offset-ordered event queues of one process context.
//
// Thread contract: a queue belongs to the audio thread while it processes
// and takes no lock (a real-time thread must not). Another thread may use
// it only when no process call can run with its context (while the context
// is being built, before it is published).
#pragma once

#include <cstddef>
#include <vector>

#include "midi/event.h"

namespace kestrel::midi {

class EventQueue {
 public:
  // Inserts after the last event whose offset is not greater, so events with
  // equal offsets keep the order they were added in. Allocates only beyond
  // the reserved room.
  void Add(const Event& event);
  // Appends copies of all events, in order, to `out`.
  void AppendAllEvents(std::vector<Event>& out) const;
  // Inline and only a test: every process call empties both queues, nearly
  // always already empty; the destruction of the events is out of line.
  void Clear() {
    if (!events_.empty()) clearEvents();
  }
  // Makes room for at least n events, keeping the contents.
  void Reserve(size_t n);
  size_t Len() const { return events_.size(); }

 private:
  void clearEvents();

  std::vector<Event> events_;
};

struct EventBuffer {
  EventQueue Input;
  EventQueue Output;

  void ClearAll() {
    Input.Clear();
    Output.Clear();
  }
  void ReserveOutputEvents(size_t n) { Output.Reserve(n); }
};

}  // namespace kestrel::midi
