// The objects a host hands to a plug-in: a byte stream for states, the
// parameter change lists of a process call, empty event lists, a component
// handler and a host application context. Each is a C-layout object whose
// first word points to its interface table, reference counted; the tool holds
// one reference and the plug-in may add its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "vst3/abi.h"

namespace kestrel::tools {

// Reference counting of the host objects: `self` of every table function is
// the object's address, its first word is the table, and `refs` follows.
template <typename T>
uint32_t hostAddRef(void* self) {
  return ++static_cast<T*>(self)->refs;
}
template <typename T>
uint32_t hostRelease(void* self) {
  auto* d = static_cast<T*>(self);
  uint32_t n = --d->refs;
  if (n == 0) delete d;
  return n;
}

// IBStream over a byte buffer in memory.
struct MemoryStream {
  const vst3::IBStreamVtbl* lpVtbl;
  std::atomic<uint32_t> refs{1};
  std::string data;
  int64_t pos = 0;

  static MemoryStream* Create(std::string bytes = {});
  vst3::IBStream* stream() { return reinterpret_cast<vst3::IBStream*>(this); }

 private:
  MemoryStream();
};

// IParamValueQueue: the points of one parameter in one block.
struct ParamQueue {
  const vst3::IParamValueQueueVtbl* lpVtbl;
  vst3::ParamID id = 0;
  std::vector<std::pair<int32_t, double>> points;

  ParamQueue();
};

// IParameterChanges with a reusable pool of queues (no allocation while a
// render runs once the pool has grown to the largest block's needs).
struct ParameterChanges {
  const vst3::IParameterChangesVtbl* lpVtbl;
  std::atomic<uint32_t> refs{1};
  std::vector<ParamQueue*> queues;
  int32_t used = 0;

  static ParameterChanges* Create();
  ~ParameterChanges();
  void Clear();
  // Appends a point to the queue of `id`, making the queue if needed.
  void Add(vst3::ParamID id, int32_t offset, double value);
  vst3::IParameterChanges* changes() { return reinterpret_cast<vst3::IParameterChanges*>(this); }

  ParamQueue* queueFor(vst3::ParamID id, int32_t* index);

 private:
  ParameterChanges();
};

// IEventList that stays empty (input) or swallows what the plug-in sends.
struct EventList {
  const vst3::IEventListVtbl* lpVtbl;
  std::atomic<uint32_t> refs{1};

  static EventList* Create();
  vst3::IEventList* list() { return reinterpret_cast<vst3::IEventList*>(this); }

 private:
  EventList();
};

// IComponentHandler and IComponentHandler2: records nothing, answers ok.
struct ComponentHandler {
  const vst3::IComponentHandlerVtbl* lpVtbl;
  std::atomic<uint32_t> refs{1};
  struct Face2 {
    const vst3::IComponentHandler2Vtbl* lpVtbl;
    ComponentHandler* owner;
  } handler2;

  static ComponentHandler* Create();
  vst3::IComponentHandler* handler() { return reinterpret_cast<vst3::IComponentHandler*>(this); }

 private:
  ComponentHandler();
};

// IHostApplication: the context given to initialize.
struct HostApplication {
  const vst3::IHostApplicationVtbl* lpVtbl;
  std::atomic<uint32_t> refs{1};

  static HostApplication* Create();
  vst3::FUnknown* unknown() { return reinterpret_cast<vst3::FUnknown*>(this); }

 private:
  HostApplication();
};

// Releases one reference of any interface pointer (null allowed).
inline void ReleaseInterface(void* iface) {
  if (iface != nullptr) {
    auto* u = static_cast<vst3::FUnknown*>(iface);
    u->lpVtbl->release(u);
  }
}

// UTF-8 <-> UTF-16 for String128 fields and parameter texts.
std::string FromUtf16(const char16_t* units, size_t maxUnits);
std::u16string ToUtf16(const std::string& text);
// Copies a zero-terminated char field of at most n bytes.
std::string FromField(const char* field, size_t n);

}  // namespace kestrel::tools
