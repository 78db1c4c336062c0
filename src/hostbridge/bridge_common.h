// Helpers shared by the bridge function files.
#pragma once

#include "core/containment.h"
#include "core/error.h"
#include "framework/processor/processor.h"
#include "hostbridge/registry.h"
#include "vst3/abi.h"

namespace kestrel::hostbridge {

inline vst3::tresult toResult(const Error& err) {
  return err ? vst3::kResultFalse : vst3::kResultOk;
}

// The processor's capability C, or null.
template <typename C>
C* capability(componentWrapper* e) {
  if (e == nullptr || e->component() == nullptr) return nullptr;
  return dynamic_cast<C*>(e->component()->processor());
}

}  // namespace kestrel::hostbridge
