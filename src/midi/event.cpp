/*
 * Reads Event fields according to the event's type, builds a text form of events and turns host
 * velocities into MIDI ones. Type decides what Data1 and Data2 mean, so each accessor switches on
 * it before handing out a byte. String does the same and puts EventTypeName in front.
 */
#include "midi/event.h"

#include <cmath>

#include "core/format.h"

namespace kestrel::midi {

std::string EventTypeName(EventType type) {
  switch (type) {
    case EventType::NoteOff:
      return "NoteOff";
    case EventType::NoteOn:
      return "NoteOn";
    case EventType::PolyPressure:
      return "PolyPressure";
    case EventType::ControlChange:
      return "ControlChange";
    case EventType::ProgramChange:
      return "ProgramChange";
    case EventType::ChannelPressure:
      return "ChannelPressure";
    case EventType::PitchBend:
      return "PitchBend";
    case EventType::SysEx:
      return "SysEx";
    case EventType::Clock:
      return "Clock";
    case EventType::Start:
      return "Start";
    case EventType::Stop:
      return "Stop";
    case EventType::Continue:
      return "Continue";
    case EventType::Reset:
      return "Reset";
    case EventType::ActiveSensing:
      return "ActiveSensing";
  }
  // The switch has no default, so a value outside the enum arrives here: 20 gives "EventType(20)".
  return fmt::Printf("EventType(%d)", static_cast<int>(type));
}

// A result of 0 is ambiguous, since 0 is also a valid note number; check Type first where that
// matters.
uint8_t Event::Note() const {
  switch (Type) {
    case EventType::NoteOff:
    case EventType::NoteOn:
    case EventType::PolyPressure:
      return Data1;
    default:
      return 0;
  }
}

uint8_t Event::Velocity() const {
  switch (Type) {
    case EventType::NoteOff:
    case EventType::NoteOn:
      // PolyPressure also uses Data2, but as a pressure, so it is left out here.
      return Data2;
    default:
      return 0;
  }
}

// Each group of fields ends in ", " because the offset always follows. A type without fields of
// its own leaves the text empty, as in "Clock{offset:0}".
std::string Event::String() const {
  std::string fields;
  const int ch = Channel;
  switch (Type) {
    case EventType::NoteOff:
    case EventType::NoteOn:
      fields = fmt::Printf("ch:%d, note:%d, vel:%d, ", ch, int{Data1}, int{Data2});
      break;
    case EventType::PolyPressure:
      fields = fmt::Printf("ch:%d, note:%d, pressure:%d, ", ch, int{Data1}, int{Data2});
      break;
    case EventType::ControlChange:
      fields = fmt::Printf("ch:%d, ctrl:%d, val:%d, ", ch, int{Data1}, int{Data2});
      break;
    case EventType::ProgramChange:
      fields = fmt::Printf("ch:%d, prog:%d, ", ch, int{Data1});
      break;
    case EventType::ChannelPressure:
      fields = fmt::Printf("ch:%d, pressure:%d, ", ch, int{Data2});
      break;
    case EventType::PitchBend:
      fields = fmt::Printf("ch:%d, val:%d, ", ch, int{Bend});
      break;
    case EventType::SysEx:
      // Only the length of the payload is printed, not its bytes.
      fields = fmt::Printf("bytes:%d, ", static_cast<int>(SysEx.size()));
      break;
    default:
      break;
  }
  return EventTypeName(Type) + "{" + fields + fmt::Printf("offset:%d}", Offset);
}

uint8_t VelocityFromHost(double v) {
  const double scaled = std::round(v * 127.0);  // halves away from zero
  if (!(scaled > 0)) return 0;                  // also NaN
  // Both limits come before the cast because converting a double that uint8_t cannot hold is
  // undefined. 0.5 scales to 63.5 and gives 64; 0.003 scales to 0.381 and gives 0.
  if (scaled > 127) return 127;
  return static_cast<uint8_t>(scaled);
}

}  // namespace kestrel::midi
