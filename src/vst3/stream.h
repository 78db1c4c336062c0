// StreamWrapper: the core's access to a host IBStream. It borrows the stream
// for one bridge call (no reference is taken) and reports every problem as
// an error value (errors.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/error.h"
#include "core/io.h"
#include "vst3/abi.h"

namespace kestrel::vst3 {

// The most ReadAll accepts from the current position: 256 MiB.
inline constexpr int64_t kMaxStreamReadAll = 268435456;

class StreamWrapper {
 public:
  explicit StreamWrapper(IBStream* stream) : stream(stream) {}

  // Up to min(size, 2^31 - 1) bytes; a count below that is not an error.
  Result<int32_t> Read(std::span<uint8_t> buffer) const;
  // All of min(size, 2^31 - 1) bytes, or ErrShortWrite with the host's count.
  Result<int32_t> Write(std::span<const uint8_t> buffer) const;
  Result<int64_t> Seek(int64_t position, int32_t mode) const;
  Result<int64_t> Tell() const;
  // Everything from the current position to the end. Streams that can tell
  // and seek are read into one buffer of the measured length; others in
  // 4096-byte chunks until a read returns 0 bytes (a short read does not end
  // a stream). More than kMaxStreamReadAll bytes is ErrInvalidLength.
  Result<std::vector<uint8_t>> ReadAll() const;
  // Write() until all of `bytes` is written; a short write goes on with the
  // rest, a write that takes nothing fails with ErrShortWrite.
  Error WriteAll(std::span<const uint8_t> bytes) const;

  IBStream* stream;

 private:
  Result<std::vector<uint8_t>> readChunked() const;
};

// io::Writer over a StreamWrapper.
class StreamWriter final : public io::Writer {
 public:
  explicit StreamWriter(StreamWrapper stream) : stream_(stream) {}
  io::IoResult Write(std::span<const uint8_t> buf) override;

 private:
  StreamWrapper stream_;
};

}  // namespace kestrel::vst3
