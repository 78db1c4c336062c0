// The entry box's fonts: the embedded Liberation Sans Regular and Bold.
#pragma once

#include <memory>

#include "ui/panelkit/entry_fonts.h"

namespace kestrel::panelkit {

// The process's Liberation Sans text service; every panel shares it.
std::shared_ptr<EntryFonts> LiberationSans();

}  // namespace kestrel::panelkit
