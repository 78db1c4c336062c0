// Start-up registration of the Crestline module: the factory information and
// both clipper classes are in place before any entry point answers.
#include "crestline/classes.h"
#include "hostbridge/registration.h"

namespace {

const bool registered = [] {
  kestrel::hostbridge::MustRegister(kestrel::crestline::clipperProduct());
  return true;
}();

}  // namespace
