// Audio and event buses of an effect, their activity and arrangements.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"

namespace kestrel::bus {

constexpr int32_t kAudio = 0;
constexpr int32_t kEvent = 1;
constexpr int32_t kInput = 0;
constexpr int32_t kOutput = 1;
constexpr int32_t kMain = 0;
constexpr int32_t kAux = 1;

extern const Error ErrBusNotFound;  // "bus not found"

struct Info {
  int32_t MediaType = kAudio;
  int32_t Direction = kInput;
  int32_t ChannelCount = 0;
  std::string Name;
  int32_t BusType = kMain;
  bool IsActive = false;
  bool defaultActive = false;
  // The live activity flag, shared by every copy of this Info.
  std::shared_ptr<std::atomic<bool>> active;

  bool Active() const { return active ? active->load() : IsActive; }
};

class Configuration {
 public:
  std::vector<Info> AudioBuses;
  std::vector<Info> EventBuses;

  // One stereo input ("Stereo In") and one stereo output ("Stereo Out").
  static std::unique_ptr<Configuration> Stereo();

  // A copy with IsActive holding the current activity, or none.
  std::optional<Info> GetBusInfo(int32_t mediaType, int32_t direction, int32_t index) const;
  const Info* Bus(int32_t mediaType, int32_t direction, int32_t index) const;
  int32_t Count(int32_t mediaType, int32_t direction) const;
  Error SetBusActive(int32_t mediaType, int32_t direction, int32_t index, bool active);

  // Any thread. Counts the changes of the shared activity flags, each
  // counted after it is stored (a store of the value a flag has is no
  // change): a reader that loads the count before the flags and keeps what
  // it made from them knows it is still current while the count stays the
  // same.
  uint64_t ActivityChanges() const { return activityChanges_.load(std::memory_order_acquire); }

 private:
  std::atomic<uint64_t> activityChanges_{0};
};

// Speaker arrangement for a channel count.
uint64_t ArrangementForChannels(int32_t channels);

}  // namespace kestrel::bus
