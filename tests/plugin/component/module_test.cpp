// The component through the loaded module's C tables, as a host drives it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "host_objects.h"
#include "module_host.h"
#include "test_processor.h"

using namespace fwhost;
using fwtest::kGain;
using fwtest::kMode;
using fwtest::kProgram;
using fwtest::kSteps;

namespace {

// Loaded on first use and then shared by the tests in this program, so each test only creates its
// own instance.
loadedModule& module() {
  static loadedModule m(FWPLUGIN_PATH);
  return m;
}

std::string utf8(const char16_t* s) {
  std::string out;
  for (; *s; ++s) out.push_back(static_cast<char>(*s));  // ASCII names only
  return out;
}

// An output list that counts the attempts to add a queue and refuses each with null. Unlike
// paramChanges, whose addData leaves no trace, it lets a test prove that the module never tried.
struct outputChanges {
  IParameterChanges face;
  int added = 0;
  outputChanges() : face{&vtbl} {}
  static int32_t count(void*) { return 0; }
  static IParamValueQueue* data(void*, int32_t) { return nullptr; }
  static IParamValueQueue* add(void* s, const ParamID*, int32_t*) {
    ++static_cast<outputChanges*>(s)->added;
    return nullptr;
  }
  static inline const IParameterChangesVtbl vtbl{noInterface, fixedCount, fixedCount,
                                                 count,       data,       add};
};

}  // namespace

TEST(ModuleComponent, ProcessIsSampleAccurateThroughTheTables) {
  instance inst(module(), "FwPlugin Programs");
  ASSERT_TRUE(inst.ok());
  inst.start(48000, 512);
  block b(256);
  // Only the left input is filled. The output is input plus gain, so the left channel shows 1 +
  // gain and the silent right one the gain alone.
  for (int i = 0; i < 256; ++i) b.in[0][static_cast<size_t>(i)] = 1.0f;
  paramQueue gain(kGain);
  gain.add(64, 0.25);
  gain.add(192, 0.75);
  paramChanges pc;
  pc.add(&gain);
  outputChanges outChanges;
  b.data.inputParameterChanges = &pc.face;
  b.data.outputParameterChanges = &outChanges.face;
  ASSERT_EQ(inst.process(b.get(256)), kResultOk);
  // No point lies before sample 64, so the default gain of 0.5 holds there. Each change acts on
  // its very sample: 63 still gives 1.5 and 64 already 1.25.
  EXPECT_EQ(b.out[0][0], 1.5f);
  EXPECT_EQ(b.out[0][63], 1.5f);
  EXPECT_EQ(b.out[0][64], 1.25f);
  EXPECT_EQ(b.out[0][191], 1.25f);
  EXPECT_EQ(b.out[0][192], 1.75f);
  EXPECT_EQ(b.out[1][100], 0.25f);
  // After the block the controller reports the last point of the queue.
  EXPECT_EQ(inst.param(kGain), 0.75);
  EXPECT_EQ(outChanges.added, 0);  // nothing is written back to the host

  // Only 32-bit samples are accepted; the refusal comes as a result code.
  b.data.symbolicSampleSize = kSample64;
  EXPECT_EQ(inst.process(b.get(256)), kResultFalse);
}

TEST(ModuleComponent, StateFromOneInstanceLoadsIntoAnother) {
  instance a(module(), "FwPlugin Programs");
  ASSERT_TRUE(a.ok());
  // The double just below 0.6 differs from it in the last bit only, so a state that stored a float
  // or a rounded text would not bring it back.
  ASSERT_EQ(a.setParam(kGain, std::nextafter(0.6, 0.0)), kResultOk);
  ASSERT_EQ(a.setParam(kSteps, 7.0 / 15), kResultOk);
  ASSERT_EQ(a.setParam(kMode, 1), kResultOk);
  ASSERT_EQ(a.setParam(kProgram, 1.0), kResultOk);  // processing off: applied at once
  EXPECT_DOUBLE_EQ(a.param(kGain), 0.3);            // program 3 sets the gain
  // Choosing the program has replaced the gain, so it is set again. The saved state now holds
  // program 3 with a gain that is not the program's, and loading must not let the program
  // overwrite it.
  ASSERT_EQ(a.setParam(kGain, std::nextafter(0.6, 0.0)), kResultOk);
  byteStream saved;
  ASSERT_EQ(a.component->lpVtbl->getState(a.component, &saved.face), kResultOk);
  ASSERT_GT(saved.bytes.size(), 14u);
  EXPECT_EQ(std::string(saved.bytes.begin(), saved.bytes.begin() + 6), "KESTRL");

  // The component and the controller each have an entry point for the same bytes; a fresh instance
  // per pass keeps one from hiding a failure of the other.
  for (bool viaController : {false, true}) {
    instance b(module(), "FwPlugin Programs");
    ASSERT_TRUE(b.ok());
    // The previous pass has moved the read position.
    saved.pos = 0;
    const tresult r = viaController
                          ? b.controller->lpVtbl->setComponentState(b.controller, &saved.face)
                          : b.component->lpVtbl->setState(b.component, &saved.face);
    ASSERT_EQ(r, kResultOk);
    for (ParamID id : {kGain, kSteps, kMode, kProgram}) {
      // Compared as bits, so that a difference in the last place, or in the sign of a zero, counts
      // as a failure.
      EXPECT_EQ(std::bit_cast<uint64_t>(b.param(id)), std::bit_cast<uint64_t>(a.param(id))) << id;
    }
  }

  instance c(module(), "FwPlugin Programs");
  byteStream garbage;
  // Differs from the expected KESTRL in its sixth letter. The state must be refused and the gain
  // left at its default.
  garbage.bytes = {'K', 'E', 'S', 'T', 'R', 'X', 2, 0, 0, 0};
  EXPECT_EQ(c.component->lpVtbl->setState(c.component, &garbage.face), kResultFalse);
  EXPECT_EQ(c.param(kGain), 0.5);
}

