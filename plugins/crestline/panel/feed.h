// What the panel reads from the instance besides parameter values: the
// class, the display word and the engine's meters. The VST3 editor reads
// them from the processor (processor_feed.h); a user interface in another
// process can serve them from what the instance sends it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kestrel::crestline::panel {

// Editor thread only. No function blocks or waits for the audio thread.
class Feed {
 public:
  virtual ~Feed() = default;

  // The legacy class "Crestline (2008)": no lamps, the button further left.
  // The same for the feed's whole life.
  virtual bool Legacy() const = 0;
  // The display word: bits 4..63 count changes (each adds 16), bits 0..3
  // hold the id of the parameter the readout shows. The panel repaints the
  // readout when the word changes.
  virtual uint64_t Display() const = 0;
  // The held peak magnitudes after the input gain, after stage 1 and after
  // stage 2; none while there is no engine (the lamps stay dark).
  virtual std::optional<std::array<float, 3>> Meters() const = 0;
};

}  // namespace kestrel::crestline::panel
