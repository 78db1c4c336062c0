// A host IBStream over memory, with injectable failures.
#pragma once

#include <cstdint>
#include <vector>

#include "vst3/abi.h"

namespace kestrel::testhost {

class HostStream : public vst3::IBStream {
 public:
  HostStream();
  explicit HostStream(std::vector<uint8_t> bytes);
  HostStream(const HostStream&) = delete;
  HostStream& operator=(const HostStream&) = delete;

  // The IBStream pointer to hand to the plug-in.
  vst3::IBStream* stream() { return this; }

  // Contents and position (seeking beyond the end is allowed; a write there
  // zero-fills the gap).
  std::vector<uint8_t> data;
  int64_t pos = 0;

  // Failure injection. A result other than kResultOk makes every call of
  // that kind fail with it. maxRead / maxWrite > 0 cap the bytes of one call
  // (short reads / short writes reported with kResultOk). reportExtraRead is
  // added to the count a read reports (a host that lies).
  vst3::tresult readResult = vst3::kResultOk;
  vst3::tresult writeResult = vst3::kResultOk;
  vst3::tresult seekResult = vst3::kResultOk;
  vst3::tresult tellResult = vst3::kResultOk;
  int32_t maxRead = 0;
  int32_t maxWrite = 0;
  // > 0: writes stop at this position (a full medium: the write that reaches
  // it takes what fits, later ones take 0 bytes with kResultOk).
  int64_t capacity = 0;
  int32_t reportExtraRead = 0;
  // Fails only the n-th read (1-based) with failReadResult; 0 = never.
  int failReadAt = 0;
  vst3::tresult failReadResult = vst3::kResultFalse;
  // Pretends the stream is this long for seek(kIBSeekEnd) (0 = the data
  // size), to test length limits without allocating.
  int64_t pretendSize = 0;

  // Call counts, the sizes reads asked for, and the reference count.
  int reads = 0, writes = 0, seeks = 0, tells = 0;
  std::vector<int32_t> readSizes;
  uint32_t refs = 1;
};

}  // namespace kestrel::testhost
