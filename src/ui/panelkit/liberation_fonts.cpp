#include "ui/panelkit/liberation_fonts.h"

namespace kestrel::panelkit {

std::shared_ptr<EntryFonts> LiberationSans() {
  return nullptr;
}

}  // namespace kestrel::panelkit
