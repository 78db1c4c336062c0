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

std::string fromUnits(const char16_t* units, size_t n) {
  std::string out;
  for (size_t i = 0; i < n && units[i] != 0; ++i) out += static_cast<char>(units[i]);  // ASCII
  return out;
}

// What hosts list: the distortion sub-category, the vendor of each class and
// the build's version, the same through the 8-bit and the UTF-16 records.
TEST(CrestlineModule, ClassInfo2AndUnicode) {
  auto& m = crestline();
  auto* f = static_cast<IPluginFactory*>(testhost::Query(m.factory(), kIPluginFactory3IID));
  ASSERT_NE(f, nullptr);
  const auto& t = *reinterpret_cast<const IPluginFactory3Vtbl*>(f->lpVtbl);
  const struct {
    const char* name;
    const char* vendor;
  } want[] = {{"Crestline", "Tessel Audio Project"}, {"Crestline (2008)", "Tessel Audio Packages"}};
  for (int i = 0; i < 2; ++i) {
    PClassInfo2 c2;
    std::memset(&c2, 0x55, sizeof c2);
    ASSERT_EQ(t.getClassInfo2(f, i, &c2), kResultOk);
    EXPECT_EQ(std::memcmp(c2.cid, m.ClassID(i).bytes, 16), 0);
    EXPECT_EQ(c2.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(c2.category, "Audio Module Class");
    EXPECT_STREQ(c2.name, want[i].name);
    EXPECT_EQ(c2.classFlags, 0u);
    EXPECT_STREQ(c2.subCategories, "Fx|Distortion");
    EXPECT_STREQ(c2.vendor, want[i].vendor);
    EXPECT_STREQ(c2.version, "1.0.0");
    EXPECT_STREQ(c2.sdkVersion, "VST 3.7.14");
    EXPECT_EQ(c2.sdkVersion[63], 0);

    PClassInfoW cw;
    std::memset(&cw, 0x55, sizeof cw);
    ASSERT_EQ(t.getClassInfoUnicode(f, i, &cw), kResultOk);
    EXPECT_EQ(std::memcmp(cw.cid, c2.cid, 16), 0);
    EXPECT_STREQ(cw.category, "Audio Module Class");
    EXPECT_EQ(fromUnits(cw.name, 64), want[i].name);
    EXPECT_EQ(cw.classFlags, 0u);
    EXPECT_STREQ(cw.subCategories, "Fx|Distortion");
    EXPECT_EQ(fromUnits(cw.vendor, 64), want[i].vendor);
    EXPECT_EQ(fromUnits(cw.version, 64), "1.0.0");
    EXPECT_EQ(fromUnits(cw.sdkVersion, 64), "VST 3.7.14");
    EXPECT_EQ(cw.sdkVersion[63], 0);
  }
  // Out of range: refused with an all-zero record; no record: invalid argument.
  for (int32_t bad : {2, -1}) {
    PClassInfo2 c2;
    std::memset(&c2, 0x55, sizeof c2);
    EXPECT_EQ(t.getClassInfo2(f, bad, &c2), kResultFalse);
    PClassInfoW cw;
    std::memset(&cw, 0x55, sizeof cw);
    EXPECT_EQ(t.getClassInfoUnicode(f, bad, &cw), kResultFalse);
    const auto* r2 = reinterpret_cast<const uint8_t*>(&c2);
    const auto* rw = reinterpret_cast<const uint8_t*>(&cw);
    for (size_t k = 0; k < sizeof c2; ++k) ASSERT_EQ(r2[k], 0) << k;
    for (size_t k = 0; k < sizeof cw; ++k) ASSERT_EQ(rw[k], 0) << k;
  }
  EXPECT_EQ(t.getClassInfo2(f, 0, nullptr), kInvalidArgument);
  EXPECT_EQ(t.getClassInfoUnicode(f, 0, nullptr), kInvalidArgument);
  f->lpVtbl->release(f);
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
    // Asked between initialize and setActive, from the component and from
    // the processor: the clipper reads nothing of the host's process
    // context (no tempo, no positions), so it asks for none of it.
    ASSERT_EQ(in.c().initialize(in.component(), nullptr), kResultOk);
    ASSERT_NE(in.requirements(), nullptr);
    EXPECT_EQ(testhost::Query(in.audio(), kIProcessContextRequirementsIID), in.requirements());
    in.requirements()->lpVtbl->release(in.requirements());
    EXPECT_EQ(in.ContextRequirements(), 0u);
    EXPECT_EQ(in.refCount(), 1u);
    EXPECT_TRUE(in.Start());
    EXPECT_EQ(in.e().getParameterCount(in.controller()), 10);  // nine + program change
    in.Stop();
  }
}

}  // namespace
