// Module entry points and the factory, through the loaded fixture module.
#include <array>
#include <cstring>
#include <set>
#include <string>

#include "core/md5.h"
#include "exports.h"
#include "module_fixture.h"

namespace {

using namespace kestrel;
using namespace kestrel::moduletest;
using namespace kestrel::vst3;

// Whole sets are compared, so a helper that leaks out of the binary fails this just as a missing
// entry point does.
TEST(Module, ExportsExactlyTheThreeEntryPoints) {
  EXPECT_EQ(testhost::ExportedNames(testhost::TestModulePath()),
            (std::set<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit"}));
}

// The calls are unbalanced on purpose: an exit comes before this test has made an entry, then two
// entries are followed by one exit. Both functions must answer true whatever the count, and entry
// must accept a null argument.
TEST(Module, EntryAndExitAlwaysSucceed) {
  auto entry = reinterpret_cast<bool (*)(void*)>(fixtureModule().Symbol("ModuleEntry"));
  auto exitFn = reinterpret_cast<bool (*)()>(fixtureModule().Symbol("ModuleExit"));
  // Stops the test here when a symbol is not found, since the next lines call through both
  // pointers.
  ASSERT_TRUE(entry && exitFn);
  EXPECT_TRUE(exitFn());
  EXPECT_TRUE(entry(nullptr));
  EXPECT_TRUE(entry(nullptr));
  EXPECT_TRUE(exitFn());
}

// Reference counts are compared with exact numbers, so the factory reference held by the shared
// module has to go first; with it still held, the counts 2, 1 and 0 below would each be one
// higher.
TEST(Factory, OneObjectAtATime) {
  auto& m = fixtureModule();
  ASSERT_TRUE(m.ok()) << m.error();
  auto get = reinterpret_cast<IPluginFactory* (*)()>(m.Symbol("GetPluginFactory"));
  m.ReleaseFactory();  // from here on only this test holds factory references

  IPluginFactory* first = get();
  IPluginFactory* second = get();
  EXPECT_EQ(first, second);
  EXPECT_EQ(testhost::RefCount(first), 2u);
  EXPECT_EQ(first->lpVtbl->release(first), 1u);
  EXPECT_EQ(second->lpVtbl->release(second), 0u);  // freed
  // The count has reached 0, so this call must build a new object that starts again at 1. Its
  // address is not compared with the old one, because the allocator may hand out the same memory.
  IPluginFactory* fresh = get();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(testhost::RefCount(fresh), 1u);
  EXPECT_EQ(fresh->lpVtbl->countClasses(fresh), 2);
  fresh->lpVtbl->release(fresh);

  // The module is shared by the whole binary, and other tests go through its factory, so it must
  // hold one again before this test ends.
  ASSERT_TRUE(m.AcquireFactory());
}

// Instances do not depend on the factory object.
TEST(Factory, InstancesOutliveTheFactory) {
  auto& m = fixtureModule();
  // The component is made while the module still holds its factory; from the release two lines
  // down until the end, the instance has to manage without that reference.
  void* comp = m.Create(m.ClassID(kPlain), kIComponentIID);
  ASSERT_NE(comp, nullptr);
  m.ReleaseFactory();
  // The Instance takes over the component pointer. Starting it, reading its parameters and
  // releasing it all happen before the factory is acquired again.
  testhost::Instance in(static_cast<IComponent*>(comp));
  EXPECT_TRUE(in.Start());
  EXPECT_EQ(in.e().getParameterCount(in.controller()), 3);
  in.Release();
  ASSERT_TRUE(m.AcquireFactory());
}

// IPluginFactory2 and IPluginFactory3 extend IPluginFactory, so one object
// and one table answer all three.
TEST(Factory, QueryInterfaceAnswersTheThreeFactoryInterfaces) {
  auto get = reinterpret_cast<IPluginFactory* (*)()>(fixtureModule().Symbol("GetPluginFactory"));
  IPluginFactory* f = get();
  // Starts as a non-null value, so the check for null proves that a refused query writes its
  // output.
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(f->lpVtbl->queryInterface(f, kIComponentIID.data(), &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
  // Taken after the call to get and compared relatively, because the shared module may hold a
  // reference of its own to the same factory.
  const uint32_t before = testhost::RefCount(f);
  for (const Uid* answered :
       {&kFUnknownIID, &kIPluginFactoryIID, &kIPluginFactory2IID, &kIPluginFactory3IID}) {
    void* obj = nullptr;
    EXPECT_EQ(f->lpVtbl->queryInterface(f, answered->data(), &obj), kResultOk);
    EXPECT_EQ(obj, f);
    // A successful query adds one reference to the same pointer. It is released at the end of the
    // pass, so each interface starts again from the same count.
    EXPECT_EQ(testhost::RefCount(f), before + 1);
    f->lpVtbl->release(f);
  }
  EXPECT_EQ(testhost::RefCount(f), before);
  f->lpVtbl->release(f);
}

// setHostContext keeps one reference to the latest context, releases the
// one it replaces, and lets go of the last one with the factory.
TEST(Factory, HostContextIsKeptAndReleased) {
  auto& m = fixtureModule();
  auto get = reinterpret_cast<IPluginFactory* (*)()>(m.Symbol("GetPluginFactory"));
  // With the module's reference gone, the two taken below, from get and from Query, are the ones
  // that count, and the last release can be expected to return 0.
  m.ReleaseFactory();
  auto* f = static_cast<IPluginFactory*>(get());
  auto* f3 = static_cast<IPluginFactory*>(testhost::Query(f, kIPluginFactory3IID));
  ASSERT_NE(f3, nullptr);
  // Reads the object's table as its longest form, which is needed to reach setHostContext. The
  // cast relies on the factory having one table for all three interfaces.
  const auto& t = *reinterpret_cast<const IPluginFactory3Vtbl*>(f3->lpVtbl);
  // The recording handlers serve here as plain reference-counted objects. Each starts with its own
  // single reference, so a count of 2 means that the factory holds one.
  testhost::RecordingHandler a, b;
  auto* ua = reinterpret_cast<FUnknown*>(a.handler());
  auto* ub = reinterpret_cast<FUnknown*>(b.handler());
  EXPECT_EQ(t.setHostContext(f3, ua), kResultOk);
  EXPECT_EQ(a.refs(), 2u);
  EXPECT_EQ(t.setHostContext(f3, ua), kResultOk);  // the same context again
  EXPECT_EQ(a.refs(), 2u);
  EXPECT_EQ(t.setHostContext(f3, ub), kResultOk);
  EXPECT_EQ(a.refs(), 1u);
  EXPECT_EQ(b.refs(), 2u);
  EXPECT_EQ(t.countClasses(f3), 2);  // nothing else changes
  // A null context is accepted and clears the stored one, which brings b back to 1.
  EXPECT_EQ(t.setHostContext(f3, nullptr), kResultOk);
  EXPECT_EQ(b.refs(), 1u);
  EXPECT_EQ(t.setHostContext(f3, ub), kResultOk);
  // The factory's count goes from 2 to 1 here, so the object and its context stay. The release
  // through f then brings it to 0, and b falls from 2 to 1.
  f3->lpVtbl->release(f3);
  EXPECT_EQ(b.refs(), 2u);
  EXPECT_EQ(f->lpVtbl->release(f), 0u);  // the factory goes, and its context with it
  EXPECT_EQ(b.refs(), 1u);
  ASSERT_TRUE(m.AcquireFactory());
}

TEST(Factory, FactoryInfo) {
  const auto& m = fixtureModule();
  PFactoryInfo info;
  // Fills the struct with a pattern so that unwritten bytes show. The email loop reads the whole
  // array, so a single terminator at its start would not be enough.
  std::memset(&info, 0x55, sizeof info);
  ASSERT_EQ(m.f().getFactoryInfo(m.factory(), &info), kResultOk);
  EXPECT_STREQ(info.vendor, "Kestrel Tests");
  EXPECT_STREQ(info.url, "https://tests.kestrel.invalid");
  for (char c : info.email) EXPECT_EQ(c, 0);
  EXPECT_EQ(info.flags, 16);
  EXPECT_EQ(m.f().getFactoryInfo(m.factory(), nullptr), kInvalidArgument);
}

TEST(Factory, ClassInfo) {
  const auto& m = fixtureModule();
  EXPECT_EQ(m.f().countClasses(m.factory()), 2);
  const char* names[] = {"Test Plain", "Test Full"};
  const char* ids[] = {"org.kestrel.tests.plain", "org.kestrel.tests.full"};
  for (int i = 0; i < 2; ++i) {
    PClassInfo info;
    std::memset(&info, 0x55, sizeof info);
    ASSERT_EQ(m.f().getClassInfo(m.factory(), i, &info), kResultOk);
    EXPECT_STREQ(info.name, names[i]);
    // All 32 bytes are compared: 18 characters of text and 14 zeros, so the padding must be
    // written too.
    EXPECT_EQ(std::memcmp(info.category, "Audio Module Class\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 32), 0);
    EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
    // A class ID is the MD5 of the plugin ID with the top four bits of byte 6 set to 4 and the top
    // two bits of byte 8 set to binary 10. Bytes 0 and 15 are outside those changes and must equal
    // the digest.
    auto md5 = MD5::Sum(ids[i]);
    // Read as unsigned bytes, because shifting a negative char right would give a negative number
    // instead of the top bits.
    const auto* cid = reinterpret_cast<const uint8_t*>(info.cid);
    EXPECT_EQ(cid[6] >> 4, 0x4);
    EXPECT_EQ(cid[8] >> 6, 0x2);
    EXPECT_EQ(cid[0], md5[0]);
    EXPECT_EQ(cid[15], md5[15]);
  }
  EXPECT_NE(std::memcmp(m.ClassID(0).bytes, m.ClassID(1).bytes, 16), 0);
  // With two classes, index 2 is the first one past the end. A bad index still clears the whole
  // struct, so a host that ignores the result reads zeros.
  for (int32_t bad : {2, -1}) {
    PClassInfo info;
    std::memset(&info, 0x55, sizeof info);
    EXPECT_EQ(m.f().getClassInfo(m.factory(), bad, &info), kResultFalse);
    const auto* raw = reinterpret_cast<const uint8_t*>(&info);
    for (size_t k = 0; k < sizeof info; ++k) ASSERT_EQ(raw[k], 0) << k;
  }
  EXPECT_EQ(m.f().getClassInfo(m.factory(), 0, nullptr), kInvalidArgument);
}

TEST(Factory, CreateInstance) {
  const auto& m = fixtureModule();
  tresult r;
  void* comp = m.Create(m.ClassID(kPlain), kIComponentIID, &r);
  ASSERT_EQ(r, kResultOk);
  EXPECT_EQ(testhost::RefCount(comp), 1u);
  static_cast<FUnknown*>(comp)->lpVtbl->release(comp);

  // Creation may ask for the controller interface directly. Going from there to the component and
  // back must give the same pointer, which shows that both are faces of one instance.
  void* ctrl = m.Create(m.ClassID(kPlain), kIEditControllerIID, &r);
  ASSERT_EQ(r, kResultOk);
  void* viaCtrl = testhost::Query(ctrl, kIComponentIID);
  void* back = testhost::Query(viaCtrl, kIEditControllerIID);
  EXPECT_EQ(back, ctrl);  // the same instance's controller face
  // Creation and the two queries each gave a reference, so there are three to return, each through
  // the pointer it came with.
  for (void* p : {viaCtrl, back, ctrl}) static_cast<FUnknown*>(p)->lpVtbl->release(p);

  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(m.f().createInstance(m.factory(), m.ClassID(kPlain).data(), kIBStreamIID.data(), &obj),
            kNoInterface);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(m.f().createInstance(m.factory(), m.ClassID(kPlain).data(), kIUnitInfoIID.data(), &obj),
            kNoInterface);  // the plain class has no programs
  const Uid unknown{};
  EXPECT_EQ(m.f().createInstance(m.factory(), unknown.data(), kIComponentIID.data(), &obj),
            kNoInterface);
  // A null argument gives a different answer from an unknown class. The next two calls combine the
  // class ID refused above with a null argument and get kInvalidArgument, so arguments are checked
  // before the class is looked up.
  EXPECT_EQ(m.f().createInstance(m.factory(), nullptr, kIComponentIID.data(), &obj),
            kInvalidArgument);
  EXPECT_EQ(m.f().createInstance(m.factory(), unknown.data(), nullptr, &obj), kInvalidArgument);
  EXPECT_EQ(m.f().createInstance(m.factory(), unknown.data(), kIComponentIID.data(), nullptr),
            kInvalidArgument);
}

}  // namespace
