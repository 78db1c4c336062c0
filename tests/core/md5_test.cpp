/*
 * Checks the digests of kestrel::MD5 against known values, and the streaming path, Update then
 * Finish, against the one-call Sum. Digests are compared as lowercase hex text.
 */
#include "core/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string hex(const std::array<uint8_t, 16>& d) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (uint8_t b : d) {
    // High nibble first: 0xd4 gives 13, 'd', then 4, so "d4".
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

TEST(MD5, RFC1321TestSuite) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(kestrel::MD5::Sum(c.in)), c.out) << c.in;
}

// Block boundaries: 55, 56 and 64 bytes change the padding; feeding in odd
// pieces must give the same digest as one call.
TEST(MD5, PaddingEdgesAndIncrementalUpdates) {
  // 55 bytes is the most that fits one 64-byte block beside the 0x80 marker and 8-byte length; 56
  // spills into a second.
  for (size_t len : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u}) {
    std::string s(len, 'x');
    for (size_t i = 0; i < len; ++i) s[i] = static_cast<char>('a' + i % 26);
    kestrel::MD5 h;
    // substr shortens the last piece: 55 bytes go in as seven sevens and a six.
    for (size_t i = 0; i < len; i += 7) h.Update(std::string_view(s).substr(i, 7));
    EXPECT_EQ(hex(h.Finish()), hex(kestrel::MD5::Sum(s))) << len;
  }
  // The loop compares the class only with itself, so a fixed digest catches errors both paths
  // share.
  EXPECT_EQ(hex(kestrel::MD5::Sum(std::string(56, 'a'))), "3b0c8ac703f828b04c6c197006d17218");
}

}  // namespace
