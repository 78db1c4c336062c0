// Class registration, the factory information and the factory's bridge
// functions.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/containment.h"
#include "core/format.h"
#include "framework/component/component_factory.h"
#include "hostbridge/bridge.h"
#include "hostbridge/cabi/instance.h"
#include "hostbridge/class_registry.h"
#include "hostbridge/registration.h"
#include "hostbridge/registry.h"
#include "hostbridge/string128.h"

namespace kestrel::hostbridge {

// Registration runs during static initialisation, possibly before this file's
// own globals would be set up, so everything here is constructed on first use
// and never destroyed (hosts may still call in during process exit).
Published<const factoryClassList>& factoryClasses() {
  // Nothing is published until RegisterClasses succeeds, which is why every reader tests its guard
  // before using the list.
  static auto* list = new Published<const factoryClassList>();
  return *list;
}

// Holds the default vendor, URL and email until Register replaces them with the product's own.
// Callers get a reference to the single shared record.
framework::FactoryInfo& globalFactoryInfo() {
  static auto* info = new framework::FactoryInfo{
      "Kestrel Plug-in Framework", "https://kestrel.invalid", "plugins@kestrel.invalid"};
  return *info;
}

namespace {
// The component is its own controller, so it cannot be distributed (no
// kDistributable), and it claims nothing about simple mode.
constexpr uint32_t kClassFlags = 0;

// Fills a PClassInfo2 or PClassInfoW record; `putText` writes one of the
// fields whose character type differs between the two.
template <typename Record, typename PutText>
vst3::tresult fillClassInfo(int32_t index, Record* info, PutText putText) {
  // The guard is held for the whole fill, because c below refers into the published list and its
  // strings are copied straight from there.
  auto guard = factoryClasses().read();
  // The sign test must precede the cast, since -1 as size_t would be huge. With two classes, 0 and
  // 1 are valid and 2 gives kResultFalse. On refusal the record is not touched.
  if (info == nullptr || !guard || index < 0 || static_cast<size_t>(index) >= guard->size()) {
    return vst3::kResultFalse;
  }
  const factoryClass& c = (*guard)[static_cast<size_t>(index)];
  std::memcpy(info->cid, c.cid.data(), 16);
  info->cardinality = vst3::kManyInstances;
  // The category and subcategories are char fields in both record types, so they bypass putText.
  copyFixedText(info->category, vst3::kClassCategorySize, vst3::kVstAudioEffectClass);
  putText(info->name, vst3::kClassNameSize, c.name);
  info->classFlags = kClassFlags;
  copyFixedText(info->subCategories, vst3::kClassSubCategoriesSize, c.subCategories);
  putText(info->vendor, vst3::kClassVendorSize, c.vendor);
  putText(info->version, vst3::kClassVersionSize, c.version);
  putText(info->sdkVersion, vst3::kClassVersionSize, vst3::kSdkVersionString);
  return vst3::kResultOk;
}

// Allocated once and never destroyed, for the same reason as the class list above.
std::mutex& registrationMu() {
  static auto* mu = new std::mutex();
  return *mu;
}
}  // namespace

// Builds a complete new list and publishes it as the last step, so an error at any plugin leaves
// the earlier published list in force. The list holds only the plugins of this call; nothing is
// carried over from a previous one.
Error RegisterClasses(const std::vector<std::shared_ptr<const framework::Plugin>>& plugins) {
  if (plugins.empty()) return Error::New("register classes: at least one plugin is required");
  auto list = std::make_unique<factoryClassList>();
  for (size_t i = 0; i < plugins.size(); ++i) {
    const auto& p = plugins[i];
    // Positions in the messages count from 0, so a fault in the second plugin is reported as
    // "register class 1".
    const int index = static_cast<int>(i);
    if (p == nullptr) return Error::New(fmt::Printf("register class %d: plugin is nil", index));
    framework::Info info = p->GetInfo();
    // The ID is validated before a class ID is derived from it, and the original error stays
    // wrapped inside the new one.
    if (Error err = info.ValidateUID()) {
      return Error::Wrap(fmt::Printf("register class %d: %s", index, err.Message().c_str()), err);
    }
    auto cid = info.generateDeterministicUID();
    // BridgeCreateInstance picks a class by its 16 bytes alone and stops at the first match, so a
    // second class with the same ID could never be created. Duplicates are therefore refused here,
    // by comparing with the entries already accepted.
    for (const auto& earlier : *list) {
      if (earlier.cid == cid) {
        return Error::New(fmt::Printf("register class %d: duplicate class ID for %s", index,
                                      fmt::Quote(info.ID).c_str()));
      }
    }
    // The entry shares ownership of the plugin and copies its texts, so the class queries can
    // answer from the list without calling plugin code.
    list->push_back(factoryClass{p, cid, info.Name, info.Vendor, info.Version, info.Category});
  }
  // Only the publishing is serialised; validation and the calls into the plugins run without the
  // lock.
  std::lock_guard<std::mutex> lock(registrationMu());
  factoryClasses().publish(std::move(list));
  return {};
}

// A product without classes is accepted as a success and changes nothing, not even the factory
// information.
Error Register(const framework::Product& product) {
  if (product.Classes.empty()) return {};
  const framework::FactoryInfo& factory = product.Factory;
  // One non-empty field is enough to replace the whole record, with no merging: a product that
  // sets only Vendor leaves URL and Email empty, not at their defaults.
  if (!factory.Vendor.empty() || !factory.URL.empty() || !factory.Email.empty()) {
    globalFactoryInfo() = factory;
  }
  if (Error err = RegisterClasses(product.Classes)) {
    return Error::Wrap(product.Name + ": " + err.Message(), err);
  }
  return {};
}

// For callers that cannot handle an error. The message is logged before the abort, since nothing
// else would explain why the process ended.
void MustRegister(const framework::Product& product) {
  if (Error err = Register(product)) {
    logLine("fatal: " + err.Message());
    std::abort();
  }
}

}  // namespace kestrel::hostbridge

