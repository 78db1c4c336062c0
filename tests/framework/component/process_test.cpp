// The process call: validation, mapping, change collection, sample-accurate
// chunks, transport, events, pending program selections and state.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "framework/bus/configuration.h"
#include "framework/param/parameter.h"
#include "framework/state/manager.h"
#include "rig.h"
#include "vst3/errors.h"

using namespace kestrel;
using fwhost::rig;
using fwhost::stereoBlock;
using fwtest::kGain;
using fwtest::kMode;
using fwtest::kProgram;
using fwtest::kSteps;
using testhost::EventList;
using testhost::ParameterChanges;

namespace {

// Plain copies of the context's three change counts. They describe the last block alone and don't
// add up over blocks, so read them after the Process call in question and before the next one.
struct counters {
  int64_t collected, coalesced, dropped;
};

// Loads the counts inside the withContext callback and returns them by value, so nothing refers to
// the context once the callback is over. The initialiser is positional: its order has to match the
// fields of counters.
counters countersOf(framework::componentImpl& c) {
  counters out{};
  c.withContext([&](const process::Context& ctx) {
    out = {ctx.changeCount.load(), ctx.coalescedCount.load(), ctx.droppedCount.load()};
  });
  return out;
}

// Gives one length for each recorded processor call, oldest first, which shows where a block was
// cut: 64 samples with a change at 32 give {32, 32}. Records pile up until a test clears chunks,
// so the result may span several blocks.
std::vector<int64_t> chunkLengths(const fwtest::testProcessor& p) {
  std::vector<int64_t> out;
  for (const auto& c : p.chunks) out.push_back(c.numSamples);
  return out;
}

}  // namespace

TEST(ComponentProcess, ValidationAndTheStoppedState) {
  rig r;
  (void)r.comp->Initialize(nullptr);
  stereoBlock b(64);
  // 7 is a value neither silence nor the default gain gives, so reading 0 afterwards proves that
  // Process wrote the silence itself.
  b.out[0].assign(64, 7.0f);
  EXPECT_EQ(r.comp->Process(nullptr).Message(), "process: nil process data");
  EXPECT_FALSE(r.comp->Process(b.data()));  // processing off: silence, nothing else
  EXPECT_EQ(b.out[0][0], 0.0f);
  EXPECT_EQ(b.out[0][63], 0.0f);
  // One bit per channel: 3 is binary 11, both channels of the stereo output.
  EXPECT_EQ(b.process.outputs[0].silenceFlags, 3u);
  EXPECT_TRUE(r.proc->chunks.empty());
  // The stopped call left zeros behind. The marker goes back in so that the last check of this
  // test sees silence written by the last call.
  b.out[0].assign(64, 7.0f);
  (void)r.comp->SetProcessing(true);
  // The edit is meant for the next call only: the test relies on a later data() call handing out a
  // 32-bit record again.
  vst3::ProcessData* wide = b.data();
  wide->symbolicSampleSize = vst3::kSample64;
  EXPECT_EQ(r.comp->Process(wide).Message(), "process: host requested an unsupported sample size");
  // Before SetupProcessing the context has no bus views: nothing is mapped.
  EXPECT_FALSE(r.comp->Process(b.data()));
  // The refused 64-bit call left no record, and the accepted one reached the processor once with
  // the full length although it had no channels to give.
  ASSERT_EQ(r.proc->chunks.size(), 1u);
  EXPECT_EQ(r.proc->chunks[0].outputs, 0u);
  EXPECT_EQ(r.proc->chunks[0].numSamples, 64);
  EXPECT_EQ(b.out[0][0], 0.0f);  // ... and the host hears silence
}

// The host's entry answers as Process does, without the Error: refused for
// null data and 64-bit samples, done for a stopped instance (silence) and for
// a block the processor ran.
TEST(ComponentProcess, TheHostsCallAnswersAsProcessDoes) {
  // The same sequence as the test above, with the answer reduced to a bool: true means the call
  // was dealt with, which includes a stopped instance whose processor never ran.
  rig r;
  (void)r.comp->Initialize(nullptr);
  stereoBlock b(64);
  EXPECT_FALSE(r.comp->ProcessForHost(nullptr));
  EXPECT_TRUE(r.comp->ProcessForHost(b.data()));
  EXPECT_TRUE(r.proc->chunks.empty());
  (void)r.comp->SetProcessing(true);
  vst3::ProcessData* wide = b.data();
  wide->symbolicSampleSize = vst3::kSample64;
  EXPECT_FALSE(r.comp->ProcessForHost(wide));
  // Still empty with processing on, so the sample size is checked before the processor is called.
  EXPECT_TRUE(r.proc->chunks.empty());
  EXPECT_TRUE(r.comp->ProcessForHost(b.data()));
  EXPECT_EQ(r.proc->chunks.size(), 1u);
}

TEST(ComponentProcess, MapsBusesAndRejectsMismatchedOnes) {
  rig r;
  r.start();
  stereoBlock b(128);
  b.numSamples = -5;
  ASSERT_FALSE(r.comp->Process(b.data()));
  EXPECT_EQ(r.proc->chunks.back().numSamples, 0);  // negative counts become 0
  b.numSamples = 128;

  ASSERT_FALSE(r.comp->Process(b.data()));
  EXPECT_EQ(r.proc->chunks.back().inputs, 2u);
  // The processor works on the host's own buffer, not on a copy; the pointer itself is compared.
  EXPECT_EQ(r.proc->chunks.back().firstInput, b.in[0].data());
  EXPECT_EQ(b.out[1][127], 0.5f);  // input 0 plus the default gain

  vst3::ProcessData* d = b.data();
  d->inputs[0].numChannels = 1;  // the host's count differs from the bus's
  ASSERT_FALSE(r.comp->Process(d));
  EXPECT_EQ(r.proc->chunks.back().inputs, 0u);
  // Each bus is judged alone: the refused input leaves both output channels mapped.
  EXPECT_EQ(r.proc->chunks.back().outputs, 2u);
  d = b.data();
  d->inputs[0].channelBuffers32[1] = nullptr;  // an incomplete table leaves the bus unmapped
  ASSERT_FALSE(r.comp->Process(d));
  EXPECT_EQ(r.proc->chunks.back().inputs, 0u);
  // Here the host's buffers are complete again, so only the bus being inactive can keep the input
  // away.
  ASSERT_FALSE(r.comp->ActivateBus(bus::kAudio, bus::kInput, 0, false));
  ASSERT_FALSE(r.comp->Process(b.data()));
  EXPECT_EQ(r.proc->chunks.back().inputs, 0u);
}

