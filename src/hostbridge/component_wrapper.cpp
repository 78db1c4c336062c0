/*
 * Keeps the host's component handler for one instance and sends it the instance's notifications.
 * The stored pointer owns one reference and is swapped under an exclusive lock; each notification
 * takes a reference of its own under the shared lock, then calls the host with no lock held. A
 * handler replaced in the middle of a notification therefore lives until that call returns.
 */
#include <mutex>
#include <utility>

#include "hostbridge/registry.h"
#include "vst3/errors.h"
#include "vst3/host_access.h"

namespace kestrel::hostbridge {

componentWrapper::componentWrapper(std::unique_ptr<framework::InstanceCore> component)
    : component_(std::move(component)) {}

componentWrapper::~componentWrapper() {
  releaseComponentHandler();
}

void componentWrapper::setComponentHandler(vst3::IComponentHandler* handler) {
  // Referenced before it is published, so another thread never finds a handler here that the
  // wrapper does not own yet. Setting the same handler twice also works: one reference is added
  // and one dropped.
  if (handler != nullptr) funknown_addRef(handler);
  vst3::IComponentHandler* previous;
  {
    std::unique_lock<std::shared_mutex> lock(handlerMu_);
    previous = std::exchange(componentHandler_, handler);
  }
  // Released outside the lock, because the release runs host code that may call back into this
  // wrapper.
  if (previous != nullptr) funknown_release(previous);
}

// Leaves null behind, so a second call, such as the destructor's after an explicit release, drops
// nothing twice.
void componentWrapper::releaseComponentHandler() {
  vst3::IComponentHandler* previous;
  {
    std::unique_lock<std::shared_mutex> lock(handlerMu_);
    previous = std::exchange(componentHandler_, nullptr);
  }
  if (previous != nullptr) funknown_release(previous);
}

vst3::IComponentHandler* componentWrapper::retainComponentHandler() {
  // The lock must cover both the read and the addRef; otherwise a setter could swap and release
  // the handler between them. The caller owes one release when the result is not null.
  std::shared_lock<std::shared_mutex> lock(handlerMu_);
  vst3::IComponentHandler* h = componentHandler_;
  if (h != nullptr) funknown_addRef(h);
  return h;
}

namespace {

// Holds the notification's own reference for the duration of the host call.
class HeldHandler {
 public:
  explicit HeldHandler(vst3::IComponentHandler* h) : h_(h) {}
  ~HeldHandler() {
    if (h_ != nullptr) funknown_release(h_);
  }
  // A copy would release the same reference twice.
  HeldHandler(const HeldHandler&) = delete;
  HeldHandler& operator=(const HeldHandler&) = delete;
  vst3::IComponentHandler* get() const { return h_; }

 private:
  vst3::IComponentHandler* h_;
};

}  // namespace

void componentWrapper::notifyParamBeginEdit(uint32_t id) {
  HeldHandler h(retainComponentHandler());
  if (h.get() != nullptr) componentHandler_beginEdit(h.get(), id);
}

void componentWrapper::notifyParamPerformEdit(uint32_t id, double value) {
  HeldHandler h(retainComponentHandler());
  if (h.get() != nullptr) componentHandler_performEdit(h.get(), id, value);
}

void componentWrapper::notifyParamEndEdit(uint32_t id) {
  HeldHandler h(retainComponentHandler());
  if (h.get() != nullptr) componentHandler_endEdit(h.get(), id);
}

void componentWrapper::notifyLatencyChanged() {
  HeldHandler h(retainComponentHandler());
  if (h.get() != nullptr) componentHandler_latencyChanged(h.get());
}

void componentWrapper::notifyParamValuesChanged() {
  HeldHandler h(retainComponentHandler());
  if (h.get() != nullptr) componentHandler_paramValuesChanged(h.get());
}

Error componentWrapper::markEditorDirty() {
  HeldHandler h(retainComponentHandler());
  if (h.get() == nullptr) return vst3::ErrNotImplemented;
  // Any answer other than kResultOk is reported as not implemented, the same as having no handler.
  if (componentHandler_setDirty(h.get()) != vst3::kResultOk) return vst3::ErrNotImplemented;
  return {};
}

void componentWrapper::traceHostCall(const char* method, int64_t argument) {
  if (component_ == nullptr) return;
  framework::HostCall call;
  call.Method = method;
  call.Int = {argument, 0, 0};
  call.Float = 0;
  component_->traceHostCall(call);
}

}  // namespace kestrel::hostbridge
