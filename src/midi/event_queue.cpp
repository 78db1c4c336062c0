/*
 * Keeps events sorted by Offset as they are inserted, so reading them out is a plain copy.
 */
#include "midi/event_queue.h"

#include <algorithm>

namespace kestrel::midi {

void EventQueue::Add(const Event& event) {
  // With offsets 0, 5, 5, 9 a new 5 goes just before the 9.
  auto at = std::upper_bound(events_.begin(), events_.end(), event.Offset,
                             [](int32_t offset, const Event& e) { return offset < e.Offset; });
  events_.insert(at, event);
}

void EventQueue::AppendAllEvents(std::vector<Event>& out) const {
  out.insert(out.end(), events_.begin(), events_.end());
}

void EventQueue::clearEvents() {
  events_.clear();
}

void EventQueue::Reserve(size_t n) {
  events_.reserve(n);
}

}  // namespace kestrel::midi