namespace {

// Two buses each way: main stereo and a mono side bus.
std::unique_ptr<bus::Configuration> twoBusesEachWay() {
  // Each call of the lambda makes a new shared flag, so no two buses share their activity and
  // switching one off leaves the other three on.
  auto config = std::make_unique<bus::Configuration>();
  const auto bus = [](int32_t direction, int32_t channels, const char* name) {
    return bus::Info{bus::kAudio, direction, channels, name,
                     bus::kMain,  true,      true,     std::make_shared<std::atomic<bool>>(true)};
  };
  // A bus index counts within its direction, in list order: output 1 is "Side Out", though it
  // stands fourth here.
  config->AudioBuses = {bus(bus::kInput, 2, "In"), bus(bus::kInput, 1, "Side In"),
                        bus(bus::kOutput, 2, "Out"), bus(bus::kOutput, 1, "Side Out")};
  return config;
}

// The host's side of one direction: up to three buses of owned buffers.
struct hostBuses {
  // One more than the configuration has in each direction, so that a layout can bring a bus the
  // component does not know.
  static constexpr int32_t kMax = 3;
  // Each bus owns two buffers, the mono one too. The third bus's buffers also serve as other
  // memory for a layout that moves a channel.
  std::array<std::array<std::vector<float>, 2>, kMax> buffers;
  // The entries of buses point into these tables, so an object must stay where it was built: the
  // buses of a copy would still point into the original until its own reset.
  std::array<std::array<float*, 2>, kMax> tables{};
  std::array<vst3::AudioBusBuffers, kMax> buses{};
  int32_t count = 0;

  // The samples are filled before reset takes their addresses. 64 is the longest block of the
  // layouts below.
  hostBuses(int32_t n, float fill) {
    for (auto& bus : buffers)
      for (auto& ch : bus) ch.assign(64, fill);
    reset(n);
  }
  // Undoes whatever a layout edited by rebuilding each pointer, channel count and table for all
  // three buses. Sample contents are left alone, so the caller refills them where they matter.
  void reset(int32_t n) {
    count = n;
    // The first two counts match the configuration's stereo and mono buses; the third has no
    // counterpart there.
    const int32_t channels[kMax] = {2, 1, 2};
    for (int32_t b = 0; b < kMax; ++b) {
      for (int32_t c = 0; c < 2; ++c) tables[b][c] = buffers[b][c].data();
      // Clearing the whole record also drops silence flags that an earlier call may have left.
      buses[b] = {};
      buses[b].numChannels = channels[b];
      buses[b].channelBuffers32 = tables[b].data();
    }
  }
};

// What the mapping rules give for one direction: per bus view, the host's
// channels when the bus is active, has the host's channel count and a full
// pointer table; the flat list is the mapped views in order.
struct mapping {
  // Holds an entry for each configured bus, empty when unmapped, so positions stay bus indexes.
  // With the main input unmapped, views is {none, side} while flat holds the side channel alone.
  std::vector<std::vector<process::Channel>> views;
  std::vector<process::Channel> flat;
};
// Works the rules out independently of the component. given is the host's bus count, active and
// channels describe the configuration's two buses. A third host bus is never looked at, and a bus
// the host did not bring gives an empty view.
mapping expected(const hostBuses& h, int32_t given, const bool* active, const int32_t* channels,
                 size_t len) {
  mapping m;
  for (int32_t b = 0; b < 2; ++b) {
    std::vector<process::Channel> view;
    const vst3::AudioBusBuffers* bus = b < given ? &h.buses[b] : nullptr;
    // The order of the tests matters: the record is read only once it is known to exist, and the
    // loop below reads the table only if all of this holds.
    bool ok = bus != nullptr && active[b] && bus->numChannels == channels[b] &&
              bus->channelBuffers32 != nullptr;
    for (int32_t c = 0; ok && c < channels[b]; ++c) {
      ok = bus->channelBuffers32[c] != nullptr;
      if (ok) view.emplace_back(bus->channelBuffers32[c], len);
    }
    // A null in a later channel leaves the earlier ones already in the view. A bus is mapped whole
    // or not at all, so they are taken out again.
    if (!ok) view.clear();
    // Must come before the view is moved into views, which would leave nothing to copy.
    m.flat.insert(m.flat.end(), view.begin(), view.end());
    m.views.push_back(std::move(view));
  }
  return m;
}

// Compares addresses and lengths, not samples: a buffer with equal contents elsewhere in memory
// does not pass.
bool sameChannels(const std::vector<process::Channel>& a, const std::vector<process::Channel>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].data() != b[i].data() || a[i].size() != b[i].size()) return false;
  }
  return true;
}

}  // namespace

