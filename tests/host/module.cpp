/*
 * Loads a plug-in binary and drives its factory and instances through their C tables. Module
 * resolves the entry points, runs ModuleEntry, then takes the factory; its destructor goes the
 * other way. Instance creates a component from a Module's class, keeps one reference to it and
 * borrows the other faces by query. Instances should be gone before their Module, whose destructor
 * runs ModuleExit.
 */
#include "module.h"

#include <dlfcn.h>

#include <cstring>

namespace kestrel::testhost {

using namespace vst3;

// FUnknown has no call that reads the count, so it is raised and lowered again: 2 goes to 3, and
// release reports 2. Null gives 0.
uint32_t RefCount(void* obj) {
  auto* u = static_cast<FUnknown*>(obj);
  if (u == nullptr) return 0;
  u->lpVtbl->addRef(u);
  return u->lpVtbl->release(u);
}

// A non-null result carries a reference that the caller must release.
void* Query(void* obj, const Uid& iid) {
  auto* u = static_cast<FUnknown*>(obj);
  if (u == nullptr) return nullptr;
  void* out = nullptr;
  if (u->lpVtbl->queryInterface(u, iid.data(), &out) != kResultOk) return nullptr;
  return out;
}

Module::Module(const std::string& path) {
  // Kept mapped after dlclose: the module's load-time data (class list, the
  // runtime's exception pool) stays where the leak checker can see it.
  dl_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (dl_ == nullptr) {
    // dlerror clears its message once read, so it is called a single time and the pointer kept.
    const char* why = ::dlerror();
    error_ = why != nullptr ? why : "dlopen failed";
    return;
  }
  using EntryFn = bool (*)(void*);
  using FactoryFn = IPluginFactory* (*)();
  auto entry = reinterpret_cast<EntryFn>(Symbol("ModuleEntry"));
  auto get = reinterpret_cast<FactoryFn>(Symbol("GetPluginFactory"));
  // All three symbols are checked before any is called, so a module without ModuleExit is turned
  // away before it is entered.
  if (entry == nullptr || get == nullptr || Symbol("ModuleExit") == nullptr) {
    error_ = "module lacks an entry point";
    return;
  }
  if (!entry(dl_)) {
    error_ = "ModuleEntry failed";
    return;
  }
  factory_ = get();
  if (factory_ == nullptr) error_ = "GetPluginFactory returned null";
}

Module::~Module() {
  // The factory goes first, while the module is still initialised; ModuleExit and dlclose follow.
  if (factory_ != nullptr) factory_->lpVtbl->release(factory_);
  if (dl_ != nullptr) {
    using ExitFn = bool (*)();
    if (auto exitFn = reinterpret_cast<ExitFn>(Symbol("ModuleExit"))) exitFn();
    ::dlclose(dl_);
  }
}

void Module::ReleaseFactory() {
  if (factory_ != nullptr) factory_->lpVtbl->release(factory_);
  // Null keeps the destructor from releasing twice and lets AcquireFactory fetch again. Until then
  // f() must not be used, as it dereferences this pointer.
  factory_ = nullptr;
}

bool Module::AcquireFactory() {
  using FactoryFn = IPluginFactory* (*)();
  auto get = reinterpret_cast<FactoryFn>(Symbol("GetPluginFactory"));
  // A factory already held is kept, so the Module never owns more than one reference.
  if (factory_ == nullptr && get != nullptr) factory_ = get();
  return factory_ != nullptr;
}

void* Module::Symbol(const char* name) const {
  return dl_ != nullptr ? ::dlsym(dl_, name) : nullptr;
}

Uid Module::ClassID(int32_t index) const {
  Uid u{};
  PClassInfo info{};
  if (factory_ != nullptr && f().getClassInfo(factory_, index, &info) == kResultOk) {
    std::memcpy(u.bytes, info.cid, 16);
  }
  return u;
}

int32_t Module::ClassIndex(const std::string& name) const {
  const int32_t n = factory_ != nullptr ? f().countClasses(factory_) : 0;
  for (int32_t i = 0; i < n; ++i) {
    PClassInfo info{};
    // The name sits in a fixed-size array, and strnlen stops at its end even when no terminator is
    // present.
    if (f().getClassInfo(factory_, i, &info) == kResultOk &&
        std::string(info.name, ::strnlen(info.name, sizeof info.name)) == name) {
      return i;
    }
  }
  return -1;
}

void* Module::Create(const Uid& cid, const Uid& iid, tresult* result) const {
  void* obj = nullptr;
  // Stays the reported result when no factory is held.
  tresult r = kResultFalse;
  if (factory_ != nullptr) r = f().createInstance(factory_, cid.data(), iid.data(), &obj);
  if (result != nullptr) *result = r;
  return r == kResultOk ? obj : nullptr;
}

Instance::Instance(const Module& module, int32_t classIndex) {
  component_ = static_cast<IComponent*>(module.Create(module.ClassID(classIndex), kIComponentIID));
}

Instance::~Instance() {
  Release();
}

// May be called repeatedly: after an explicit Release the destructor finds null and does nothing.
void Instance::Release() {
  if (component_ != nullptr) component_->lpVtbl->release(component_);
  component_ = nullptr;
}

void* Instance::borrow(const Uid& iid) const {
  void* face = Query(component_, iid);
  // The reference is given back at once; the one held in component_ keeps the object alive for the
  // borrowed pointer.
  if (face != nullptr) static_cast<FUnknown*>(face)->lpVtbl->release(face);
  return face;
}

IAudioProcessor* Instance::audio() const {
  return static_cast<IAudioProcessor*>(borrow(kIAudioProcessorIID));
}
IEditController* Instance::controller() const {
  return static_cast<IEditController*>(borrow(kIEditControllerIID));
}
IUnitInfo* Instance::units() const {
  return static_cast<IUnitInfo*>(borrow(kIUnitInfoIID));
}
IMidiMapping* Instance::midi() const {
  return static_cast<IMidiMapping*>(borrow(kIMidiMappingIID));
}
IProcessContextRequirements* Instance::requirements() const {
  return static_cast<IProcessContextRequirements*>(borrow(kIProcessContextRequirementsIID));
}
uint32_t Instance::ContextRequirements() const {
  IProcessContextRequirements* r = requirements();
  return r == nullptr ? 0 : r->lpVtbl->getProcessContextRequirements(r);
}

// The order is the VST3 one: setup must come before activation, and activation before processing.
// The first failing step ends the sequence.
bool Instance::Start(double sampleRate, int32_t maxBlock) {
  if (component_ == nullptr) return false;
  if (c().initialize(component_, nullptr) != kResultOk) return false;
  IAudioProcessor* ap = audio();
  if (ap == nullptr) return false;
  ProcessSetup setup{kRealtime, kSample32, maxBlock, sampleRate};
  if (ap->lpVtbl->setupProcessing(ap, &setup) != kResultOk) return false;
  if (c().setActive(component_, 1) != kResultOk) return false;
  return ap->lpVtbl->setProcessing(ap, 1) == kResultOk;
}

// Undoes the last two steps of Start in reverse order and ignores their results.
void Instance::Stop() {
  if (component_ == nullptr) return;
  if (IAudioProcessor* ap = audio()) ap->lpVtbl->setProcessing(ap, 0);
  c().setActive(component_, 0);
}

}  // namespace kestrel::testhost
