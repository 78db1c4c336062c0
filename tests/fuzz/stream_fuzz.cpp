// Fuzzes the stream reader and writer against a hostile host stream: the
// first bytes choose which calls fail and with what, how many bytes a read
// or write takes, what a read claims, where the stream stands and how long
// it pretends to be; the rest is the stream's content. Reading must return
// an error or bytes the stream holds; a count the host inflates beyond the
// request is a failure the bridge contains (an exception here); writing
// must put exactly the given bytes or report an error.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "stream.h"
#include "vst3/stream.h"

namespace {

using kestrel::testhost::HostStream;
using namespace kestrel::vst3;

const tresult kResults[] = {kResultOk, kResultFalse, kNotImplemented, kInvalidArgument,
                            kNoInterface};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  HostStream s(std::vector<uint8_t>(data + 8, data + size));
  const uint8_t f = data[0];
  s.readResult = (f & 1) ? kResults[data[1] % 5] : kResultOk;
  s.tellResult = (f & 2) ? kResults[1 + data[1] % 4] : kResultOk;
  s.seekResult = (f & 4) ? kResults[1 + data[2] % 4] : kResultOk;
  s.maxRead = data[3] % 64 == 0 ? 0 : data[3] % 64 * (1 + data[3] / 64 * 40);
  s.maxWrite = data[4] % 16;
  s.reportExtraRead = (f & 8) ? static_cast<int8_t>(data[5]) : 0;
  // A stream that claims bytes at its end never ends; the reader stops it
  // only at its 256 MiB limit. The 5000th read fails instead, to keep each
  // run short (more reads than a 4096-byte input needs one byte at a time).
  s.failReadAt = (f & 16) ? 1 + data[5] % 8 : 5000;
  s.pos = data[6] % 32;
  s.pretendSize = (f & 32) ? data[7] * 37 : 0;
  const size_t content = s.data.size();
  const int64_t start = s.pos;

  try {
    auto r = StreamWrapper(s.stream()).ReadAll();
    if (!r.err) {
      const size_t from = static_cast<size_t>(std::min<int64_t>(start, int64_t(content)));
      if (r.value.size() > content - from && s.reportExtraRead <= 0) std::abort();
      if (s.reportExtraRead == 0 && s.pos >= start && !r.value.empty() &&
          std::memcmp(r.value.data(), s.data.data() + from, r.value.size()) != 0) {
        std::abort();
      }
    }
  } catch (const std::runtime_error&) {
    // The host claimed more bytes than asked for.
  }

  HostStream out;
  out.writeResult = (f & 64) ? kResults[1 + data[2] % 4] : kResultOk;
  out.maxWrite = s.maxWrite;
  out.capacity = (f & 128) ? data[7] : 0;
  const std::vector<uint8_t> bytes(data, data + size);
  const kestrel::Error err = StreamWrapper(out.stream()).WriteAll(bytes);
  if (!err && out.data != bytes) std::abort();
  return 0;
}