// The channel lists are rewritten in place, and kept as they are when the
// host brings what it brought last time (each layout runs twice in a row,
// and the host's tables are edited in place), so each call's mapping must
// not depend on the one before: every host layout below runs
// after every other (forwards, then backwards), with and without a change
// that cuts the block, and each time the processor sees exactly the mapped
// channels, in the flat lists and in the bus views, and every output bus it
// could not write (unmapped, or beyond the configuration) is silenced.
TEST(ComponentProcess, MappingFollowsTheHostsBusesFromCallToCall) {
  rig<fwtest::testProcessor> r(std::make_unique<fwtest::testProcessor>(true, twoBusesEachWay()));
  r.start();
  struct layout {
    const char* name;
    int32_t inputs, outputs;  // bus counts the host gives
    int32_t samples;
    // Runs after reset, so it changes a complete layout and is undone by the next reset.
    std::function<void(hostBuses& in, hostBuses& out)> edit;
    // Passed to ActivateBus in every round, so the layout after the inactive one switches the side
    // output on again.
    bool sideOutActive = true;
  };
  const auto none = [](hostBuses&, hostBuses&) {};
  const std::vector<layout> layouts = {
      {"full", 2, 2, 64, none},
      // Only the second channel differs from the layout before.
      {"the second main channel moved", 2, 2, 64,
       [](hostBuses& in, hostBuses& out) {
         // The third bus's buffer is free to borrow because this layout brings only two buses.
         // Channel 0 keeps its address, so comparing first channels alone would miss the move.
         in.tables[0][1] = in.buffers[2][1].data();
         out.tables[0][1] = out.buffers[2][1].data();
       }},
      {"first buses only", 1, 1, 64, none},
      {"a null channel on the side input", 2, 2, 64,
       [](hostBuses& in, hostBuses&) { in.tables[1][0] = nullptr; }},
      {"no pointer table on the main input", 2, 2, 64,
       [](hostBuses& in, hostBuses&) { in.buses[0].channelBuffers32 = nullptr; }},
      {"main output with one channel", 2, 2, 64,
       [](hostBuses&, hostBuses& out) { out.buses[0].numChannels = 1; }},
      {"side output inactive", 2, 2, 64, none, false},
      {"a third bus each way", 3, 3, 64, none},
      {"no inputs", 0, 2, 64, none},
      {"short block", 2, 2, 17, none},
      {"other buffers", 2, 2, 64,
       [](hostBuses& in, hostBuses& out) {
         // The same addresses as in the full layout but in another order, so a comparison has to
         // go by position.
         std::swap(in.tables[0][0], in.tables[0][1]);
         std::swap(out.tables[0][0], out.tables[0][1]);
       }},
  };
  // With 11 layouts the order is 0 to 10 and then 10 to 0, 22 entries, the last layout standing
  // twice in the middle.
  std::vector<size_t> order;
  for (size_t i = 0; i < layouts.size(); ++i) order.push_back(i);
  // The index is unsigned, so it is tested before it is decremented: the body sees 10 down to 0
  // and never a wrapped value.
  for (size_t i = layouts.size(); i-- > 0;) order.push_back(i);

  hostBuses in(2, 0.25f), out(2, 7.0f);
  const int32_t channels[2] = {2, 1};
  int call = 0;
  for (size_t k : order) {
    const layout& l = layouts[k];
    for (bool cut : {false, true}) {
      SCOPED_TRACE(std::string(l.name) + (cut ? ", cut" : ""));
      in.reset(l.inputs);
      out.reset(l.outputs);
      // Comes after reset has taken the addresses. Assigning the same 64 samples reuses each
      // vector's storage, so those addresses stay valid.
      for (auto& bus : out.buffers)
        for (auto& ch : bus) ch.assign(64, 7.0f);
      l.edit(in, out);
      ASSERT_FALSE(r.comp->ActivateBus(bus::kAudio, bus::kOutput, 1, l.sideOutActive));
      ParameterChanges pc;
      // 0.5 is also the gain's default: the change cuts the block at 5 but leaves the signal
      // constant, which lets the checks below compare the first sample of a block with its last.
      pc.Add(kGain, 5, 0.5);
      vst3::ProcessData d{};
      d.symbolicSampleSize = vst3::kSample32;
      d.numSamples = l.samples;
      d.numInputs = l.inputs;
      d.inputs = l.inputs > 0 ? in.buses.data() : nullptr;
      d.numOutputs = l.outputs;
      d.outputs = out.buses.data();
      d.inputParameterChanges = cut ? &pc : nullptr;
      // Leaves only this call's records, so their number tells how often the block was cut.
      r.proc->chunks.clear();
      ASSERT_FALSE(r.comp->Process(&d));
      ++call;

      const bool inActive[2] = {true, true};
      const bool outActive[2] = {true, l.sideOutActive};
      const size_t len = static_cast<size_t>(l.samples);
      const mapping wantIn = expected(in, l.inputs, inActive, channels, len);
      const mapping wantOut = expected(out, l.outputs, outActive, channels, len);
      // The unsplit call sees the block; a cut one sees [5, n) last.
      ASSERT_EQ(r.proc->chunks.size(), cut ? 2u : 1u);
      // Whole or cut, every channel holds the length the context promises.
      for (const fwtest::chunkRecord& chunk : r.proc->chunks) {
        EXPECT_TRUE(chunk.channelsHoldNumSamples);
        // Serves the flat list and the single bus views alike. An empty list passes, so an
        // unmapped bus is no failure here; whether it should be mapped is checked further down.
        const auto holds = [&chunk](const std::vector<process::Channel>& list) {
          return std::all_of(list.begin(), list.end(), [&chunk](const process::Channel& c) {
            return static_cast<int64_t>(c.size()) == chunk.numSamples;
          });
        };
        EXPECT_TRUE(holds(chunk.input) && holds(chunk.output));
        EXPECT_TRUE(std::all_of(chunk.inputBuses.begin(), chunk.inputBuses.end(), holds));
        EXPECT_TRUE(std::all_of(chunk.outputBuses.begin(), chunk.outputBuses.end(), holds));
      }
      const fwtest::chunkRecord& seen = r.proc->chunks.front();
      if (!cut) {
        EXPECT_TRUE(sameChannels(seen.input, wantIn.flat));
        EXPECT_TRUE(sameChannels(seen.output, wantOut.flat));
        ASSERT_EQ(seen.inputBuses.size(), 2u);
        ASSERT_EQ(seen.outputBuses.size(), 2u);
        for (size_t b = 0; b < 2; ++b) {
          EXPECT_TRUE(sameChannels(seen.inputBuses[b], wantIn.views[b])) << "input bus " << b;
          EXPECT_TRUE(sameChannels(seen.outputBuses[b], wantOut.views[b])) << "output bus " << b;
        }
      } else {
        // The expected channels have the whole block's length while this record covers only the
        // first 5 samples, so only the number of channels can be compared.
        EXPECT_EQ(seen.input.size(), wantIn.flat.size());
        EXPECT_EQ(seen.output.size(), wantOut.flat.size());
      }
      // Written where mapped (input + gain, or the gain alone), silence
      // elsewhere.
      for (int32_t b = 0; b < l.outputs; ++b) {
        // The index test comes first because views has two entries: a third host bus is never
        // mapped and must not be looked up.
        const bool mapped = b < 2 && !wantOut.views[static_cast<size_t>(b)].empty();
        for (int32_t c = 0; c < out.buses[b].numChannels; ++c) {
          // Read through the host's table, so a moved or swapped channel is checked where the
          // processor had to write. The layouts remove pointers from inputs only, so an output
          // table is always complete.
          const float* ch = out.buses[b].channelBuffers32[c];
          if (mapped) {
            EXPECT_NE(ch[0], 7.0f) << "output bus " << b << " channel " << c;
          } else {
            EXPECT_EQ(ch[0], 0.0f) << "output bus " << b << " channel " << c;
          }
          // Compares both ends of the block. When it was cut at 5 they come from different
          // processor calls, so a second part left unwritten or unsilenced would show.
          EXPECT_EQ(ch[len - 1], mapped ? ch[0] : 0.0f);
          // Applies to the 17-sample layout: sample 16 is the last one written and sample 17 must
          // still hold the marker.
          if (len < 64) {
            EXPECT_EQ(ch[len], 7.0f);  // nothing beyond the block
          }
        }
      }
    }
  }
  // 11 layouts, in two directions, with and without the cut: 11 * 2 * 2 = 44. Adding a layout adds
  // 4.
  EXPECT_EQ(call, 44);
}

