// MD5 message digest (RFC 1321).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kestrel {

class MD5 {
 public:
  MD5();
  void Update(std::span<const uint8_t> data);
  void Update(std::string_view text);
  // The digest of everything written so far; the object is spent afterwards.
  std::array<uint8_t, 16> Finish();

  static std::array<uint8_t, 16> Sum(std::string_view text);

 private:
  void block(const uint8_t* p);
  uint32_t state_[4];
  uint64_t length_ = 0;  // bytes
  uint8_t buffer_[64];
  size_t buffered_ = 0;
};

}  // namespace kestrel
