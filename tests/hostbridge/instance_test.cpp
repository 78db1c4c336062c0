// The instance object: one count for all faces, the shared query, the unit
// and MIDI mapping tables.
#include <cstring>

#include "module_fixture.h"

namespace {

using namespace kestrel;
using namespace kestrel::moduletest;
using namespace kestrel::vst3;

void release(void* p) {
  static_cast<FUnknown*>(p)->lpVtbl->release(p);
}

TEST(Instance, OneCountForEveryFace) {
  auto& m = fixtureModule();
  auto* comp = static_cast<IComponent*>(m.Create(m.ClassID(kFull), kIComponentIID));
  ASSERT_NE(comp, nullptr);
  EXPECT_EQ(testhost::RefCount(comp), 1u);
  void* audio = testhost::Query(comp, kIAudioProcessorIID);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(testhost::RefCount(comp), 2u);
  void* self = testhost::Query(audio, kIComponentIID);
  EXPECT_EQ(self, comp);  // queried through another face: the object's own address
  release(self);
  void* units = testhost::Query(comp, kIUnitInfoIID);
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(testhost::RefCount(comp), 3u);
  EXPECT_EQ(static_cast<IUnitInfo*>(units)->lpVtbl->release(units), 2u);
  EXPECT_EQ(comp->lpVtbl->release(comp), 1u);  // the instance lives on through audio
  auto* ap = static_cast<IAudioProcessor*>(audio);
  EXPECT_EQ(ap->lpVtbl->getTailSamples(ap), 0u);
  EXPECT_EQ(ap->lpVtbl->release(ap), 0u);
}

TEST(Instance, QueryAnswersFollowTheProcessorsCapabilities) {
  auto& m = fixtureModule();
  const struct {
    int32_t cls;
    bool units, midi;
  } cases[] = {{kPlain, false, false}, {kFull, true, true}};
  for (const auto& c : cases) {
    testhost::Instance in(m, c.cls);
    ASSERT_TRUE(in.ok());
    for (const Uid* id : {&kFUnknownIID, &kIPluginBaseIID, &kIComponentIID}) {
      void* face = testhost::Query(in.component(), *id);
      EXPECT_EQ(face, in.component());
      release(face);
    }
    EXPECT_EQ(in.units() != nullptr, c.units);
    EXPECT_EQ(in.midi() != nullptr, c.midi);
    EXPECT_EQ(in.ContextRequirements(), 0u);  // the test core reads no process context
    EXPECT_NE(in.requirements(), nullptr);
    void* obj = reinterpret_cast<void*>(1);
    auto* comp = in.component();
    EXPECT_EQ(comp->lpVtbl->queryInterface(comp, kIPlugViewIID.data(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(in.refCount(), 1u);
  }
}

TEST(Instance, FixedAnswersOfTheTables) {
  testhost::Instance in(fixtureModule(), kPlain);
  char cid[16] = {7};
  EXPECT_EQ(in.c().getControllerClassId(in.component(), cid), kNotImplemented);
  EXPECT_EQ(cid[0], 7);
  RoutingInfo a{}, b{};
  EXPECT_EQ(in.c().getRoutingInfo(in.component(), &a, &b), kNotImplemented);
  IEditController* ec = in.controller();
  EXPECT_EQ(in.e().initialize(ec, nullptr), kResultOk);
  EXPECT_EQ(in.e().terminate(ec), kResultOk);
  EXPECT_EQ(traced(in, 0), "");  // neither reached the component
  EXPECT_EQ(in.e().createView(ec, "editor"), nullptr);
  EXPECT_EQ(in.e().createView(ec, "other"), nullptr);
  EXPECT_EQ(in.e().createView(ec, nullptr), nullptr);
}

TEST(Instance, UnitInfo) {
  testhost::Instance in(fixtureModule(), kFull);
  IUnitInfo* u = in.units();
  ASSERT_NE(u, nullptr);
  const auto& t = *u->lpVtbl;
  EXPECT_EQ(t.getUnitCount(u), 1);
  UnitInfo info;
  std::memset(&info, 0x55, sizeof info);
  ASSERT_EQ(t.getUnitInfo(u, 0, &info), kResultOk);
  EXPECT_EQ(info.id, 0);
  EXPECT_EQ(info.parentUnitId, -1);
  EXPECT_EQ(info.programListId, testplugin::kProgramListID);
  EXPECT_EQ(std::u16string(info.name), u"Factory");
  EXPECT_EQ(t.getUnitInfo(u, 1, &info), kInvalidArgument);
  EXPECT_EQ(t.getUnitInfo(u, 0, nullptr), kInvalidArgument);
  EXPECT_EQ(t.getProgramListCount(u), 1);
  ProgramListInfo list{};
  ASSERT_EQ(t.getProgramListInfo(u, 0, &list), kResultOk);
  EXPECT_EQ(list.id, testplugin::kProgramListID);
  EXPECT_EQ(list.programCount, 3);
  EXPECT_EQ(t.getProgramListInfo(u, 1, &list), kInvalidArgument);
  char16_t name[128] = {};
  ASSERT_EQ(t.getProgramName(u, testplugin::kProgramListID, 2, name), kResultOk);
  EXPECT_EQ(std::u16string(name), u"Hot");
  EXPECT_EQ(t.getProgramName(u, testplugin::kProgramListID, 3, name), kResultFalse);
  EXPECT_EQ(t.getProgramName(u, testplugin::kProgramListID, -1, name), kResultFalse);
  EXPECT_EQ(t.getProgramName(u, 8, 0, name), kResultFalse);
  EXPECT_EQ(t.getProgramName(u, testplugin::kProgramListID, 0, nullptr), kInvalidArgument);
  EXPECT_EQ(t.getProgramInfo(u, 7, 0, "x", name), kResultFalse);
  EXPECT_EQ(t.hasProgramPitchNames(u, 7, 0), kResultFalse);
  EXPECT_EQ(t.getProgramPitchName(u, 7, 0, 60, name), kResultFalse);
  EXPECT_EQ(t.getSelectedUnit(u), 0);
  EXPECT_EQ(t.selectUnit(u, 0), kResultOk);
  EXPECT_EQ(t.selectUnit(u, 1), kInvalidArgument);
  int32_t unit = 5;
  EXPECT_EQ(t.getUnitByBus(u, 0, 0, 0, 0, &unit), kResultFalse);
  EXPECT_EQ(t.setUnitProgramData(u, 0, 0, nullptr), kNotImplemented);
}

TEST(Instance, MidiControllerAssignment) {
  testhost::Instance in(fixtureModule(), kFull);
  IMidiMapping* mm = in.midi();
  ASSERT_NE(mm, nullptr);
  const struct {
    int32_t bus;
    int16_t channel, controller;
    tresult result;
    uint32_t id;
  } cases[] = {
      {0, 0, 7, kResultOk, testplugin::kGainParam},
      {0, 15, 129, kResultOk, testplugin::kModeParam},  // 129 passes the range check
      {0, 16, 7, kResultFalse, 0},
      {0, -1, 7, kResultFalse, 0},  // read unsigned: 65535
      {0, 0, 130, kResultFalse, 0},
      {-1, 0, 7, kResultFalse, 0},
      {1, 0, 7, kResultFalse, 0},   // one event input bus only
      {0, 0, 10, kResultFalse, 0},  // mapped to kNoParamId
      {0, 0, 11, kResultFalse, 0},  // mapped to a parameter that does not exist
      {0, 0, 1, kResultFalse, 0},   // not mapped
  };
  for (const auto& c : cases) {
    uint32_t id = 0;
    EXPECT_EQ(mm->lpVtbl->getMidiControllerAssignment(mm, c.bus, c.channel, c.controller, &id),
              c.result)
        << c.bus << " " << c.channel << " " << c.controller;
    EXPECT_EQ(id, c.id);
  }
  EXPECT_EQ(mm->lpVtbl->getMidiControllerAssignment(mm, 0, 0, 7, nullptr), kInvalidArgument);
}

}  // namespace