TEST(ComponentProcess, CutsTheBlockAtEveryChangeOffset) {
  rig r;
  r.start();
  stereoBlock b(256);
  ParameterChanges pc;
  pc.Add(kGain, 64, 0.25);
  pc.queues.push_back(nullptr);  // a null queue is skipped
  // Shares offset 64 with the gain change, so the two make a single cut.
  pc.Add(kSteps, 64, 1.0);
  // Lies beyond the 256 samples: it makes no cut, yet it is not lost.
  pc.Add(kMode, 300, 1.0);
  b.inputChanges = &pc;
  ASSERT_FALSE(r.comp->Process(b.data()));
  EXPECT_EQ(chunkLengths(*r.proc), (std::vector<int64_t>{64, 192}));
  EXPECT_EQ(r.proc->chunks[0].gain, 0.5);
  EXPECT_EQ(r.proc->chunks[1].gain, 0.25);
  // The second part sees the same host buffer moved on by 64 samples.
  EXPECT_EQ(r.proc->chunks[1].firstInput, b.in[0].data() + 64);
  EXPECT_EQ(b.out[0][63], 0.5f);
  EXPECT_EQ(b.out[0][64], 0.25f);
  EXPECT_EQ(r.comp->GetParamNormalized(kSteps), 1);
  EXPECT_EQ(r.comp->GetParamNormalized(kMode), 1);  // applied after the whole block
  // One call for each change that was read; the null queue adds none.
  EXPECT_EQ(r.proc->automationCalls.load(), 3);
}

TEST(ComponentProcess, SortsStablyAndAppliesEqualOffsetsInArrivalOrder) {
  rig r;
  r.start();
  stereoBlock b(100);
  ParameterChanges pc;
  // The later point comes first in the queue, so without sorting the value for offset 0 would
  // arrive too late.
  pc.AddQueue(kGain).Add(10, 0.1).Add(0, 0.2);
  pc.AddQueue(kGain).Add(10, 0.3);  // a second queue of the same parameter
  b.inputChanges = &pc;
  ASSERT_FALSE(r.comp->Process(b.data()));
  // The two changes at offset 10 make one cut, and the one at 0 makes none.
  EXPECT_EQ(chunkLengths(*r.proc), (std::vector<int64_t>{10, 90}));
  EXPECT_EQ(r.proc->chunks[0].gain, 0.2);  // offset 0 applies before any audio
  EXPECT_EQ(r.proc->chunks[1].gain, 0.3);  // 0.1 then 0.3 at offset 10
  std::vector<std::pair<uint32_t, int64_t>> traced;
  for (const auto& c : r.proc->calls) {
    if (c.Method == "IAudioProcessor.process.parameter") traced.emplace_back(c.Int[0], c.Int[1]);
  }
  // All three changes are traced, even 0.1, which is overwritten at its own offset before any
  // audio is processed with it.
  EXPECT_EQ(traced, (std::vector<std::pair<uint32_t, int64_t>>{{0, 0}, {0, 10}, {0, 10}}));
}

TEST(ComponentProcess, SkipsUnreadablePointsAndNegativeOffsetsApplyFirst) {
  rig r;
  r.start();
  stereoBlock b(32);
  ParameterChanges pc;
  // The setting hits index 1, the point at offset 8. Had it been read, the block would have been
  // cut into 8 and 24.
  pc.AddQueue(kGain).Add(-4, 0.9).Add(8, 0.1).failPointAt = 1;
  b.inputChanges = &pc;
  ASSERT_FALSE(r.comp->Process(b.data()));
  EXPECT_EQ(chunkLengths(*r.proc), (std::vector<int64_t>{32}));
  EXPECT_EQ(r.proc->chunks[0].gain, 0.9);
  // Only points that could be read are counted.
  EXPECT_EQ(countersOf(*r.impl).collected, 1);
}

TEST(ComponentProcess, FullSlotsCoalesceByIdOrDrop) {
  rig r;
  r.start(48000, 64);  // 128 slots
  stereoBlock b(64);
  ParameterChanges pc;
  // Values run from 0 to 0.129. The first 128 points fill the slots; the last two find no free one
  // and overwrite a slot that holds the same id.
  for (int k = 0; k < 130; ++k) pc.Add(kGain, 0, k / 1000.0);
  b.inputChanges = &pc;
  ASSERT_FALSE(r.comp->Process(b.data()));
  counters c = countersOf(*r.impl);
  EXPECT_EQ(c.collected, 128);
  EXPECT_EQ(c.coalesced, 2);
  EXPECT_EQ(c.dropped, 0);
  EXPECT_EQ(r.comp->GetParamNormalized(kGain), 0.129);  // the last point overwrote slot 127

  ParameterChanges distinct;
  // With 130 different ids there is no slot of the same id to overwrite, so the last two changes
  // are lost and counted as dropped.
  for (uint32_t id = 0; id < 130; ++id) distinct.AddQueue(1000 + id).Add(1, 0.5);
  b.inputChanges = &distinct;
  ASSERT_FALSE(r.comp->Process(b.data()));
  c = countersOf(*r.impl);
  // 128 and not 256: counting starts anew with each block.
  EXPECT_EQ(c.collected, 128);
  EXPECT_EQ(c.coalesced, 0);
  EXPECT_EQ(c.dropped, 2);

  ASSERT_FALSE(r.comp->SetActive(false));  // deactivation zeroes the counters
  c = countersOf(*r.impl);
  EXPECT_EQ(c.collected + c.coalesced + c.dropped, 0);
}

