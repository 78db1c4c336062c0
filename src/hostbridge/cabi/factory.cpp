/*
 * Implements the reference-counted plug-in factory through a table of C functions. The host enters
 * at kestrelGetPluginFactory, which hands out the one global object, and then calls through the
 * table. Questions about classes are forwarded to the bridge, while createInstance has the bridge
 * build an instance and then queries it for the wanted interface. A single lock guards the global
 * pointer, the final release and the host context; calls into the host's context are made outside
 * it.
 */
#include "hostbridge/cabi/factory.h"

#include <cstring>
#include <mutex>
#include <new>

#include "hostbridge/bridge.h"
#include "hostbridge/cabi/instance.h"

namespace kestrel::cabi {

using namespace vst3;

namespace {

std::mutex& factoryMu() {
  // Allocated once and deliberately not deleted, so the lock remains usable if a release arrives
  // while static objects are being destroyed.
  static auto* mu = new std::mutex();
  return *mu;
}
// This pointer holds no reference of its own: the count covers only references given out, and the
// last release resets the pointer to null.
PluginFactory* globalFactory = nullptr;  // guarded by factoryMu

PluginFactory* self(void* s) {
  return static_cast<PluginFactory*>(s);
}

tresult factory_queryInterface(void* s, const char* iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (iidEquals(iid, kFUnknownIID) || iidEquals(iid, kIPluginFactoryIID) ||
      iidEquals(iid, kIPluginFactory2IID) || iidEquals(iid, kIPluginFactory3IID)) {
    // Needs no lock, because the caller already holds a reference and the count therefore cannot
    // reach zero meanwhile. Relaxed order is enough for an increment.
    self(s)->refCount.fetch_add(1, std::memory_order_relaxed);
    *obj = s;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32_t factory_addRef(void* s) {
  return self(s)->refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t factory_release(void* s) {
  PluginFactory* f = self(s);
  FUnknown* context = nullptr;
  uint32_t n = 0;
  {
    // The decrement itself must be under the lock. Otherwise kestrelGetPluginFactory could retain
    // the object between the count reaching zero and the delete, and return freed memory.
    std::lock_guard<std::mutex> lock(factoryMu());
    n = f->refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) {
      if (globalFactory == f) globalFactory = nullptr;
      context = f->hostContext;
      delete f;
    }
  }
  // Outside the lock: the host's release may call back into the module.
  if (context != nullptr) context->lpVtbl->release(context);
  return n;
}

tresult factory_getFactoryInfo(void*, PFactoryInfo* info) {
  // A null record is refused without touching memory.
  if (info == nullptr) return kInvalidArgument;
  BridgeGetFactoryInfo(info->vendor, info->url, info->email, &info->flags);
  return kResultOk;
}

int32_t factory_countClasses(void*) {
  return BridgeCountClasses();
}

tresult factory_getClassInfo(void*, int32_t index, PClassInfo* info) {
  if (info == nullptr) return kInvalidArgument;
  // Cleared before the bridge fills it, so fields the bridge does not set read as zero.
  std::memset(info, 0, sizeof(*info));
  return BridgeGetClassInfo(index, info->cid, &info->cardinality, info->category, info->name);
}

tresult factory_getClassInfo2(void*, int32_t index, PClassInfo2* info) {
  if (info == nullptr) return kInvalidArgument;
  std::memset(info, 0, sizeof(*info));
  return BridgeGetClassInfo2(index, info);
}

tresult factory_getClassInfoUnicode(void*, int32_t index, PClassInfoW* info) {
  if (info == nullptr) return kInvalidArgument;
  std::memset(info, 0, sizeof(*info));
  return BridgeGetClassInfoUnicode(index, info);
}

// Keeps the host's context for the factory's lifetime; nothing of the
// factory's answers depends on it. The previous context is released after
// the new one is taken, so giving the same context again is safe.
tresult factory_setHostContext(void* s, FUnknown* context) {
  PluginFactory* f = self(s);
  if (context != nullptr) context->lpVtbl->addRef(context);
  FUnknown* previous = nullptr;
  {
    // Only the pointer swap is locked; addRef and release of the contexts stay outside because
    // they run host code.
    std::lock_guard<std::mutex> lock(factoryMu());
    previous = f->hostContext;
    f->hostContext = context;
  }
  if (previous != nullptr) previous->lpVtbl->release(previous);
  return kResultOk;
}

tresult factory_createInstance(void*, const char* cid, const char* iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  if (cid == nullptr || iid == nullptr) return kInvalidArgument;
  InstanceObject* instance = BridgeCreateInstance(cid);
  if (instance == nullptr) return kNoInterface;
  // The new instance starts with one reference. A successful query raises the count from 1 to 2
  // and the release below brings it back to 1, owned by the host; after a failed query the same
  // release drops it to 0 and frees the instance.
  tresult r = component_queryInterface(instance, iid, obj);
  component_release(instance);
  if (r == kResultOk) return kResultOk;
  *obj = nullptr;
  return kNoInterface;
}

}  // namespace

// The entries are positional and must keep the interface's order: the IPluginFactory functions
// first, then those added by IPluginFactory2 and IPluginFactory3.
const IPluginFactory3Vtbl factoryVtbl = {
    factory_queryInterface, factory_addRef,        factory_release,
    factory_getFactoryInfo, factory_countClasses,  factory_getClassInfo,
    factory_createInstance, factory_getClassInfo2, factory_getClassInfoUnicode,
    factory_setHostContext,
};

}  // namespace kestrel::cabi

using kestrel::cabi::PluginFactory;

extern "C" {

kestrel::vst3::IPluginFactory* kestrelGetPluginFactory() {
  using namespace kestrel::cabi;
  std::lock_guard<std::mutex> lock(factoryMu());
  if (globalFactory != nullptr) {
    globalFactory->refCount.fetch_add(1, std::memory_order_relaxed);
  } else {
    auto* f = new (std::nothrow) PluginFactory;
    if (f == nullptr) return nullptr;
    f->vtbl = &factoryVtbl;
    f->refCount.store(1, std::memory_order_relaxed);
    f->hostContext = nullptr;
    globalFactory = f;
  }
  // The cast relies on vtbl being the first member, which lets the host treat the object as an
  // interface pointer.
  return reinterpret_cast<kestrel::vst3::IPluginFactory*>(globalFactory);
}

// There is nothing to prepare, as the factory is created on first request.
int kestrelModuleEntry(void*) {
  return 1;
}
// Does not free the factory, whose lifetime depends on its reference count alone.
int kestrelModuleExit() {
  return 1;
}

}  // extern "C"