using namespace kestrel;
using namespace kestrel::hostbridge;
using vst3::tresult;

extern "C" {

void BridgeGetFactoryInfo(char* vendor, char* url, char* email, int32_t* flags) {
  containedVoid("BridgeGetFactoryInfo", [&] {
    const framework::FactoryInfo& info = globalFactoryInfo();
    copyFixedText(vendor, vst3::kFactoryVendorSize, info.Vendor);
    copyFixedText(url, vst3::kFactoryURLSize, info.URL);
    copyFixedText(email, vst3::kFactoryEmailSize, info.Email);
    if (flags != nullptr) *flags = vst3::kUnicode;
  });
}

// Gives 0 while nothing has been registered. Valid indices for the class information functions run
// from 0 to this count minus 1.
int32_t BridgeCountClasses() {
  return contained("BridgeCountClasses", int32_t{0}, [&] {
    auto guard = factoryClasses().read();
    return guard ? static_cast<int32_t>(guard->size()) : 0;
  });
}

tresult BridgeGetClassInfo(int32_t index, char* cid, int32_t* cardinality, char* category,
                           char* name) {
  return contained("BridgeGetClassInfo", vst3::kResultFalse, [&]() -> tresult {
    auto guard = factoryClasses().read();
    if (!guard || index < 0 || static_cast<size_t>(index) >= guard->size()) {
      return vst3::kResultFalse;
    }
    const factoryClass& c = (*guard)[static_cast<size_t>(index)];
    // The caller may pass null for cid or cardinality to skip that output. The ID is 16 raw bytes
    // and gets no terminator.
    if (cid != nullptr) std::memcpy(cid, c.cid.data(), 16);
    if (cardinality != nullptr) *cardinality = vst3::kManyInstances;
    copyFixedText(category, vst3::kClassCategorySize, vst3::kVstAudioEffectClass);
    copyFixedText(name, vst3::kClassNameSize, c.name);
    return vst3::kResultOk;
  });
}

// The char variant: every text goes through copyFixedText, cut to its field size.
tresult BridgeGetClassInfo2(int32_t index, vst3::PClassInfo2* info) {
  return contained("BridgeGetClassInfo2", vst3::kResultFalse, [&] {
    return fillClassInfo(index, info, [](char* field, size_t size, std::string_view text) {
      copyFixedText(field, size, text);
    });
  });
}

// The wide variant: name, vendor, version and SDK version are converted to UTF-16, while the rest
// of the record is filled just as for PClassInfo2.
tresult BridgeGetClassInfoUnicode(int32_t index, vst3::PClassInfoW* info) {
  return contained("BridgeGetClassInfoUnicode", vst3::kResultFalse, [&] {
    return fillClassInfo(index, info, [](char16_t* field, size_t size, std::string_view text) {
      putUTF16(field, text, size);
    });
  });
}

// Goes from class ID to plugin, processor, component, registry entry and finally the host-facing
// object. Each stage is owned by a smart pointer until the next takes it over, so an early return
// frees what has been built so far. The host sees only null on failure.
cabi::InstanceObject* BridgeCreateInstance(const char* cid) {
  return contained("BridgeCreateInstance", static_cast<cabi::InstanceObject*>(nullptr),
                   [&]() -> cabi::InstanceObject* {
                     if (cid == nullptr) return nullptr;
                     // The host's bytes are copied into an array of the same type as the stored
                     // IDs so they can be compared with ==. cid must point to at least 16 readable
                     // bytes.
                     std::array<uint8_t, 16> wanted{};
                     std::memcpy(wanted.data(), cid, 16);
                     std::shared_ptr<const framework::Plugin> plugin;
                     {
                       // The guard lives only in this block, so the plugin code below runs without
                       // holding the list. The copied shared_ptr keeps the plugin alive on its own
                       // after that.
                       auto guard = factoryClasses().read();
                       if (!guard) return nullptr;
                       for (const auto& c : *guard) {
                         if (c.cid == wanted) {
                           plugin = c.plugin;
                           break;
                         }
                       }
                     }
                     if (plugin == nullptr) return nullptr;

                     std::unique_ptr<framework::Processor> processor = plugin->CreateProcessor();
                     if (processor == nullptr) return nullptr;
                     // The pointer is taken before the move, after which processor is empty. It
                     // stands in below if the component does not report its processor.
                     framework::Processor* raw = processor.get();
                     auto made = framework::newComponent(std::move(processor));
                     if (!made.ok()) {
                       logLine(made.err.Message());
                       return nullptr;
                     }
                     if (made.value == nullptr) return nullptr;

                     auto entry = std::make_unique<componentWrapper>(std::move(made.value));
                     // The raw pointer stays valid when entry is moved into the registry, because
                     // moving a unique_ptr does not relocate the object it owns.
                     componentWrapper* e = entry.get();
                     framework::Processor* proc = e->component()->processor();
                     if (proc == nullptr) proc = raw;
                     // The capability is optional, so the hook is installed only when the cast
                     // succeeds. The lambda captures the bare entry pointer without owning it, so
                     // it must not be called once the entry has been destroyed.
                     if (auto* l = dynamic_cast<framework::LatencyChangeProcessor*>(proc)) {
                       l->SetLatencyChangeNotifier([e] { e->notifyLatencyChanged(); });
                     }
                     e->component()->setNotifier(e);
                     // Registration comes after the notifiers are set, so no lookup by handle can
                     // reach a half-wired entry. It also has to precede the object, which is
                     // created from the id.
                     const Handle id = registerComponent(std::move(entry));
                     cabi::InstanceObject* object = cabi::createInstanceObject(id);
                     if (object == nullptr) {
                       unregisterComponent(id);  // the entry is dropped here
                       return nullptr;
                     }
                     // Links the entry back to its host-facing object, which exists only now; the
                     // object in turn knows the entry by id.
                     e->handle = object;
                     return object;
                   });
}

}  // extern "C"
