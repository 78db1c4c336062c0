// Load-time registration of the Crestline LV2 binary: both plug-ins are in
// place before lv2_descriptor answers.
#include "crestline/lv2/plugins.h"

namespace {

const bool registered = [] {
  kestrel::lv2::RegisterClasses(kestrel::crestline::Lv2Plugins());
  return true;
}();

}  // namespace
