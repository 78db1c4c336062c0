// The LV2 entry point: one descriptor per registered plug-in, whose C
// functions forward to the Instance. No failure escapes to the host: an
// instantiation that fails returns null with one "kestrel: lv2: " line on
// standard error.
#include <lv2/core/lv2.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "lv2/instance.h"
#include "lv2/plugin_class.h"

namespace kestrel::lv2 {
namespace {

void logLine(const std::string& line) {
  std::fprintf(stderr, "kestrel: lv2: %s\n", line.c_str());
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
  try {
    const PluginClass* cls = classOf(d);
    if (cls == nullptr) return nullptr;
    Result<std::unique_ptr<Instance>> made = Instance::Make(*cls, rate, features);
    if (made.err) {
      logLine("instantiate: " + made.err.Message());
      return nullptr;
    }
    return made.value.release();
  } catch (const std::exception& e) {
    logLine(std::string("instantiate: ") + e.what());
  } catch (...) {
    logLine("instantiate: unknown exception");
  }
  return nullptr;
}

void connectPort(LV2_Handle h, uint32_t port, void* data) {
  instanceOf(h)->Connect(port, data);
}

void activate(LV2_Handle h) {
  try {
    if (Error err = instanceOf(h)->Activate()) logLine("activate: " + err.Message());
  } catch (const std::exception& e) {
    logLine(std::string("activate: ") + e.what());
  }
}

void run(LV2_Handle h, uint32_t frames) {
  instanceOf(h)->Run(frames);
}

void deactivate(LV2_Handle h) {
  try {
    if (Error err = instanceOf(h)->Deactivate()) logLine("deactivate: " + err.Message());
  } catch (const std::exception& e) {
    logLine(std::string("deactivate: ") + e.what());
  }
}

void cleanup(LV2_Handle h) {
  delete instanceOf(h);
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
  const std::vector<LV2_Descriptor>& all = kestrel::lv2::descriptors();
  return index < all.size() ? &all[index] : nullptr;
}
