// The component through the loaded module's C tables, as a host drives it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "block.h"
#include "fw_module.h"
#include "queues.h"
#include "stream.h"
#include "test_processor.h"

using namespace fwhost;
using fwtest::kGain;
using fwtest::kMode;
using fwtest::kProgram;
using fwtest::kSteps;
using kestrel::testhost::HostStream;
using kestrel::testhost::ParameterChanges;

namespace {

// Reads up to the terminating zero, so the name must have one.
std::string utf8(const char16_t* s) {
  std::string out;
  for (; *s; ++s) out.push_back(static_cast<char>(*s));  // ASCII names only
  return out;
}

}  // namespace

// The fixture adds the gain to the input. With 1.0 on the left, samples 0 to 63 give 1.5 from the
// default gain 0.5, 64 to 191 give 1.25 and the rest 1.75. The right input is left silent, so
// sample 100 there is the gain alone, 0.25. These values are exact in float, which allows
// comparison with EXPECT_EQ.
TEST(ModuleComponent, ProcessIsSampleAccurateThroughTheTables) {
  fwInstance inst("FwPlugin Programs");
  ASSERT_TRUE(inst.complete());
  ASSERT_TRUE(inst.Start(48000, 512));
  stereoBlock b(256);
  for (int i = 0; i < 256; ++i) b.in[0][static_cast<size_t>(i)] = 1.0f;
  ParameterChanges pc, outChanges;
  pc.Add(kGain, 64, 0.25).Add(192, 0.75);
  b.inputChanges = &pc;
  b.outputChanges = &outChanges;
  ASSERT_EQ(inst.process(b.data()), kResultOk);
  EXPECT_EQ(b.out[0][0], 1.5f);
  EXPECT_EQ(b.out[0][63], 1.5f);
  EXPECT_EQ(b.out[0][64], 1.25f);
  EXPECT_EQ(b.out[0][191], 1.25f);
  EXPECT_EQ(b.out[0][192], 1.75f);
  EXPECT_EQ(b.out[1][100], 0.25f);
  // The parameter keeps the last point of the block, not the first.
  EXPECT_EQ(inst.param(kGain), 0.75);
  EXPECT_EQ(outChanges.addCalls, 0);  // nothing is written back to the host

  // 64-bit samples are refused at the process call itself, after a setup for 32-bit ones.
  ProcessData* wide = b.data();
  wide->symbolicSampleSize = kSample64;
  EXPECT_EQ(inst.process(wide), kResultFalse);
}

// The test processors read the transport: the component asks the host for
// every field of the process context the transport is made of, and for no
// other (system time, chord, frame rate), from either face.
TEST(ModuleComponent, AsksForTheProcessContextFieldsOfTheTransport) {
  fwInstance inst("FwPlugin Programs");
  ASSERT_TRUE(inst.complete());
  ASSERT_EQ(inst.c().initialize(inst.component(), nullptr), kResultOk);
  ASSERT_NE(inst.requirements(), nullptr);
  // Query returns a counted reference. It is released after the comparison, as otherwise the count
  // checked at the end would not be back at 1.
  void* viaAudio = kestrel::testhost::Query(inst.audio(), kIProcessContextRequirementsIID);
  EXPECT_EQ(viaAudio, inst.requirements());
  static_cast<FUnknown*>(viaAudio)->lpVtbl->release(viaAudio);
  EXPECT_EQ(inst.ContextRequirements(), kNeedTransportState | kNeedTempo | kNeedTimeSignature |
                                            kNeedProjectTimeMusic | kNeedBarPositionMusic |
                                            kNeedCycleMusic | kNeedContinousTimeSamples |
                                            kNeedSamplesToNextClock);
  EXPECT_EQ(inst.refCount(), 1u);
}

