// The UI binary's entry point, lv2ui_descriptor, and the functions of its
// descriptors and of the interfaces they offer (ui:idleInterface,
// opts:interface): one descriptor per registered UI class, made on the first
// call (the classes are registered at load time, before it). Every function
// contains failures ("kestrel: panic in <name>: ..."); a refused
// instantiate says why in one line on standard error ("kestrel: <UI URI>
// refused: <error>").
//
// Thread contract: lv2ui_descriptor on any thread; the rest on the host's UI
// thread.
#include <lv2/ui/ui.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/containment.h"
#include "lv2/ui/host_features.h"
#include "lv2/ui/ui_class.h"
#include "lv2/ui/ui_instance.h"

using namespace kestrel;
using namespace kestrel::lv2::ui;

namespace {

const LV2UI_Idle_Interface kIdle = {
    [](LV2UI_Handle handle) -> int {
      return contained("LV2UI_Idle_Interface.idle", 1,
                       [&] { return static_cast<UIInstance*>(handle)->Idle(); });
    },
};

const LV2_Options_Interface kOptions = {
    [](LV2_Handle handle, LV2_Options_Option* options) -> uint32_t {
      return contained("LV2_Options_Interface.get", uint32_t{LV2_OPTIONS_ERR_UNKNOWN},
                       [&] { return static_cast<UIInstance*>(handle)->GetOptions(options); });
    },
    [](LV2_Handle handle, const LV2_Options_Option* options) -> uint32_t {
      return contained("LV2_Options_Interface.set", uint32_t{LV2_OPTIONS_ERR_UNKNOWN},
                       [&] { return static_cast<UIInstance*>(handle)->SetOptions(options); });
    },
};

const void* extensionData(const char* uri) {
  if (uri == nullptr) return nullptr;
  if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
  if (std::strcmp(uri, LV2_OPTIONS__interface) == 0) return &kOptions;
  return nullptr;
}

const std::vector<LV2UI_Descriptor>& descriptors();

const UIClass* classOf(const LV2UI_Descriptor* descriptor) {
  const std::vector<LV2UI_Descriptor>& all = descriptors();
  for (size_t i = 0; i < all.size(); ++i) {
    if (&all[i] == descriptor) return &UIClasses()[i];
  }
  return nullptr;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor* descriptor, const char* pluginURI,
                         const char* /*bundlePath*/, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget,
                         const LV2_Feature* const* features) {
  return contained("LV2UI_Descriptor.instantiate", LV2UI_Handle{nullptr}, [&]() -> LV2UI_Handle {
    const UIClass* cls = classOf(descriptor);
    if (cls == nullptr) return nullptr;
    const auto refuse = [&](const std::string& why) -> LV2UI_Handle {
      logLine(cls->URI + " refused: " + why);
      return nullptr;
    };
    if (pluginURI == nullptr || cls->PluginURI != pluginURI) {
      return refuse("lv2 ui: made for " + cls->PluginURI + ", not for " +
                    (pluginURI != nullptr ? pluginURI : "(null)"));
    }
    if (write == nullptr || widget == nullptr) return refuse("lv2 ui: no write function or widget");
    const HostFeatures host = ReadFeatures(features);
    auto made = UIInstance::New(*cls, host, HostPorts{write, controller, host.Touch});
    if (made.err) return refuse(made.err.Message());
    *widget = reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(made.value->Window()));
    return made.value.release();
  });
}

void cleanup(LV2UI_Handle handle) {
  containedVoid("LV2UI_Descriptor.cleanup", [&] { delete static_cast<UIInstance*>(handle); });
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer) {
  containedVoid("LV2UI_Descriptor.port_event",
                [&] { static_cast<UIInstance*>(handle)->PortEvent(port, size, format, buffer); });
}

// The classes registered before the first call.
const std::vector<LV2UI_Descriptor>& descriptors() {
  static const std::vector<LV2UI_Descriptor> all = [] {
    std::vector<LV2UI_Descriptor> list;
    for (const UIClass& c : UIClasses()) {
      list.push_back({c.URI.c_str(), instantiate, cleanup, portEvent, extensionData});
    }
    return list;
  }();
  return all;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  return contained("lv2ui_descriptor", static_cast<const LV2UI_Descriptor*>(nullptr),
                   [&]() -> const LV2UI_Descriptor* {
                     const std::vector<LV2UI_Descriptor>& all = descriptors();
                     return index < all.size() ? &all[index] : nullptr;
                   });
}

}  // extern "C"