TEST(ComponentProcess, TransportShiftsPerChunkFromTheBlockStart) {
  rig r;
  r.start(48000, 512);
  stereoBlock b(300);
  vst3::ProcessContext& host = b.context;
  // A reference to the block's own record, so the edits further down reach later Process calls
  // without setting it again.
  host = vst3::ProcessContext{};
  // The time signature and bar position flags are left out on purpose of the checks below: their
  // values are filled in but must read 0.
  host.state =
      vst3::kPlaying | vst3::kTempoValid | vst3::kProjectTimeMusicValid | vst3::kContTimeValid;
  // 120 beats a minute are 2 quarter notes a second, so at 48000 Hz one quarter note lasts 24000
  // samples. A chunk that starts at sample 100 is 100 / 24000 quarter notes later.
  host.tempo = 120;
  host.projectTimeMusic = 8;
  host.projectTimeSamples = 1000;
  host.continousTimeSamples = 5000;
  host.timeSigNumerator = 7;  // not valid: reads 0
  host.barPositionMusic = 3;
  b.withContext = true;
  ParameterChanges pc;
  // Cuts the 300 samples into three chunks of 100, starting at 0, 100 and 200.
  pc.AddQueue(kGain).Add(100, 0.1).Add(200, 0.2);
  b.inputChanges = &pc;
  ASSERT_FALSE(r.comp->Process(b.data()));
  ASSERT_EQ(r.proc->chunks.size(), 3u);
  const auto& t0 = r.proc->chunks[0].transport;
  const auto& t1 = r.proc->chunks[1].transport;
  const auto& t2 = r.proc->chunks[2].transport;
  EXPECT_TRUE(t0.IsPlaying && t0.HasTempo && t0.HasMusicalTime && t0.HasContinuousTime);
  EXPECT_FALSE(t0.HasTimeSignature || t0.HasBarPosition);
  EXPECT_EQ(t0.TimeSigNumerator, 0);
  EXPECT_EQ(t0.BarPositionMusic, 0);
  EXPECT_EQ(t0.ProjectTimeMusic, 8);
  EXPECT_EQ(t1.ProjectTimeMusic, 8 + 100.0 / 24000);
  EXPECT_EQ(t1.ProjectTimeSamples, 1100);
  EXPECT_EQ(t1.ContinuousTimeSamples, 5100);
  EXPECT_EQ(t2.ProjectTimeMusic, 8 + 200.0 / 24000);
  // 1000 + 200: the shift is the chunk's distance from the block start, not a sum over the chunks
  // before it.
  EXPECT_EQ(t2.ProjectTimeSamples, 1200);

  host.state &= ~vst3::kPlaying;  // a stopped transport is not shifted
  r.proc->chunks.clear();
  ASSERT_FALSE(r.comp->Process(b.data()));
  EXPECT_EQ(r.proc->chunks[2].transport.ProjectTimeSamples, 1000);

  // A block without a host record reads an empty transport in every chunk,
  // nothing kept from the block before.
  host.state |= vst3::kPlaying;
  // The record still says playing at tempo 120 but is no longer handed over, so a transport kept
  // from before would show in the checks.
  b.withContext = false;
  r.proc->chunks.clear();
  ASSERT_FALSE(r.comp->Process(b.data()));
  ASSERT_EQ(r.proc->chunks.size(), 3u);
  for (const auto& chunk : r.proc->chunks) {
    EXPECT_FALSE(chunk.transport.IsPlaying || chunk.transport.HasTempo);
    EXPECT_EQ(chunk.transport.ProjectTimeSamples, 0);
    EXPECT_EQ(chunk.transport.ProjectTimeMusic, 0);
  }
}

TEST(ComponentEvents, NotesArriveConvertedAndSplitPerChunk) {
  rig<fwtest::noteProcessor> r(std::make_unique<fwtest::noteProcessor>(true));
  r.start();
  fwhost::noteBlock b(256);
  EventList& in = b.in;
  // 0.5 * 127 = 63.5, which arrives rounded up as velocity 64.
  in.AddNoteOn(0, 1, 60, 0.5f);
  // Offset 99 is the last sample before the cut at 100, so the note belongs to the first chunk.
  // Its velocity is above 1 and is limited to 127.
  in.AddNoteOn(99, 2, 61, 1.2f);
  // Lies exactly on the cut and so opens the second chunk at offset 0. The negative velocity
  // becomes 0.
  in.AddNoteOff(100, 3, 62, -0.1f);
  in.AddNoteOn(255, 4, 63, 1.0f);
  vst3::Event other{};
  other.type = vst3::kPolyPressureEvent;
  in.events.push_back(other);  // not a note: not collected
  in.AddNoteOn(5, 0, 64, 1.0f);
  // Index 5 is the note added just above, the sixth event in the list.
  in.failEventAt = 5;  // unreadable: skipped
  b.changes.Add(kGain, 100, 0.75);
  ASSERT_FALSE(r.comp->Process(b.data()));
  const EventList& out = b.out;
  ASSERT_EQ(r.proc->chunks.size(), 2u);
  const auto& first = r.proc->chunks[0].events;
  const auto& second = r.proc->chunks[1].events;
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(first[0].String(), "NoteOn{ch:1, note:60, vel:64, offset:0}");
  EXPECT_EQ(first[1].String(), "NoteOn{ch:2, note:61, vel:127, offset:99}");
  EXPECT_EQ(second[0].String(), "NoteOff{ch:3, note:62, vel:0, offset:0}");
  EXPECT_EQ(second[1].String(), "NoteOn{ch:4, note:63, vel:127, offset:155}");

  // The echoed notes go back to the host at block positions.
  std::vector<std::pair<int32_t, int16_t>> sent;
  for (const auto& e : out.events) sent.emplace_back(e.sampleOffset, e.noteOn.pitch);
  // Offsets have the chunk's start added back, so 155 in the second chunk is 255 again. The
  // pitches are one higher than those sent in, which tells the processor's notes from the input.
  EXPECT_EQ(sent,
            (std::vector<std::pair<int32_t, int16_t>>{{0, 61}, {99, 62}, {100, 63}, {255, 64}}));
  EXPECT_EQ(out.events[2].type, vst3::kNoteOffEvent);
  // The velocity went through 7 bits, so the host gets 64 / 127, about 0.504, instead of the 0.5
  // it sent.
  EXPECT_EQ(out.events[0].noteOn.velocity, static_cast<float>(64 / 127.0));
  EXPECT_EQ(out.events[0].noteOn.noteId, -1);
}

