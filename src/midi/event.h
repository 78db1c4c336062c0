// Compact MIDI-style events handed to effects, and the conversion of host
// note velocities to MIDI velocities.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::midi {

enum class EventType : uint8_t {
  NoteOff = 0,
  NoteOn = 1,
  PolyPressure = 2,
  ControlChange = 3,
  ProgramChange = 4,
  ChannelPressure = 5,
  PitchBend = 6,
  SysEx = 7,
  Clock = 8,
  Start = 9,
  Stop = 10,
  Continue = 11,
  Reset = 12,
  ActiveSensing = 13,
};

// "NoteOff", "NoteOn", ...; "EventType(%d)" for a value without a name.
std::string EventTypeName(EventType type);

struct Event {
  std::vector<uint8_t> SysEx;
  int32_t Offset = 0;
  int16_t Bend = 0;
  EventType Type = EventType::NoteOff;
  uint8_t Channel = 0;
  uint8_t Data1 = 0;
  uint8_t Data2 = 0;

  // Data1 for NoteOff, NoteOn and PolyPressure; 0 otherwise.
  uint8_t Note() const;
  // Data2 for NoteOff and NoteOn; 0 otherwise.
  uint8_t Velocity() const;
  // "NoteOn{ch:0, note:60, vel:100, offset:12}" and so on.
  std::string String() const;
};

// A host velocity (0..1) as a MIDI velocity: v * 127 rounded half away from
// zero, limited to 0..127; NaN gives 0.
uint8_t VelocityFromHost(double v);

}  // namespace kestrel::midi
