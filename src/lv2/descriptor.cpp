// The LV2 entry point: one descriptor per registered plug-in, whose C
// functions forward to the Instance. No failure escapes to the host: each
// function runs inside the containment the VST3 bridge functions use, and an
// instantiation that fails returns null with one "kestrel: lv2: " line on
// standard error. connect_port and run are left bare: they only store a
// pointer and process, and make no call that throws.
#include <lv2/core/lv2.h>

#include <memory>
#include <string>
#include <vector>

#include "core/containment.h"
#include "lv2/instance.h"
#include "lv2/plugin_class.h"

namespace kestrel::lv2 {
namespace {

void logFailure(const char* call, const Error& err) {
  logLine(std::string("lv2: ") + call + ": " + err.Message());
}

const std::vector<LV2_Descriptor>& descriptors();

const PluginClass* classOf(const LV2_Descriptor* d) {
  const std::vector<LV2_Descriptor>& all = descriptors();
  if (d < all.data() || d >= all.data() + all.size()) return nullptr;
  return &Classes()[static_cast<size_t>(d - all.data())];
}

Instance* instanceOf(LV2_Handle h) {
  return static_cast<Instance*>(h);
}

LV2_Handle instantiate(const LV2_Descriptor* d, double rate, const char*,
                       const LV2_Feature* const* features) {
  return contained("LV2_Descriptor.instantiate", LV2_Handle{nullptr}, [&]() -> LV2_Handle {
    const PluginClass* cls = classOf(d);
    if (cls == nullptr) return nullptr;
    Result<std::unique_ptr<Instance>> made = Instance::Make(*cls, rate, features);
    if (made.err) {
      logFailure("instantiate", made.err);
      return nullptr;
    }
    return made.value.release();
  });
}

void connectPort(LV2_Handle h, uint32_t port, void* data) {
  instanceOf(h)->Connect(port, data);
}

void activate(LV2_Handle h) {
  containedVoid("LV2_Descriptor.activate", [&] {
    if (Error err = instanceOf(h)->Activate()) logFailure("activate", err);
  });
}

void run(LV2_Handle h, uint32_t frames) {
  instanceOf(h)->Run(frames);
}

void deactivate(LV2_Handle h) {
  containedVoid("LV2_Descriptor.deactivate", [&] {
    if (Error err = instanceOf(h)->Deactivate()) logFailure("deactivate", err);
  });
}

void cleanup(LV2_Handle h) {
  containedVoid("LV2_Descriptor.cleanup", [&] { delete instanceOf(h); });
}

const void* extensionData(const char*) {
  return nullptr;
}

const std::vector<LV2_Descriptor>& descriptors() {
  static const std::vector<LV2_Descriptor>* table = [] {
    auto* t = new std::vector<LV2_Descriptor>();
    for (const PluginClass& cls : Classes()) {
      t->push_back(LV2_Descriptor{cls.URI.c_str(), instantiate, connectPort, activate, run,
                                  deactivate, cleanup, extensionData});
    }
    return t;
  }();
  return *table;
}

}  // namespace
}  // namespace kestrel::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return kestrel::contained("lv2_descriptor", static_cast<const LV2_Descriptor*>(nullptr),
                            [&]() -> const LV2_Descriptor* {
                              const std::vector<LV2_Descriptor>& all = kestrel::lv2::descriptors();
                              return index < all.size() ? &all[index] : nullptr;
                            });
}