TEST(ComponentEvents, OutputNotesOutsideTheChunkOrRangeAreNotSent) {
  rig<fwtest::noteProcessor> r(std::make_unique<fwtest::noteProcessor>(true));
  r.start();
  // Makes a note-on that differs from a sendable one only in what the caller passes, so each entry
  // below fails for a single reason.
  auto note = [](int32_t offset, uint8_t ch, uint8_t pitch) {
    midi::Event e;
    e.Type = midi::EventType::NoteOn;
    e.Offset = offset;
    e.Channel = ch;
    e.Data1 = pitch;
    e.Data2 = 100;
    return e;
  };
  midi::Event cc = note(1, 0, 1);
  cc.Type = midi::EventType::ControlChange;
  // The processor puts out the whole list in every chunk. Pitch 200 is above 127, channel 16 is
  // above 15, -1 lies before the chunk and the control change is not a note; only the last entry
  // can be sent.
  r.proc->extraOutput = {note(156, 0, 60), note(1, 0, 200), note(2, 16, 60), note(-1, 0, 60), cc,
                         note(10, 5, 70)};
  stereoBlock b(256);
  EventList out;
  ParameterChanges pc;
  pc.Add(kGain, 100, 0.75);
  b.outputEvents = &out;
  b.inputChanges = &pc;
  ASSERT_FALSE(r.comp->Process(b.data()));
  // Chunk [0,100) sends (10, 70) at 10; chunk [100,256) sends it at 110; the
  // note at 156 equals the second chunk's length and is never sent.
  std::vector<std::pair<int32_t, int16_t>> sent;
  for (const auto& e : out.events) sent.emplace_back(e.sampleOffset, e.noteOn.channel);
  EXPECT_EQ(sent, (std::vector<std::pair<int32_t, int16_t>>{{10, 5}, {110, 5}}));

  // Without an active note output bus nothing is sent.
  out.events.clear();
  ASSERT_FALSE(r.comp->Initialize(nullptr));
  ASSERT_FALSE(r.comp->ActivateBus(bus::kEvent, bus::kOutput, 0, false));
  ASSERT_FALSE(r.comp->Process(b.data()));
  EXPECT_TRUE(out.events.empty());
}

TEST(ComponentPrograms, SelectionWhileProcessingWaitsForTheNextBlock) {
  rig r;
  r.start();
  stereoBlock b(64);
  // The fixture has four programs, so the value is the index divided by 3: 1 / 3 selects program
  // 1.
  ASSERT_FALSE(r.comp->SetParamNormalized(kProgram, 1.0 / 3));
  EXPECT_TRUE(r.proc->applies.empty());
  // The parameter keeps its old value as well: the accepted selection shows only once a block has
  // applied it.
  EXPECT_EQ(r.comp->GetParamNormalized(kProgram), 0);
  ASSERT_FALSE(r.comp->Process(b.data()));
  ASSERT_EQ(r.proc->applies.size(), 1u);
  EXPECT_EQ(r.proc->applies[0].index, 1);
  EXPECT_DOUBLE_EQ(r.proc->chunks.back().gain, 0.1);  // applied before any audio
  ASSERT_FALSE(r.comp->Process(b.data()));
  EXPECT_EQ(r.proc->applies.size(), 1u);  // exactly once
}

TEST(ComponentPrograms, HostChangeCarryingThePendingSelectionAppliesOnceAtItsOffset) {
  rig r;
  r.start();
  stereoBlock b(64);
  // Left pending, this would be applied before any audio of the next block. The host's change for
  // the same program takes its place and moves it to offset 32.
  ASSERT_FALSE(r.comp->SetParamNormalized(kProgram, 2.0 / 3));
  ParameterChanges pc;
  pc.Add(kProgram, 32, 2.0 / 3);
  b.inputChanges = &pc;
  ASSERT_FALSE(r.comp->Process(b.data()));
  ASSERT_EQ(r.proc->applies.size(), 1u);
  EXPECT_EQ(chunkLengths(*r.proc), (std::vector<int64_t>{32, 32}));
  // The first half still has the default gain, so the pending selection was not applied early.
  EXPECT_EQ(r.proc->chunks[0].gain, 0.5);
  EXPECT_DOUBLE_EQ(r.proc->chunks[1].gain, 0.2);
  // Only the processing bit remains: the host's change used the pending selection up, and no later
  // block applies it again.
  EXPECT_EQ(r.impl->programs()->selection(), framework::factoryPrograms::kProcessingBit);
}

TEST(ComponentPrograms, HostSelectingAnotherProgramKeepsThePendingOne) {
  rig r;
  r.start();
  stereoBlock b(64);
  ASSERT_FALSE(r.comp->SetParamNormalized(kProgram, 1.0 / 3));
  ParameterChanges pc;
  // 1.0 is program 3, not the pending program 1, so it does not count as that selection.
  pc.Add(kProgram, 0, 1.0);
  b.inputChanges = &pc;
  ASSERT_FALSE(r.comp->Process(b.data()));
  ASSERT_EQ(r.proc->applies.size(), 1u);
  EXPECT_EQ(r.proc->applies[0].index, 3);
  // Without changes of its own, this block can only apply what was still pending.
  b.inputChanges = nullptr;
  ASSERT_FALSE(r.comp->Process(b.data()));
  ASSERT_EQ(r.proc->applies.size(), 2u);
  EXPECT_EQ(r.proc->applies[1].index, 1);
}

