/*
 * Exercises how a list of plugins becomes the class table of the process: how class IDs are
 * derived, which lists are refused, and what stays in place after a refusal. Plugins that carry
 * little more than an ID and a name go in through RegisterClasses or Register, and the bridge
 * functions read back what a host would get. The table and the factory info are global and outlive
 * a test, so a test that counts classes registers its own list first.
 */
#include <gtest/gtest.h>

#include "core/md5.h"
#include "hostbridge/bridge.h"
#include "hostbridge/class_registry.h"
#include "hostbridge/registration.h"

namespace {

using namespace kestrel;
using namespace kestrel::hostbridge;
using framework::FactoryInfo;
using framework::Info;
using framework::Plugin;
using framework::Product;

// Its processor is null, yet registering it succeeds, so registration does not depend on a working
// processor.
class Named final : public Plugin {
 public:
  Named(std::string id, std::string name) : id_(std::move(id)), name_(std::move(name)) {}
  Info GetInfo() const override { return Info{id_, name_, "", "", ""}; }
  std::unique_ptr<framework::Processor> CreateProcessor() const override { return nullptr; }

 private:
  std::string id_, name_;
};

std::shared_ptr<const Plugin> named(std::string id, std::string name = "N") {
  return std::make_shared<Named>(std::move(id), std::move(name));
}

// Fourteen bytes are the MD5 of the ID unchanged. Byte 6 keeps its low four bits, so 0xAB becomes
// 0x4B, and byte 8 keeps its low six, so 0xFF becomes 0xBF.
TEST(Registration, ClassIdIsMD5WithVersionAndVariantBits) {
  Info info{"org.example.effect", "", "", "", ""};
  auto uid = info.generateDeterministicUID();
  auto md5 = MD5::Sum(info.ID);
  for (int i = 0; i < 16; ++i) {
    if (i == 6) {
      EXPECT_EQ(uid[6], (md5[6] & 0x0F) | 0x40);
    } else if (i == 8) {
      EXPECT_EQ(uid[8], (md5[8] & 0x3F) | 0x80);
    } else {
      EXPECT_EQ(uid[i], md5[i]) << i;
    }
  }
  EXPECT_NE(uid, (Info{"org.example.effect-2008", "", "", "", ""}.generateDeterministicUID()));
}

// The number in each message is the zero-based position of the entry at fault; for a duplicate
// that is the later of the two. Register puts the product name in front.
TEST(Registration, Errors) {
  EXPECT_EQ(RegisterClasses({}).Message(), "register classes: at least one plugin is required");
  EXPECT_EQ(RegisterClasses({named("a"), nullptr}).Message(), "register class 1: plugin is nil");
  EXPECT_EQ(RegisterClasses({named("")}).Message(), "register class 0: plugin ID cannot be empty");
  EXPECT_EQ(RegisterClasses({named("dup"), named("dup")}).Message(),
            "register class 1: duplicate class ID for \"dup\"");
  Product p{"Prod", {"V", "", ""}, {named("x"), named("x")}};
  EXPECT_EQ(Register(p).Message(), "Prod: register class 1: duplicate class ID for \"x\"");
}

TEST(Registration, FailureKeepsTheEarlierListAndSuccessReplacesIt) {
  ASSERT_TRUE(RegisterClasses({named("one", "One"), named("two", "Two")}).ok());
  EXPECT_EQ(BridgeCountClasses(), 2);
  // An Error converts to true when it carries a failure, the opposite sense of ok().
  EXPECT_TRUE(RegisterClasses({named("three"), named("three")}));
  EXPECT_EQ(BridgeCountClasses(), 2);
  ASSERT_TRUE(RegisterClasses({named("solo", "Solo")}).ok());
  EXPECT_EQ(BridgeCountClasses(), 1);
  char name[64];
  char cid[16];
  int32_t card = 0;
  // The null argument skips a field the caller does not want.
  ASSERT_EQ(BridgeGetClassInfo(0, cid, &card, nullptr, name), vst3::kResultOk);
  EXPECT_STREQ(name, "Solo");
  EXPECT_EQ(BridgeGetClassInfo(1, cid, &card, nullptr, name), vst3::kResultFalse);
}

TEST(Registration, ProductFactoryInfo) {
  // Taken first because tests that ran earlier may have changed the global info, so no fixed
  // vendor can be expected.
  const FactoryInfo before = globalFactoryInfo();
  EXPECT_TRUE(Register(Product{"Empty", {"Vendor X", "u", "e"}, {}}).ok());
  EXPECT_EQ(globalFactoryInfo().Vendor, before.Vendor);  // no classes: nothing changes

  ASSERT_TRUE(Register(Product{"P", {"Vendor X", "", ""}, {named("p1")}}).ok());
  char vendor[64], url[256], email[128];
  int32_t flags = 0;
  BridgeGetFactoryInfo(vendor, url, email, &flags);
  EXPECT_STREQ(vendor, "Vendor X");
  EXPECT_STREQ(url, "");  // empty texts replace the defaults too
  EXPECT_STREQ(email, "");
  EXPECT_EQ(flags, 16);
  BridgeGetFactoryInfo(nullptr, nullptr, nullptr, nullptr);  // skipped fields
}

}  // namespace