// Saves one instance and loads the bytes into new ones, once through the component and once
// through the controller. Values are compared by their bits, so any rounding on the way would
// show.
TEST(ModuleComponent, StateFromOneInstanceLoadsIntoAnother) {
  fwInstance a("FwPlugin Programs");
  ASSERT_TRUE(a.complete());
  // The double just below 0.6 would not survive storage as a float or as short decimal text.
  ASSERT_EQ(a.setParam(kGain, std::nextafter(0.6, 0.0)), kResultOk);
  ASSERT_EQ(a.setParam(kSteps, 7.0 / 15), kResultOk);
  ASSERT_EQ(a.setParam(kMode, 1), kResultOk);
  ASSERT_EQ(a.setParam(kProgram, 1.0), kResultOk);  // processing off: applied at once
  EXPECT_DOUBLE_EQ(a.param(kGain), 0.3);            // program 3 sets the gain
  // Selecting the program has overwritten the gain, so it is set again. The saved state now holds
  // program 3 with a gain that differs from the program's own, and a load that applied the program
  // over the stored values would fail the comparison.
  ASSERT_EQ(a.setParam(kGain, std::nextafter(0.6, 0.0)), kResultOk);
  HostStream saved;
  ASSERT_EQ(a.c().getState(a.component(), saved.stream()), kResultOk);
  ASSERT_GT(saved.data.size(), 14u);
  EXPECT_EQ(std::string(saved.data.begin(), saved.data.begin() + 6), "KESTRL");

  for (bool viaController : {false, true}) {
    fwInstance b("FwPlugin Programs");
    ASSERT_TRUE(b.complete());
    // Saving and the previous load leave the stream position behind the data, so each load starts
    // from the front again.
    saved.pos = 0;
    const tresult r = viaController ? b.e().setComponentState(b.controller(), saved.stream())
                                    : b.c().setState(b.component(), saved.stream());
    ASSERT_EQ(r, kResultOk);
    for (ParamID id : {kGain, kSteps, kMode, kProgram}) {
      EXPECT_EQ(std::bit_cast<uint64_t>(b.param(id)), std::bit_cast<uint64_t>(a.param(id))) << id;
    }
  }

  fwInstance c("FwPlugin Programs");
  ASSERT_TRUE(c.complete());
  // The sixth byte is X where a saved state has L. The load is refused and the gain keeps its
  // default.
  HostStream garbage({'K', 'E', 'S', 'T', 'R', 'X', 2, 0, 0, 0});
  EXPECT_EQ(c.c().setState(c.component(), garbage.stream()), kResultFalse);
  EXPECT_EQ(c.param(kGain), 0.5);
}

TEST(ModuleComponent, ProgramsThroughUnitInfoAndTheControllerParameter) {
  fwInstance inst("FwPlugin Programs");
  ASSERT_TRUE(inst.complete());
  IUnitInfo* units = inst.units();
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units->lpVtbl->getProgramListCount(units), 1);
  ProgramListInfo list{};
  ASSERT_EQ(units->lpVtbl->getProgramListInfo(units, 0, &list), kResultOk);
  EXPECT_EQ(list.id, 1);
  EXPECT_EQ(list.programCount, 4);
  EXPECT_EQ(utf8(list.name), "Factory");
  String128 name{};
  // The arguments are the list's ID, 1, and the program's index, 2. Index 4 below is one past the
  // last program.
  ASSERT_EQ(units->lpVtbl->getProgramName(units, 1, 2, name), kResultOk);
  EXPECT_EQ(utf8(name), "Heavy");
  EXPECT_EQ(units->lpVtbl->getProgramName(units, 1, 4, name), kResultFalse);

  ParameterInfo info{};
  ASSERT_EQ(inst.e().getParameterInfo(inst.controller(), 3, &info), kResultOk);
  EXPECT_EQ(info.id, kProgram);
  EXPECT_EQ(info.flags, 0x8009);
  EXPECT_EQ(utf8(info.title), "Program");

  ASSERT_TRUE(inst.Start(48000, 128));
  // Processing is on after Start, so this call only leaves the selection pending, whereas with
  // processing off it would be applied at once. The parameter keeps its old value until a block
  // has run.
  ASSERT_EQ(inst.setParam(kProgram, 2.0 / 3), kResultOk);
  EXPECT_EQ(inst.param(kProgram), 0);  // pending until the next block
  stereoBlock b(32);
  ASSERT_EQ(inst.process(b.data()), kResultOk);
  EXPECT_EQ(inst.param(kProgram), 2.0 / 3);
  EXPECT_DOUBLE_EQ(inst.param(kGain), 0.2);
  // The input is not filled, so the output is the new gain alone.
  EXPECT_FLOAT_EQ(b.out[0][0], 0.2f);  // applied before the block's audio
}