TEST(ModuleComponent, ProgramsThroughUnitInfoAndTheControllerParameter) {
  instance inst(module(), "FwPlugin Programs");
  ASSERT_TRUE(inst.ok());
  ASSERT_NE(inst.units, nullptr);
  EXPECT_EQ(inst.units->lpVtbl->getProgramListCount(inst.units), 1);
  ProgramListInfo list{};
  ASSERT_EQ(inst.units->lpVtbl->getProgramListInfo(inst.units, 0, &list), kResultOk);
  EXPECT_EQ(list.id, 1);
  EXPECT_EQ(list.programCount, 4);
  EXPECT_EQ(utf8(list.name), "Factory");
  String128 name{};
  ASSERT_EQ(inst.units->lpVtbl->getProgramName(inst.units, 1, 2, name), kResultOk);
  EXPECT_EQ(utf8(name), "Heavy");
  // The list holds 4 programs, so 3 is the last valid index and 4 the first refused.
  EXPECT_EQ(inst.units->lpVtbl->getProgramName(inst.units, 1, 4, name), kResultFalse);

  ParameterInfo info{};
  // The 3 is a position in the controller's parameter list, not a parameter id.
  ASSERT_EQ(inst.controller->lpVtbl->getParameterInfo(inst.controller, 3, &info), kResultOk);
  EXPECT_EQ(info.id, kProgram);
  EXPECT_EQ(info.flags, 0x8009);
  EXPECT_EQ(utf8(info.title), "Program");

  inst.start(48000, 128);
  // Four programs lie at 0, 1/3, 2/3 and 1, so this selects index 2. With processing on, the
  // change waits for the next process call, unlike in the state test, where it took effect at
  // once.
  ASSERT_EQ(inst.setParam(kProgram, 2.0 / 3), kResultOk);
  EXPECT_EQ(inst.param(kProgram), 0);  // pending until the next block
  block b(32);
  ASSERT_EQ(inst.process(b.get(32)), kResultOk);
  EXPECT_EQ(inst.param(kProgram), 2.0 / 3);
  EXPECT_DOUBLE_EQ(inst.param(kGain), 0.2);
  // The input is silent, so the first sample is the gain itself and shows that the program was
  // already in force.
  EXPECT_FLOAT_EQ(b.out[0][0], 0.2f);  // applied before the block's audio
}

TEST(ModuleComponent, NotesGoInAndComeBackOut) {
  instance inst(module(), "FwPlugin Notes");
  ASSERT_TRUE(inst.ok());
  EXPECT_EQ(inst.component->lpVtbl->getBusCount(inst.component, kEvent, kOutput), 1);
  inst.start(48000, 512);
  block b(128);
  eventList in, out;
  in.noteOn(10, 0, 60, 0.5f);
  in.noteOff(90, 0, 60, 0.0f);
  paramQueue q(kGain);
  // A gain change between the two notes: the note-off must still come back at 90, counted from the
  // start of the block, and not at 40, counted from the change.
  q.add(50, 0.1);
  paramChanges pc;
  pc.add(&q);
  b.data.inputEvents = &in.face;
  b.data.outputEvents = &out.face;
  b.data.inputParameterChanges = &pc.face;
  ASSERT_EQ(inst.process(b.get(128)), kResultOk);
  ASSERT_EQ(out.events.size(), 2u);
  EXPECT_EQ(out.events[0].type, kNoteOnEvent);
  EXPECT_EQ(out.events[0].sampleOffset, 10);
  EXPECT_EQ(out.events[0].noteOn.pitch, 61);
  // The plugin sends notes back a semitone higher. The velocity passes through the 0 to 127 range
  // of MIDI on its way: 0.5 becomes 64 and returns as 64/127, about 0.504.
  EXPECT_EQ(out.events[0].noteOn.velocity, static_cast<float>(64 / 127.0));
  EXPECT_EQ(out.events[1].type, kNoteOffEvent);
  EXPECT_EQ(out.events[1].sampleOffset, 90);
}

TEST(ModuleComponent, FailuresInsideTheProcessorAreContained) {
  instance inst(module(), "FwPlugin Throwing");
  ASSERT_TRUE(inst.ok());
  inst.start(48000, 64);
  block b(64);
  EXPECT_EQ(inst.process(b.get(64)), kResultOk);
  // The failure must arrive as a result code, since an exception must not cross the C table, and
  // the instance has to go on processing after it.
  EXPECT_EQ(inst.component->lpVtbl->setActive(inst.component, 0), kResultFalse);
  EXPECT_EQ(inst.process(b.get(64)), kResultOk);  // still usable afterwards
}

TEST(ModuleComponent, InvalidProgramListMakesCreationFail) {
  instance inst(module(), "FwPlugin Bad Programs");
  // This differs from the initial kResultFalse of result, so it also shows that createInstance was
  // reached and gave the answer.
  EXPECT_EQ(inst.result, kNoInterface);
  EXPECT_EQ(inst.component, nullptr);
}
