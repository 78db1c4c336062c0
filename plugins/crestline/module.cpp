// Start-up registration of the Crestline module: the factory information and
// both clipper classes are in place before any entry point answers.
#include "crestline/classes.h"

namespace {

const bool registered = [] {
  kestrel::crestline::clipperProduct().MustRegister();
  return true;
}();

}  // namespace
