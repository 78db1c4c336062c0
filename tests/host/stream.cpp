/*
 * Implements an in-memory IBStream as a C function table over HostStream's public fields. Each
 * call is counted first, then checked against the injected results, and only then touches the
 * bytes; read, write and seek share one position. Tests set the failure fields and inspect the
 * counters directly on the object.
 */
#include "stream.h"

#include <algorithm>
#include <cstring>

namespace kestrel::testhost {

using namespace vst3;

namespace {

HostStream* self(void* s) {
  return static_cast<HostStream*>(static_cast<IBStream*>(s));
}

tresult qi(void* s, const char* iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (iidEquals(iid, kFUnknownIID) || iidEquals(iid, kIBStreamIID)) {
    self(s)->refs++;
    *obj = s;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}
uint32_t addRef(void* s) {
  return ++self(s)->refs;
}
uint32_t release(void* s) {
  // Reaching 0 deletes nothing; the count is only there to be inspected, and the C++ owner ends
  // the object's life.
  return --self(s)->refs;
}

tresult read(void* s, void* buffer, int32_t n, int32_t* got) {
  HostStream* h = self(s);
  h->reads++;
  h->readSizes.push_back(n);
  // reads already includes this call, so failReadAt = 1 fails the first read. This check wins over
  // readResult.
  if (h->failReadAt == h->reads) return h->failReadResult;
  if (h->readResult != kResultOk) return h->readResult;
  if (n < 0) return kInvalidArgument;
  int64_t avail = static_cast<int64_t>(h->data.size()) - h->pos;
  // A seek may have left the position past the end; such a read yields 0 bytes with kResultOk.
  if (avail < 0) avail = 0;
  int64_t m = std::min<int64_t>(n, avail);
  if (h->maxRead > 0) m = std::min<int64_t>(m, h->maxRead);
  if (m > 0) std::memcpy(buffer, h->data.data() + h->pos, static_cast<size_t>(m));
  h->pos += m;
  // Only the reported count is inflated; the position moves by the bytes really copied.
  if (got != nullptr) *got = static_cast<int32_t>(m) + h->reportExtraRead;
  return kResultOk;
}

tresult write(void* s, void* buffer, int32_t n, int32_t* written) {
  HostStream* h = self(s);
  h->writes++;
  if (h->writeResult != kResultOk) return h->writeResult;
  if (n < 0) return kInvalidArgument;
  int32_t m = n;
  if (h->maxWrite > 0) m = std::min(m, h->maxWrite);
  // With capacity 10 and position 8, a write of 5 takes 2; at position 10 or beyond it takes 0.
  if (h->capacity > 0) m = static_cast<int32_t>(std::clamp<int64_t>(h->capacity - h->pos, 0, m));
  const auto end = static_cast<size_t>(h->pos) + static_cast<size_t>(m);
  if (h->data.size() < end) h->data.resize(end, 0);
  if (m > 0) std::memcpy(h->data.data() + h->pos, buffer, static_cast<size_t>(m));
  h->pos += m;
  if (written != nullptr) *written = m;
  return kResultOk;
}

tresult seek(void* s, int64_t pos, int32_t mode, int64_t* result) {
  HostStream* h = self(s);
  h->seeks++;
  if (h->seekResult != kResultOk) return h->seekResult;
  // Affects only seeks from the end; reads still stop at the real data size.
  const int64_t size = h->pretendSize > 0 ? h->pretendSize : static_cast<int64_t>(h->data.size());
  int64_t next = 0;
  switch (mode) {
    case kIBSeekSet:
      next = pos;
      break;
    case kIBSeekCur:
      next = h->pos + pos;
      break;
    case kIBSeekEnd:
      next = size + pos;
      break;
    default:
      return kInvalidArgument;
  }
  if (next < 0) return kInvalidArgument;
  h->pos = next;
  if (result != nullptr) *result = next;
  return kResultOk;
}

tresult tell(void* s, int64_t* pos) {
  HostStream* h = self(s);
  h->tells++;
  if (h->tellResult != kResultOk) return h->tellResult;
  if (pos == nullptr) return kInvalidArgument;
  *pos = h->pos;
  return kResultOk;
}

const IBStreamVtbl kTable = {qi, addRef, release, read, write, seek, tell};

}  // namespace

HostStream::HostStream() : IBStream{&kTable} {}
HostStream::HostStream(std::vector<uint8_t> bytes) : IBStream{&kTable}, data(std::move(bytes)) {}

}  // namespace kestrel::testhost
