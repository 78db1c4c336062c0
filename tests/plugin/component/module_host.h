// Loads a module bundle with dlopen and creates instances through its
// factory, exactly as a host does.
#pragma once

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "vst3/abi.h"

namespace fwhost {

using namespace kestrel::vst3;

// Construction either ends with a factory or throws, so factory() is never null on a finished
// object. One reference to the factory is held until destruction.
class loadedModule {
 public:
  explicit loadedModule(const std::string& path) {
    // RTLD_NOW resolves the functions the module needs at load, so a missing one fails here and
    // not in the middle of a test. RTLD_LOCAL keeps its symbols out of the lookup for libraries
    // loaded later.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error(std::string("dlopen: ") + dlerror());
    using getFactory = IPluginFactory* (*)();
    // The lookup is by plain name, so the module has to export the function with C linkage.
    auto get = reinterpret_cast<getFactory>(dlsym(handle_, "GetPluginFactory"));
    if (!get) throw std::runtime_error("no GetPluginFactory");
    factory_ = get();
    if (!factory_) throw std::runtime_error("no factory");
  }
  ~loadedModule() {
    if (factory_) factory_->lpVtbl->release(factory_);
    // The module stays loaded: static state may outlive the test.
  }
  loadedModule(const loadedModule&) = delete;
  loadedModule& operator=(const loadedModule&) = delete;

  IPluginFactory* factory() const { return factory_; }

  // The class id of the class named `name`; throws when there is none.
  PClassInfo classNamed(const std::string& name) const {
    const int32_t n = factory_->lpVtbl->countClasses(factory_);
    for (int32_t i = 0; i < n; ++i) {
      PClassInfo info{};
      // An entry whose info cannot be read is skipped. The comparison is exact, case included, and
      // the first match wins.
      if (factory_->lpVtbl->getClassInfo(factory_, i, &info) == kResultOk && name == info.name) {
        return info;
      }
    }
    throw std::runtime_error("no class " + name);
  }

 private:
  void* handle_ = nullptr;
  IPluginFactory* factory_ = nullptr;
};

// One instance with its component, audio processor and controller faces.
class instance {
 public:
  instance(const loadedModule& m, const std::string& className) {
    PClassInfo info = m.classNamed(className);
    void* obj = nullptr;
    // The result is kept for tests that expect creation to fail. The face pointers then stay null,
    // and ok() is false. An unknown class name does not get this far, because classNamed throws.
    result =
        m.factory()->lpVtbl->createInstance(m.factory(), info.cid, kIComponentIID.data(), &obj);
    if (result != kResultOk || obj == nullptr) return;
    component = static_cast<IComponent*>(obj);
    // The results of these queries are not looked at; the pointers start as null, and ok() judges
    // the faces by them.
    component->lpVtbl->queryInterface(component, kIAudioProcessorIID.data(),
                                      reinterpret_cast<void**>(&audio));
    component->lpVtbl->queryInterface(component, kIEditControllerIID.data(),
                                      reinterpret_cast<void**>(&controller));
    component->lpVtbl->queryInterface(component, kIUnitInfoIID.data(),
                                      reinterpret_cast<void**>(&units));
  }
  ~instance() {
    // Releases the faces in reverse order of acquisition, so the reference from createInstance
    // goes last. Null faces are skipped, which covers a failed creation. The cast works because
    // each interface table begins with the three FUnknown functions.
    for (void* face : {static_cast<void*>(units), static_cast<void*>(controller),
                       static_cast<void*>(audio), static_cast<void*>(component)}) {
      if (face) static_cast<FUnknown*>(face)->lpVtbl->release(face);
    }
  }
  instance(const instance&) = delete;
  instance& operator=(const instance&) = delete;

  // Units are not required, as a class may have no programs; a test that uses them checks the
  // pointer itself.
  bool ok() const { return component && audio && controller; }

  // initialize, setupProcessing(rate, maxBlock), setActive(true), setProcessing(true).
  void start(double rate, int32_t maxBlock) {
    // The order matters: VST3 expects setupProcessing while the component is inactive, and
    // setProcessing only once it is active. The host context is null. Call this only after ok()
    // holds, since component and audio are used unchecked.
    component->lpVtbl->initialize(component, nullptr);
    ProcessSetup setup{kRealtime, kSample32, maxBlock, rate};
    audio->lpVtbl->setupProcessing(audio, &setup);
    component->lpVtbl->setActive(component, 1);
    audio->lpVtbl->setProcessing(audio, 1);
  }
  tresult process(ProcessData* data) { return audio->lpVtbl->process(audio, data); }
  double param(ParamID id) { return controller->lpVtbl->getParamNormalized(controller, id); }
  tresult setParam(ParamID id, double v) {
    return controller->lpVtbl->setParamNormalized(controller, id, v);
  }

  tresult result = kResultFalse;
  IComponent* component = nullptr;
  IAudioProcessor* audio = nullptr;
  IEditController* controller = nullptr;
  IUnitInfo* units = nullptr;
};

}  // namespace fwhost
