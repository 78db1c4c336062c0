// The three entry points of a Linux VST3 module; the only exported symbols.
#include "hostbridge/cabi/factory.h"

#define KESTREL_EXPORT extern "C" __attribute__((visibility("default")))

KESTREL_EXPORT bool ModuleEntry(void* handle) {
  return kestrelModuleEntry(handle) != 0;
}

KESTREL_EXPORT bool ModuleExit() {
  return kestrelModuleExit() != 0;
}

KESTREL_EXPORT kestrel::vst3::IPluginFactory* GetPluginFactory() {
  return kestrelGetPluginFactory();
}
