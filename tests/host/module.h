// Loading a module bundle and driving its factory and instances exactly as a
// host does: dlopen, ModuleEntry, GetPluginFactory, then only the C tables.
#pragma once

#include <cstdint>
#include <string>

#include "vst3/abi.h"

namespace kestrel::testhost {

// The current reference count of a host-visible object (addRef, then
// release; the value after both).
uint32_t RefCount(void* obj);

// queryInterface on any object; null when it answers kNoInterface.
void* Query(void* obj, const vst3::Uid& iid);

// A loaded module. Construction loads (dlopen + ModuleEntry + GetPluginFactory
// on demand); destruction releases the factory it holds, calls ModuleExit and
// dlcloses. ok() tells whether loading worked; error() says why not.
class Module {
 public:
  explicit Module(const std::string& sharedObjectPath);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  bool ok() const { return dl_ != nullptr && factory_ != nullptr; }
  const std::string& error() const { return error_; }
  void* dl() const { return dl_; }
  // The exported symbol, or null.
  void* Symbol(const char* name) const;

  // The factory reference this Module holds (one GetPluginFactory call).
  vst3::IPluginFactory* factory() const { return factory_; }
  const vst3::IPluginFactoryVtbl& f() const { return *factory_->lpVtbl; }

  // Drops the held factory reference / takes a new one (GetPluginFactory),
  // for tests that need to see the factory's own lifetime.
  void ReleaseFactory();
  bool AcquireFactory();

  // The class id of class `index` (getClassInfo), all zero on failure.
  vst3::Uid ClassID(int32_t index) const;
  // The index of the first class named `name` (getClassInfo), or -1.
  int32_t ClassIndex(const std::string& name) const;

  // createInstance(cid, iid); null on failure (result in *result if given).
  void* Create(const vst3::Uid& cid, const vst3::Uid& iid, vst3::tresult* result = nullptr) const;

 private:
  void* dl_ = nullptr;
  vst3::IPluginFactory* factory_ = nullptr;
  std::string error_;
};

// One instance, held through its IComponent face (one reference, released by
// the destructor unless Release() was called). Faces are looked up with
// queryInterface; each face pointer returned here has been queried and
// released again, so it is valid only while the instance lives.
class Instance {
 public:
  Instance(const Module& module, int32_t classIndex);
  // Adopts an IComponent pointer that carries one reference.
  explicit Instance(vst3::IComponent* component) : component_(component) {}
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  bool ok() const { return component_ != nullptr; }
  vst3::IComponent* component() const { return component_; }
  const vst3::IComponentVtbl& c() const { return *component_->lpVtbl; }

  // Borrowed faces (null when refused).
  vst3::IAudioProcessor* audio() const;
  vst3::IEditController* controller() const;
  vst3::IUnitInfo* units() const;
  vst3::IMidiMapping* midi() const;
  vst3::IProcessContextRequirements* requirements() const;
  // getProcessContextRequirements through the face; 0 without one.
  uint32_t ContextRequirements() const;
  const vst3::IAudioProcessorVtbl& a() const { return *audio()->lpVtbl; }
  const vst3::IEditControllerVtbl& e() const { return *controller()->lpVtbl; }

  uint32_t refCount() const { return RefCount(component_); }
  // Drops the reference now (final release when it is the last one).
  void Release();

  // initialize, setupProcessing(rate, block), setActive(true),
  // setProcessing(true); false when any step fails.
  bool Start(double sampleRate = 48000, int32_t maxBlock = 512);
  // setProcessing(false), setActive(false).
  void Stop();

 private:
  void* borrow(const vst3::Uid& iid) const;
  vst3::IComponent* component_ = nullptr;
};

// Paths of the bundles built in this tree: compile definitions that
// kestrel_test_use_modules() sets on a test target (empty when not set).
inline std::string TestModulePath() {
#ifdef KESTREL_TEST_MODULE_PATH
  return KESTREL_TEST_MODULE_PATH;
#else
  return {};
#endif
}
inline std::string CrestlineModulePath() {
#ifdef KESTREL_CRESTLINE_MODULE_PATH
  return KESTREL_CRESTLINE_MODULE_PATH;
#else
  return {};
#endif
}

}  // namespace kestrel::testhost