// The fixture sends each note back a semitone higher, 60 as 61, with its offset kept. The gain
// change at sample 50 falls between the two notes and must not shift the second.
TEST(ModuleComponent, NotesGoInAndComeBackOut) {
  fwInstance inst("FwPlugin Notes");
  ASSERT_TRUE(inst.complete());
  EXPECT_EQ(inst.c().getBusCount(inst.component(), kEvent, kOutput), 1);
  ASSERT_TRUE(inst.Start(48000, 512));
  noteBlock b(128);
  b.in.AddNoteOn(10, 0, 60, 0.5f);
  b.in.AddNoteOff(90, 0, 60, 0.0f);
  b.changes.Add(kGain, 50, 0.1);
  ASSERT_EQ(inst.process(b.data()), kResultOk);
  const auto& out = b.out;
  ASSERT_EQ(out.events.size(), 2u);
  EXPECT_EQ(out.events[0].type, kNoteOnEvent);
  EXPECT_EQ(out.events[0].sampleOffset, 10);
  EXPECT_EQ(out.events[0].noteOn.pitch, 61);
  // Velocity comes back in steps of 1/127: 0.5 * 127 is 63.5, which becomes 64.
  EXPECT_EQ(out.events[0].noteOn.velocity, static_cast<float>(64 / 127.0));
  EXPECT_EQ(out.events[1].type, kNoteOffEvent);
  EXPECT_EQ(out.events[1].sampleOffset, 90);
}

// An exception in the processor must not cross the C tables. It turns into kResultFalse for the
// failed call, and the instance goes on answering.
TEST(ModuleComponent, FailuresInsideTheProcessorAreContained) {
  fwInstance inst("FwPlugin Throwing");
  ASSERT_TRUE(inst.complete());
  // The usual start sequence, carried on past the activation that throws.
  ASSERT_EQ(inst.c().initialize(inst.component(), nullptr), kResultOk);
  ProcessSetup setup{kRealtime, kSample32, 64, 48000};
  ASSERT_EQ(inst.a().setupProcessing(inst.audio(), &setup), kResultOk);
  // Start is not used here because the sequence has to continue after this failure.
  EXPECT_EQ(inst.c().setActive(inst.component(), 1), kResultFalse);
  (void)inst.a().setProcessing(inst.audio(), 1);
  stereoBlock b(64);
  EXPECT_EQ(inst.process(b.data()), kResultOk);
  EXPECT_EQ(inst.c().setActive(inst.component(), 0), kResultFalse);
  EXPECT_EQ(inst.process(b.data()), kResultOk);  // still usable afterwards
}

TEST(ModuleComponent, InvalidProgramListMakesCreationFail) {
  kestrel::testhost::Module& m = fwModule();
  const int32_t index = m.ClassIndex("FwPlugin Bad Programs");
  // The class is listed by the module, so the failure below comes from creation and not from a
  // missing name.
  ASSERT_GE(index, 0);
  // Preset to success, so the expected code must have been written by Create.
  tresult result = kResultOk;
  EXPECT_EQ(m.Create(m.ClassID(index), kIComponentIID, &result), nullptr);
  EXPECT_EQ(result, kNoInterface);
}
