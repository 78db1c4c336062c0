// The plug-in factory object handed to the host. At most one exists at a
// time; GetPluginFactory retains it or makes a new one, and the release that
// brings its count to zero frees it. Both steps are serialised by one lock,
// so a factory being freed is never handed out.
#pragma once

#include <atomic>
#include <cstdint>

#include "vst3/abi.h"

namespace kestrel::cabi {

struct PluginFactory {
  const vst3::IPluginFactoryVtbl* vtbl;
  std::atomic<uint32_t> refCount;
};

extern const vst3::IPluginFactoryVtbl factoryVtbl;

}  // namespace kestrel::cabi

extern "C" {
// The factory with one more reference for the caller, or null.
kestrel::vst3::IPluginFactory* kestrelGetPluginFactory();
int kestrelModuleEntry(void* handle);
int kestrelModuleExit();
}
