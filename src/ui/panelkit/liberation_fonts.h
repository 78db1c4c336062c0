// The entry box's text in the embedded Liberation Sans Regular and Bold.
#pragma once

#include <memory>

#include "ui/panelkit/entry_fonts.h"

namespace kestrel::panelkit {

// A text service for one panel: its drawing faces are the panel's own
// (kept per size and weight until the paint scale changes); its widths come
// from one process-wide cache of faces at scale 1, guarded by a mutex.
std::shared_ptr<EntryFonts> NewLiberationFonts();

}  // namespace kestrel::panelkit
