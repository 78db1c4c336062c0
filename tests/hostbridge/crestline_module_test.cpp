// The product bundle as a host sees it at the module boundary.
#include <gtest/gtest.h>

#include <cstring>

#include "testhost.h"

namespace {

using namespace kestrel;
using namespace kestrel::vst3;

testhost::Module& crestline() {
  static auto* m = new testhost::Module(testhost::CrestlineModulePath());
  return *m;
}

TEST(CrestlineModule, FactoryAndClasses) {
  auto& m = crestline();
  ASSERT_TRUE(m.ok()) << m.error();
  PFactoryInfo info{};
  ASSERT_EQ(m.f().getFactoryInfo(m.factory(), &info), kResultOk);
  EXPECT_STREQ(info.vendor, "Tessel Audio Project");
  EXPECT_STREQ(info.url, "");
  EXPECT_STREQ(info.email, "");
  EXPECT_EQ(info.flags, 16);
  ASSERT_EQ(m.f().countClasses(m.factory()), 2);
  const char* names[] = {"Crestline", "Crestline (2008)"};
  for (int i = 0; i < 2; ++i) {
    PClassInfo c{};
    ASSERT_EQ(m.f().getClassInfo(m.factory(), i, &c), kResultOk);
    EXPECT_STREQ(c.name, names[i]);
    EXPECT_STREQ(c.category, "Audio Module Class");
    EXPECT_EQ(c.cardinality, 0x7FFFFFFF);
  }
  EXPECT_NE(std::memcmp(m.ClassID(0).bytes, m.ClassID(1).bytes, 16), 0);
}

TEST(CrestlineModule, InstanceFaces) {
  for (int32_t cls : {0, 1}) {
    testhost::Instance in(crestline(), cls);
    ASSERT_TRUE(in.ok());
    EXPECT_EQ(in.refCount(), 1u);
    EXPECT_NE(in.audio(), nullptr);
    EXPECT_NE(in.controller(), nullptr);
    EXPECT_NE(in.units(), nullptr);  // factory programs
    EXPECT_EQ(in.midi(), nullptr);   // no MIDI mapping
    EXPECT_TRUE(in.Start());
    EXPECT_EQ(in.e().getParameterCount(in.controller()), 10);  // nine + program change
    in.Stop();
  }
}

}  // namespace
