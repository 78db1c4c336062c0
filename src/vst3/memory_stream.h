// BridgeMemoryStream: an IBStream of our own that lives in memory, for code
// that has to hand a stream to something expecting one. Not thread-safe; its
// count is a plain integer.
#pragma once

#include <cstdint>

#include "vst3/abi.h"

extern "C" {

struct BridgeMemoryStream {
  const kestrel::vst3::IBStreamVtbl* lpVtbl;
  uint8_t* data;      // owned; null until the first write that needs room
  int64_t size;       // highest position ever written
  int64_t capacity;   // bytes allocated in data; bytes from size on are zero
  int64_t pos;        // may lie beyond size
  uint32_t refCount;  // plain counter
  int32_t seekable;   // zero: seek and tell are refused
};

// A new stream with count 1, or null when memory is exhausted.
BridgeMemoryStream* bridgeMemStreamNew(int32_t seekable);

// The IBStream table operations, in slot order. A null stream gives
// kInvalidArgument (0 for addRef and release).
kestrel::vst3::tresult bridgeMemStreamQueryInterface(void* self, const char* iid, void** obj);
uint32_t bridgeMemStreamAddRef(void* self);
uint32_t bridgeMemStreamRelease(void* self);
kestrel::vst3::tresult bridgeMemStreamRead(void* self, void* buffer, int32_t n, int32_t* read);
kestrel::vst3::tresult bridgeMemStreamWrite(void* self, void* buffer, int32_t n, int32_t* written);
kestrel::vst3::tresult bridgeMemStreamSeek(void* self, int64_t position, int32_t mode,
                                           int64_t* result);
kestrel::vst3::tresult bridgeMemStreamTell(void* self, int64_t* position);

}  // extern "C"

namespace kestrel::vst3 {
// The stream's table.
extern const IBStreamVtbl bridgeMemStreamVtbl;
// Largest capacity the stream grows to: 1 TiB.
inline constexpr int64_t kMemStreamMaxCapacity = 1099511627776;
}  // namespace kestrel::vst3
