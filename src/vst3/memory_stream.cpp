/*
 * Implements a growable byte buffer behind the IBStream table, so that it can be passed wherever a
 * stream is expected. Reads and writes share one position, and size follows the furthest write. A
 * stream starts with one reference owned by its creator, and the release that drops the count to
 * zero frees both the buffer and the object. With seekable set to 0, tell fails, which makes
 * StreamWrapper::ReadAll fall back to chunked reading.
 */
#include "vst3/memory_stream.h"

#include <cstdlib>
#include <cstring>
#include <limits>

using namespace kestrel::vst3;

namespace kestrel::vst3 {
// The initializers are positional: they must stay in the slot order of IBStreamVtbl.
const IBStreamVtbl bridgeMemStreamVtbl = {
    bridgeMemStreamQueryInterface, bridgeMemStreamAddRef, bridgeMemStreamRelease,
    bridgeMemStreamRead,           bridgeMemStreamWrite,  bridgeMemStreamSeek,
    bridgeMemStreamTell,
};
}  // namespace kestrel::vst3

extern "C" {

BridgeMemoryStream* bridgeMemStreamNew(int32_t seekable) {
  // Zeroed memory is already a valid empty stream: no data, with size, capacity and position all
  // 0.
  auto* s = static_cast<BridgeMemoryStream*>(std::calloc(1, sizeof(BridgeMemoryStream)));
  if (s == nullptr) return nullptr;
  s->lpVtbl = &bridgeMemStreamVtbl;
  s->refCount = 1;
  s->seekable = seekable;
  return s;
}

tresult bridgeMemStreamQueryInterface(void* self, const char* iid, void** obj) {
  if (self == nullptr || obj == nullptr) return kInvalidArgument;
  auto* s = static_cast<BridgeMemoryStream*>(self);
  if (iidEquals(iid, kIBStreamIID) || iidEquals(iid, kFUnknownIID)) {
    *obj = s;
    // The pointer handed out counts as a new reference, which the receiver must release.
    s->refCount++;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32_t bridgeMemStreamAddRef(void* self) {
  if (self == nullptr) return 0;
  return ++static_cast<BridgeMemoryStream*>(self)->refCount;
}

uint32_t bridgeMemStreamRelease(void* self) {
  if (self == nullptr) return 0;
  auto* s = static_cast<BridgeMemoryStream*>(self);
  uint32_t n = --s->refCount;
  if (n == 0) {
    std::free(s->data);
    std::free(s);
  }
  return n;
}

tresult bridgeMemStreamRead(void* self, void* buffer, int32_t n, int32_t* read) {
  if (self == nullptr) return kInvalidArgument;
  if (n < 0 || (buffer == nullptr && n != 0)) return kInvalidArgument;
  auto* s = static_cast<BridgeMemoryStream*>(self);
  int64_t available = s->size - s->pos;
  // After a seek beyond the end the difference is negative; clamping it makes the read return 0
  // bytes with kResultOk, the usual sign of the end.
  if (available < 0) available = 0;
  int64_t m = n < available ? n : available;
  if (m > 0) std::memcpy(buffer, s->data + s->pos, static_cast<size_t>(m));
  s->pos += m;
  if (read != nullptr) *read = static_cast<int32_t>(m);
  return kResultOk;
}

tresult bridgeMemStreamWrite(void* self, void* buffer, int32_t n, int32_t* written) {
  if (self == nullptr) return kInvalidArgument;
  if (n < 0 || (buffer == nullptr && n != 0)) return kInvalidArgument;
  auto* s = static_cast<BridgeMemoryStream*>(self);
  // Leaving early means an empty write after a seek past the end neither allocates nor extends
  // size.
  if (n == 0) {
    if (written != nullptr) *written = 0;
    return kResultOk;
  }
  if (s->pos > std::numeric_limits<int64_t>::max() - n) return kOutOfMemory;
  const int64_t need = s->pos + n;
  if (need > s->capacity) {
    // Capacity starts at 64 and doubles until it fits: a first write of 100 bytes gives 128.
    int64_t candidate = s->capacity > 0 ? s->capacity : 64;
    while (candidate < need) {
      // Testing before each doubling keeps candidate from overflowing; the test after the loop
      // catches a last doubling that went past the limit.
      if (candidate > kMemStreamMaxCapacity) return kOutOfMemory;
      candidate *= 2;
    }
    if (candidate > kMemStreamMaxCapacity) return kOutOfMemory;
    auto* grown = static_cast<uint8_t*>(std::realloc(s->data, static_cast<size_t>(candidate)));
    // When realloc fails the old block remains valid, and no field has changed yet, so the stream
    // is still usable.
    if (grown == nullptr) return kOutOfMemory;
    // Zeroing the new tail makes skipped gaps read as zeros. With size 10, a seek to 20 and a
    // write of 5 bytes, bytes 10 to 19 are 0 and size becomes 25.
    std::memset(grown + s->size, 0, static_cast<size_t>(candidate - s->size));
    s->data = grown;
    s->capacity = candidate;
  }
  std::memcpy(s->data + s->pos, buffer, static_cast<size_t>(n));
  s->pos += n;
  if (s->pos > s->size) s->size = s->pos;
  if (written != nullptr) *written = n;
  return kResultOk;
}

tresult bridgeMemStreamSeek(void* self, int64_t position, int32_t mode, int64_t* result) {
  if (self == nullptr) return kInvalidArgument;
  auto* s = static_cast<BridgeMemoryStream*>(self);
  if (s->seekable == 0) return kNotImplemented;
  int64_t next = 0;
  switch (mode) {
    case kIBSeekSet:
      if (position < 0) return kInvalidArgument;
      next = position;
      break;
    case kIBSeekCur:
    case kIBSeekEnd: {
      const int64_t base = mode == kIBSeekCur ? s->pos : s->size;
      // With size 10, kIBSeekEnd and -4 give 6, while -11 is refused. A refused seek leaves pos
      // unchanged.
      if (__builtin_add_overflow(base, position, &next) || next < 0) return kInvalidArgument;
      break;
    }
    default:
      return kInvalidArgument;
  }
  s->pos = next;
  if (result != nullptr) *result = next;
  return kResultOk;
}

tresult bridgeMemStreamTell(void* self, int64_t* position) {
  if (self == nullptr || position == nullptr) return kInvalidArgument;
  auto* s = static_cast<BridgeMemoryStream*>(self);
  if (s->seekable == 0) return kNotImplemented;
  *position = s->pos;
  return kResultOk;
}

}  // extern "C"
