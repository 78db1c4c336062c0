// The plug-in factory object handed to the host. At most one exists at a
// time; GetPluginFactory retains it or makes a new one, and the release that
// brings its count to zero frees it. Both steps are serialised by one lock,
// so a factory being freed is never handed out.
#pragma once

#include <atomic>
#include <cstdint>

#include "vst3/abi.h"

namespace kestrel::cabi {

// One table serves IPluginFactory, IPluginFactory2 and IPluginFactory3: each
// extends the one before it, so the same object answers all three.
struct PluginFactory {
  const vst3::IPluginFactory3Vtbl* vtbl;
  std::atomic<uint32_t> refCount;
  // The context the host gave setHostContext (one reference held), or null;
  // guarded by the factory lock, released with the factory.
  vst3::FUnknown* hostContext;
};

extern const vst3::IPluginFactory3Vtbl factoryVtbl;

}  // namespace kestrel::cabi

extern "C" {
// The factory with one more reference for the caller, or null.
kestrel::vst3::IPluginFactory* kestrelGetPluginFactory();
int kestrelModuleEntry(void* handle);
int kestrelModuleExit();
}
