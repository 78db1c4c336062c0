/*
 * Pins what a separately built plugin or host depends on: interface id bytes, a few constants and
 * struct sizes. A change that fails here breaks binary compatibility, even if everything still
 * compiles.
 */
#include "vst3/abi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace kestrel::vst3;

std::string digits(const Uid& u) {
  std::string s;
  char b[3];
  for (char c : u.bytes) {
    // The cast keeps a negative char from being widened with its sign: 0x88 would print as
    // FFFFFF88, and the three-byte buffer would cut that to "FF".
    std::snprintf(b, sizeof b, "%02X", static_cast<unsigned char>(c));
    s += b;
  }
  return s;
}

// The 32-digit form of an id is its four words printed %08X; the Linux byte
// order makes that the memory bytes in order.
TEST(Abi, IdsAreTheFourWordsBigEndian) {
  EXPECT_EQ(digits(kIPluginBaseIID), "22888DDB156E45AE8358B34808190625");
  EXPECT_EQ(digits(kFUnknownIID), "0000000000000000C000000000000046");
  EXPECT_EQ(digits(kIComponentIID), "E831FF31F2D54301928EBBEE25697802");
  EXPECT_EQ(digits(kIAudioProcessorIID), "42043F99B7DA453CA569E79D9AAEC33D");
  EXPECT_EQ(digits(kIEditControllerIID), "DCD7BBE37742448DA874AACC979C759E");
  EXPECT_EQ(digits(kIUnitInfoIID), "3D4BD6B5913A4FD2A886E768A5EB92C1");
  EXPECT_EQ(digits(kIBStreamIID), "C3BF6EA2309947529B6BF9901EE33E9B");
  EXPECT_EQ(digits(kIComponentHandler2IID), "F040B4B3A36045ECABCDC045B4D5A2CC");
  EXPECT_EQ(digits(kIProcessContextRequirementsIID), "2A654303EF764E3D95B5FE83730EF6D0");
}

TEST(Abi, IdComparisonIsSixteenBytes) {
  Uid copy = kIComponentIID;
  EXPECT_TRUE(iidEquals(copy.bytes, kIComponentIID));
  // Flipping one bit of the last byte catches a comparison that stops before byte 15.
  copy.bytes[15] ^= 1;
  EXPECT_FALSE(iidEquals(copy.bytes, kIComponentIID));
  EXPECT_FALSE(iidEquals(nullptr, kIComponentIID));
}

// Success is zero and kResultFalse is one, so a result must be compared by name, not tested as a
// bool.
TEST(Abi, SurprisingConstants) {
  EXPECT_EQ(kResultTrue, 0);
  EXPECT_EQ(kResultFalse, 1);
  EXPECT_EQ(kNoInterface, -1);
  EXPECT_EQ(kSpeakerArrMono, 0x80000u);
  EXPECT_EQ(kCountCtrlNumber, 130);
  EXPECT_EQ(sizeof(Event), 48u);
  EXPECT_EQ(sizeof(ProcessContext), 112u);
  EXPECT_EQ(sizeof(ParameterInfo), 792u);
}

}  // namespace
