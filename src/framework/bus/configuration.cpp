/*
 * Answers bus queries by filtering the audio or event list by direction and counting matches, so
 * an index is a position within one direction, not in the vector. SetBusActive goes through the
 * same lookup and changes the flag in place. Arrangements are derived from a channel count alone.
 */
#include "framework/bus/configuration.h"

#include "core/format.h"

namespace kestrel::bus {

const Error ErrBusNotFound = Error::New("bus not found");

namespace {

Info makeBus(int32_t direction, const char* name) {
  Info info;
  info.MediaType = kAudio;
  info.Direction = direction;
  info.ChannelCount = 2;
  info.Name = name;
  info.BusType = kMain;
  info.IsActive = true;
  info.defaultActive = true;
  // Copies of this Info share the flag through the pointer, so a copy's Active() follows later
  // activations.
  info.active = std::make_shared<std::atomic<bool>>(true);
  return info;
}

}  // namespace

std::unique_ptr<Configuration> Configuration::Stereo() {
  auto config = std::make_unique<Configuration>();
  config->AudioBuses.push_back(makeBus(kInput, "Stereo In"));
  config->AudioBuses.push_back(makeBus(kOutput, "Stereo Out"));
  return config;
}

const Info* Configuration::Bus(int32_t mediaType, int32_t direction, int32_t index) const {
  const std::vector<Info>* list = nullptr;
  if (mediaType == kAudio) {
    list = &AudioBuses;
  } else if (mediaType == kEvent) {
    list = &EventBuses;
  } else {
    return nullptr;
  }
  if (index < 0) return nullptr;
  int32_t seen = 0;
  for (const Info& info : *list) {
    if (info.Direction != direction) continue;
    // With the list In, Out, In, direction kInput and index 1 skip the Out and return the third
    // entry. The pointer is into the vector and lasts only until that vector is changed.
    if (seen == index) return &info;
    ++seen;
  }
  return nullptr;
}

int32_t Configuration::Count(int32_t mediaType, int32_t direction) const {
  const std::vector<Info>* list = nullptr;
  if (mediaType == kAudio) {
    list = &AudioBuses;
  } else if (mediaType == kEvent) {
    list = &EventBuses;
  } else {
    return 0;
  }
  int32_t n = 0;
  for (const Info& info : *list) {
    if (info.Direction == direction) ++n;
  }
  return n;
}

std::optional<Info> Configuration::GetBusInfo(int32_t mediaType, int32_t direction,
                                              int32_t index) const {
  const Info* bus = Bus(mediaType, direction, index);
  if (!bus) return std::nullopt;
  Info copy = *bus;
  // The plain field is not updated when a shared flag exists, so the copy takes the live value
  // here.
  copy.IsActive = bus->Active();
  return copy;
}

Error Configuration::SetBusActive(int32_t mediaType, int32_t direction, int32_t index,
                                  bool active) {
  // Bus() is const for its readers; this method is not const, so the lists it changes are its own,
  // writable ones.
  auto* bus = const_cast<Info*>(Bus(mediaType, direction, index));
  if (!bus) {
    return Error::Wrap(fmt::Printf("%s: mediaType=%d, direction=%d, index=%d",
                                   ErrBusNotFound.Message().c_str(), mediaType, direction, index),
                       ErrBusNotFound);
  }
  if (bus->active) {
    // Counted only when the flag changes: hosts repeat activations.
    if (bus->active->exchange(active) != active) {
      // The release pairs with the acquire in ActivityChanges(): a reader that sees this count
      // also sees the flag stored before it.
      activityChanges_.fetch_add(1, std::memory_order_release);
    }
  } else {
    // Without a shared flag the change is a plain store and is not counted.
    bus->IsActive = active;
  }
  return {};
}

uint64_t ArrangementForChannels(int32_t channels) {
  switch (channels) {
    case 1:
      return 0x80000;  // kMono
    case 2:
      return 3;  // kStereo
    case 4:
      return 51;  // k40Music
    case 5:
      return 55;  // k50
    case 6:
      return 63;  // k51
    case 7:
      return 1591;  // k70Music
    case 8:
      return 1599;  // k71Music
    default:
      break;
  }
  if (channels <= 0) return 0;
  // Shifting a 64-bit value by 64 or more is undefined, so all bits are set instead. Below that
  // the lowest `channels` bits are set: 3 channels give (1 << 3) - 1 = 7.
  if (channels >= 64) return ~uint64_t{0};
  return (uint64_t{1} << channels) - 1;
}

}  // namespace kestrel::bus
