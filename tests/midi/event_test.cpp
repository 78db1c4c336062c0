/*
 * Checks MIDI events as values and the queue that orders them. Events come from one helper that
 * fills the common fields, while bend amount and SysEx bytes are set afterwards by the test that
 * needs them. The first three tests compare pure results: text forms, accessors and velocity
 * conversion. The last one inserts events out of order and reads them back through
 * AppendAllEvents, so the result shows both the sorting and the appending.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "midi/event.h"
#include "midi/event_queue.h"

using namespace kestrel::midi;

namespace {

Event make(EventType t, uint8_t ch, uint8_t d1, uint8_t d2, int32_t offset) {
  Event e;
  e.Type = t;
  e.Channel = ch;
  e.Data1 = d1;
  e.Data2 = d2;
  e.Offset = offset;
  return e;
}

}  // namespace

TEST(MidiEvent, TextFormsPerType) {
  Event bend = make(EventType::PitchBend, 2, 0, 0, 5);
  bend.Bend = -300;
  Event sysex = make(EventType::SysEx, 0, 0, 0, 1);
  sysex.SysEx = {0xF0, 1, 2, 0xF7};
  struct tc {
    Event e;
    const char* text;
  } cases[] = {
      {make(EventType::NoteOn, 1, 60, 100, 12), "NoteOn{ch:1, note:60, vel:100, offset:12}"},
      {make(EventType::NoteOff, 0, 61, 0, 0), "NoteOff{ch:0, note:61, vel:0, offset:0}"},
      {make(EventType::PolyPressure, 3, 62, 9, 4),
       "PolyPressure{ch:3, note:62, pressure:9, offset:4}"},
      {make(EventType::ControlChange, 4, 7, 127, 2),
       "ControlChange{ch:4, ctrl:7, val:127, offset:2}"},
      {make(EventType::ProgramChange, 5, 12, 0, 3), "ProgramChange{ch:5, prog:12, offset:3}"},
      {make(EventType::ChannelPressure, 6, 0, 33, 8),
       "ChannelPressure{ch:6, pressure:33, offset:8}"},
      {bend, "PitchBend{ch:2, val:-300, offset:5}"},
      {sysex, "SysEx{bytes:4, offset:1}"},
      {make(EventType::Clock, 9, 1, 2, 7), "Clock{offset:7}"},
      {make(EventType::ActiveSensing, 0, 0, 0, 0), "ActiveSensing{offset:0}"},
      {make(static_cast<EventType>(42), 0, 0, 0, -1), "EventType(42){offset:-1}"},
  };
  // The Clock row carries a channel and data bytes that must not show in its text, and the row
  // cast from 42 must print its number instead of a name.
  for (const tc& c : cases) EXPECT_EQ(c.e.String(), c.text);
  EXPECT_EQ(EventTypeName(EventType::Continue), "Continue");
}

// The 90 of a PolyPressure event is its pressure and the 60 of a ControlChange its controller
// number, so Velocity() and Note() give 0 there instead of passing on the raw byte.
TEST(MidiEvent, NoteAndVelocityOnlyForTheirTypes) {
  EXPECT_EQ(make(EventType::PolyPressure, 0, 60, 90, 0).Note(), 60);
  EXPECT_EQ(make(EventType::PolyPressure, 0, 60, 90, 0).Velocity(), 0);
  EXPECT_EQ(make(EventType::ControlChange, 0, 60, 90, 0).Note(), 0);
  EXPECT_EQ(make(EventType::NoteOff, 0, 60, 90, 0).Velocity(), 90);
}

TEST(MidiEvent, VelocityFromHost) {
  struct tc {
    double in;
    int out;
  } cases[] = {{0.5, 64}, {1.2, 127},     {-0.1, 0},   {std::nan(""), 0}, {0, 0},
               {1, 127},  {1.0 / 127, 1}, {0.0039, 0}, {INFINITY, 127},   {-INFINITY, 0}};
  // Scaled by 127 and rounded: 0.5 gives 63.5 and so 64, 0.0039 gives 0.495 and so 0. Infinities
  // end at the limits and NaN must become 0.
  for (const tc& c : cases) EXPECT_EQ(VelocityFromHost(c.in), c.out) << c.in;
}

TEST(MidiEventQueue, OrderedInsertKeepsEqualOffsetsInOrder) {
  EventQueue q;
  q.Reserve(8);
  q.Add(make(EventType::NoteOn, 0, 1, 1, 10));
  q.Add(make(EventType::NoteOn, 0, 2, 1, 5));
  q.Add(make(EventType::NoteOn, 0, 3, 1, 10));
  q.Add(make(EventType::NoteOn, 0, 4, 1, 0));
  q.Add(make(EventType::NoteOn, 0, 5, 1, 5));
  q.Reserve(64);  // keeps the contents
  // The event already in the vector has offset 99 and must stay in front: the queue's events are
  // appended, not merged by offset.
  std::vector<Event> out{make(EventType::Stop, 0, 0, 0, 99)};
  q.AppendAllEvents(out);
  std::vector<int> notes;
  for (const Event& e : out) notes.push_back(e.Data1);
  // Offsets 10, 5, 10, 0, 5 of notes 1 to 5 sort to 0, 5, 5, 10, 10, with note 2 before 5 and 1
  // before 3 as they were added. The leading 0 is Data1 of the Stop event.
  EXPECT_EQ(notes, (std::vector<int>{0, 4, 2, 5, 1, 3}));
  EventBuffer buf;
  buf.Input.Add(out[1]);
  buf.Output.Add(out[2]);
  buf.ClearAll();
  EXPECT_EQ(buf.Input.Len() + buf.Output.Len(), 0u);
}
