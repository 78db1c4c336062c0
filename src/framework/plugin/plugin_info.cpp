/*
 * Checks a plug-in's ID and hashes it into 16 bytes, so equal IDs give equal results.
 */
#include "framework/plugin/plugin_info.h"

#include "core/md5.h"

namespace kestrel::framework {

Error Info::ValidateUID() const {
  if (ID.empty()) return Error::New("plugin ID cannot be empty");
  return {};
}

std::array<uint8_t, 16> Info::generateDeterministicUID() const {
  std::array<uint8_t, 16> d = MD5::Sum(ID);
  // The low four bits survive: 0xA7 becomes 0x47.
  d[6] = static_cast<uint8_t>((d[6] & 0x0F) | 0x40);
  d[8] = static_cast<uint8_t>((d[8] & 0x3F) | 0x80);
  return d;
}

}  // namespace kestrel::framework