TEST(ComponentState, RoundTripRestoresEveryBitInAFreshInstance) {
  rig r;
  // The first value is the next double above 0.3, one unit in the last place away, so a state
  // stored with less precision would not restore it.
  const double odd[] = {std::nextafter(0.3, 1.0), 0.0, 1.0, 1.0 / 3};
  const uint32_t ids[] = {kGain, kSteps, kMode, kProgram};
  for (int i = 0; i < 3; ++i) {
    r.impl->processor()->GetParameters()->Get(ids[i])->SetNormalized(odd[i]);
  }
  // Set on the parameter itself. Selecting through the component would load the program and
  // overwrite the gain stored just before.
  r.impl->processor()->GetParameters()->Get(kProgram)->SetNormalized(odd[3]);
  r.proc->custom = {9, 8, 7};
  auto saved = r.comp->GetState();
  ASSERT_FALSE(saved.err);

  rig fresh;
  ASSERT_FALSE(fresh.comp->SetState(saved.value));
  for (uint32_t id : ids) {
    // Compares bit patterns, which is stricter than comparing doubles: 0.0 and -0.0 are equal as
    // numbers but not here.
    EXPECT_EQ(std::bit_cast<uint64_t>(fresh.comp->GetParamNormalized(id)),
              std::bit_cast<uint64_t>(r.comp->GetParamNormalized(id)))
        << id;
  }
  EXPECT_EQ(fresh.proc->custom, (std::vector<uint8_t>{9, 8, 7}));
  EXPECT_TRUE(fresh.proc->applies.empty());  // restoring the program value applies nothing
  auto again = fresh.comp->GetState();
  // Saving the restored instance gives the same bytes, so nothing was added or lost on the way.
  EXPECT_EQ(again.value, saved.value);
}

TEST(ComponentState, RejectedCustomSectionChangesNoParameter) {
  rig r;
  // The processor saves this section without complaint but refuses it on load, so the failure
  // comes after the state has been written properly.
  r.proc->custom = {0xFF, 1};
  auto saved = r.comp->GetState();
  ASSERT_FALSE(saved.err);
  rig other;
  // Differs from the saved gain, the default 0.5, so a parameter stored before the custom section
  // was refused would be noticed.
  ASSERT_FALSE(other.comp->SetParamNormalized(kGain, 0.9));
  Error err = other.comp->SetState(saved.value);
  EXPECT_TRUE(err.Is(fwtest::ErrBadCustomState));
  EXPECT_EQ(err.Message(), "set component state: load custom state: bad custom state");
  EXPECT_EQ(other.comp->GetParamNormalized(kGain), 0.9);
  EXPECT_EQ(other.proc->custom, (std::vector<uint8_t>{1, 2, 3, 4}));

  // Too short for a header, so reading stops there. rfind with position 0 tests for a prefix; the
  // rest of the message is left open.
  Error bad = other.comp->SetState(std::vector<uint8_t>{'K', 'E', 'S'});
  EXPECT_EQ(bad.Message().rfind("set component state: read state header: ", 0), 0u)
      << bad.Message();
}

TEST(ComponentState, SuccessfulLoadClearsThePendingSelectionOnly) {
  rig r;
  r.start();
  ASSERT_FALSE(r.comp->SetParamNormalized(kProgram, 1.0));
  // A pending selection is kept as the program's index plus one beside the processing bit: 1.0 is
  // program 3, stored as 4. Zero in that place means nothing is pending.
  EXPECT_EQ(r.impl->programs()->selection(), framework::factoryPrograms::kProcessingBit | 4u);
  auto saved = r.comp->GetState();
  ASSERT_FALSE(r.comp->SetState(saved.value));
  // The processing bit has to survive the load, since the instance is still processing.
  EXPECT_EQ(r.impl->programs()->selection(), framework::factoryPrograms::kProcessingBit);
  stereoBlock b(16);
  ASSERT_FALSE(r.comp->Process(b.data()));
  EXPECT_TRUE(r.proc->applies.empty());
}

TEST(ComponentConcurrency, SetupWhileTheAudioThreadProcesses) {
  rig<fwtest::noteProcessor> r(std::make_unique<fwtest::noteProcessor>(false));
  r.start(48000, 256);
  std::atomic<bool> stop{false};
  std::atomic<int64_t> blocks{0};
  // Captures the locals by reference, so the thread has to be joined before they go. The checks in
  // the loop below are therefore EXPECT, which goes on: an ASSERT would leave the function with
  // the thread still running.
  std::thread audio([&] {
    fwhost::noteBlock b(256);
    b.in.AddNoteOn(3, 0, 60, 0.5f);
    b.changes.Add(kGain, 17, 0.3);
    vst3::ProcessData* d = b.data();
    while (!stop.load()) {
      b.out.events.clear();
      // A failing block ends the thread early; the join below still works then.
      if (!r.comp->Process(d).ok()) break;
      ++blocks;
    }
  });
  // The setup calls are to overlap processing: wait (bounded) for the first block.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (blocks.load() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  // The maximum block size goes through 128, 192 and 256 in turn, so successive calls always bring
  // a different setup while the audio thread keeps to its 256 samples.
  for (int i = 0; i < 300; ++i) {
    framework::ProcessSetup s{vst3::kRealtime, vst3::kSample32, 128 + (i % 3) * 64, 48000};
    EXPECT_FALSE(r.comp->SetupProcessing(&s));
    if (i % 10 == 0) {
      EXPECT_FALSE(r.comp->SetActive(false));
    }
  }
  stop.store(true);
  audio.join();
  EXPECT_GT(blocks.load(), 0);
}

