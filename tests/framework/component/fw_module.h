// The fixture bundle FwPlugin.vst3, loaded once with the test host, and its
// instances created by class name and driven through the C tables only.
#pragma once

#include <string>

#include "module.h"
#include "vst3/abi.h"

namespace fwhost {

using namespace kestrel::vst3;

// Never unloaded: the module's static state may outlive the tests.
inline kestrel::testhost::Module& fwModule() {
  static auto* m = new kestrel::testhost::Module(FWPLUGIN_PATH);
  return *m;
}

// An instance of the class named `className` (ok() is false when there is no
// such class or creation failed).
struct fwInstance : kestrel::testhost::Instance {
  explicit fwInstance(const std::string& className)
      : Instance(fwModule(), fwModule().ClassIndex(className)) {}

  // The component, its audio processor and its controller are all there.
  bool complete() const { return ok() && audio() != nullptr && controller() != nullptr; }
  tresult process(ProcessData* data) { return a().process(audio(), data); }
  double param(ParamID id) { return e().getParamNormalized(controller(), id); }
  tresult setParam(ParamID id, double v) { return e().setParamNormalized(controller(), id, v); }
};

}  // namespace fwhost