TEST(ComponentPrograms, PendingSelectionAppliesOnceAtItsBlockAndIsDeliveredOnTheUIThread) {
  // Counts the host notifications the component asks for.
  struct countingNotifier : framework::HostNotifier {
    void notifyParamBeginEdit(uint32_t) override {}
    void notifyParamPerformEdit(uint32_t, double) override {}
    void notifyParamEndEdit(uint32_t) override {}
    void notifyLatencyChanged() override {}
    void notifyParamValuesChanged() override { ++valuesChanged; }
    Error markEditorDirty() override { return {}; }
    int valuesChanged = 0;
  } notifier;
  rig r;
  // The notifier is declared before the rig and so outlives it.
  r.comp->setNotifier(&notifier);
  r.start();
  ASSERT_FALSE(r.comp->SetParamNormalized(kProgram, 2 / 3.0));
  EXPECT_TRUE(r.proc->applies.empty());  // left for the next block
  // Asking for delivery too early does nothing: a selection that no block has applied is not yet a
  // change to tell.
  r.comp->DeliverPendingNotifications();
  EXPECT_EQ(notifier.valuesChanged, 0);

  stereoBlock b(16);
  ASSERT_FALSE(r.comp->Process(b.data()));
  ASSERT_FALSE(r.comp->Process(b.data()));
  ASSERT_EQ(r.proc->applies.size(), 1u);
  EXPECT_EQ(r.proc->applies[0].index, 2);
  EXPECT_EQ(notifier.valuesChanged, 0);  // not from the audio thread

  // A UI-thread moment without a controller call (the editor's timer).
  r.comp->DeliverPendingNotifications();
  EXPECT_EQ(notifier.valuesChanged, 1);
  r.comp->DeliverPendingNotifications();
  // Controller calls deliver pending notifications too, so reading the value here also checks that
  // nothing is left to deliver. The plain value is the program's index.
  EXPECT_EQ(r.comp->NormalizedParamToPlain(kProgram, r.comp->GetParamNormalized(kProgram)), 2);
  EXPECT_EQ(notifier.valuesChanged, 1);
  r.comp->setNotifier(nullptr);
}

// Blocks with note and change lists, with empty lists and with none, in
// turn: each block hands the processor only its own notes and changes, and
// a block without any is processed whole, in one call, with the last value.
TEST(ComponentEvents, EachBlockSeesOnlyItsOwnNotesAndChanges) {
  rig<fwtest::noteProcessor> r(std::make_unique<fwtest::noteProcessor>(true));
  r.start();
  struct step {
    // note and change count only together with lists, since without lists the host passes null
    // pointers.
    bool lists, note, change;
  };
  // Each step with a note or a change is followed by one without it, so anything kept from the
  // block before would turn up there.
  const step steps[] = {{true, true, true},   {true, false, false},  {false, false, false},
                        {true, true, false},  {false, false, false}, {true, false, true},
                        {true, false, false}, {true, true, true},    {false, false, false}};
  fwhost::noteBlock b(64);
  b.FillInput(0.25f);
  // Carried across the steps, because a block without a change must go on with the last value set.
  double gain = r.comp->GetParamNormalized(kGain);
  for (size_t k = 0; k < std::size(steps); ++k) {
    SCOPED_TRACE(k);
    const step& s = steps[k];
    b.in.events.clear();
    b.out.events.clear();
    b.changes.Clear();
    if (s.note) b.in.AddNoteOn(3, 0, 60, 1.0f);
    if (s.change) {
      // Depends on the step, so each change brings a new value: 0.1, 0.6 and 0.8 in steps 0, 5 and
      // 7.
      gain = 0.1 * static_cast<double>(k + 1);
      b.changes.Add(kGain, 32, gain);
    }
    b.inputEvents = s.lists ? &b.in : nullptr;
    b.outputEvents = s.lists ? &b.out : nullptr;
    b.inputChanges = s.lists ? &b.changes : nullptr;
    r.proc->chunks.clear();
    ASSERT_FALSE(r.comp->Process(b.data()));
    ASSERT_EQ(r.proc->chunks.size(), s.change ? 2u : 1u);
    size_t notes = 0;
    for (const auto& c : r.proc->chunks) notes += c.events.size();
    EXPECT_EQ(notes, s.note ? 1u : 0u);
    EXPECT_EQ(b.out.events.size(), s.lists && s.note ? 1u : 0u);
    EXPECT_EQ(countersOf(*r.impl).collected, s.change ? 1 : 0);
    EXPECT_EQ(r.proc->chunks.back().gain, gain);
    // The cast reaches the audio buffers: in noteBlock the name out is the event list. Sample 63
    // lies after the change at 32, so it carries the new gain.
    EXPECT_EQ(static_cast<testhost::ProcessBuffers&>(b).out[0][63],
              static_cast<float>(0.25f + gain));
  }
}

// Buses without a shared activity flag keep their activity in the bus itself:
// the mapping of like calls still follows every change of it.
TEST(ComponentProcess, BusesWithoutASharedFlagFollowTheirActivity) {
  auto config = std::make_unique<bus::Configuration>();
  // The empty last member leaves out the shared flag that the two-bus configuration above gives
  // each bus.
  config->AudioBuses = {bus::Info{bus::kAudio, bus::kInput, 2, "In", bus::kMain, true, true, {}},
                        bus::Info{bus::kAudio, bus::kOutput, 2, "Out", bus::kMain, true, true, {}}};
  rig<fwtest::testProcessor> r(std::make_unique<fwtest::testProcessor>(true, std::move(config)));
  r.start();
  stereoBlock b(32);
  // Taken once and used for all calls, so the host's record and buffers stay alike and only the
  // bus's activity differs.
  vst3::ProcessData* d = b.data();
  // Has a switch in both directions and a repeat of both states: a mapping kept from the last call
  // must be given up on a switch and still be right on a repeat.
  for (const bool active : {true, false, false, true, true}) {
    SCOPED_TRACE(active);
    ASSERT_FALSE(r.comp->ActivateBus(bus::kAudio, bus::kInput, 0, active));
    ASSERT_FALSE(r.comp->Process(d));
    EXPECT_EQ(r.proc->chunks.back().inputs, active ? 2u : 0u);
    EXPECT_EQ(r.proc->chunks.back().outputs, 2u);
  }
}
