/*
 * Turns the host's stream calls into results that carry either a value or an error. Read, Write,
 * Seek and Tell each make at most one host call through the stream_ functions, and ReadAll and
 * WriteAll loop over them to cope with partial transfers. ReadAll measures the stream first when
 * it can and otherwise gathers chunks. All of them move the host stream's own position, so calls
 * on the same stream affect one another.
 */
#include "vst3/stream.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "vst3/errors.h"
#include "vst3/host_access.h"

namespace kestrel::vst3 {

namespace {
// Host byte counts are int32_t, so one call can move at most 2^31 - 1 bytes.
constexpr size_t kMaxCall = std::numeric_limits<int32_t>::max();
constexpr int32_t kChunk = 4096;
}  // namespace

Result<int32_t> StreamWrapper::Read(std::span<uint8_t> buffer) const {
  if (stream == nullptr) return Result<int32_t>(0, ErrNilStream);
  // An empty buffer gives 0 without asking the host, so 0 means end of stream only when the buffer
  // had room.
  if (buffer.empty()) return 0;
  const auto n = static_cast<int32_t>(std::min(buffer.size(), kMaxCall));
  int32_t got = 0;
  tresult r = stream_read(stream, buffer.data(), n, &got);
  if (r != kResultOk) return Result<int32_t>(0, StreamError("read", r));
  // Only negative counts are rejected here; ReadAll and readChunked compare the count with the
  // space they offered.
  if (got < 0) return Result<int32_t>(0, ErrInvalidLength);
  return got;
}

Result<int32_t> StreamWrapper::Write(std::span<const uint8_t> buffer) const {
  if (stream == nullptr) return Result<int32_t>(0, ErrNilStream);
  if (buffer.empty()) return 0;
  const auto n = static_cast<int32_t>(std::min(buffer.size(), kMaxCall));
  int32_t written = 0;
  tresult r = stream_write(stream, buffer.data(), n, &written);
  if (r != kResultOk) return Result<int32_t>(0, StreamError("write", r));
  // The host's count is kept beside the error because WriteAll needs it to continue after the
  // bytes already taken.
  if (written != n) return Result<int32_t>(written, ErrShortWrite);
  return n;
}

Result<int64_t> StreamWrapper::Seek(int64_t position, int32_t mode) const {
  if (stream == nullptr) return Result<int64_t>(0, ErrNilStream);
  int64_t result = 0;
  tresult r = stream_seek(stream, position, mode, &result);
  if (r != kResultOk) return Result<int64_t>(0, StreamError("seek", r));
  return result;
}

Result<int64_t> StreamWrapper::Tell() const {
  if (stream == nullptr) return Result<int64_t>(0, ErrNilStream);
  int64_t pos = 0;
  tresult r = stream_tell(stream, &pos);
  if (r != kResultOk) return Result<int64_t>(0, StreamError("tell", r));
  return pos;
}

Result<std::vector<uint8_t>> StreamWrapper::ReadAll() const {
  if (stream == nullptr) return ErrNilStream;
  auto start = Tell();
  // A stream that cannot tell its position cannot be measured, so it is read in chunks from where
  // it stands.
  if (!start.ok()) return readChunked();
  auto end = Seek(0, kIBSeekEnd);
  if (!end.ok()) return readChunked();
  // Only the part after the current position counts: start 100 and end 350 give 250 bytes.
  const int64_t length = end.value - start.value;
  // The position was at or past the end. It is put back before the empty result is returned, so
  // measuring leaves no trace.
  if (length <= 0) {
    auto back = Seek(start.value, kIBSeekSet);
    if (!back.ok()) return back.err;
    return std::vector<uint8_t>{};
  }
  // The limit is tested before the allocation, so a huge reported length cannot reserve that
  // memory.
  if (length > kMaxStreamReadAll) return ErrInvalidLength;
  auto back = Seek(start.value, kIBSeekSet);
  if (!back.ok()) return readChunked();

  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  size_t total = 0;
  while (total < bytes.size()) {
    auto got = Read(std::span<uint8_t>(bytes).subspan(total));
    if (!got.ok()) return got.err;
    // The stream ended before its measured length. This is no error: the resize below cuts the
    // vector to the bytes that arrived.
    if (got.value == 0) break;
    if (static_cast<size_t>(got.value) > bytes.size() - total) {
      throw std::runtime_error("vst3: host stream read reported more bytes than requested");
    }
    total += static_cast<size_t>(got.value);
  }
  bytes.resize(total);
  return bytes;
}

Result<std::vector<uint8_t>> StreamWrapper::readChunked() const {
  std::vector<uint8_t> gathered;
  uint8_t scratch[kChunk];
  for (;;) {
    auto got = Read(std::span<uint8_t>(scratch, kChunk));
    if (!got.ok()) return got.err;
    if (got.value == 0) break;
    // The sum is tested before the bytes are added, so the result never exceeds the limit; exactly
    // kMaxStreamReadAll bytes still pass.
    if (static_cast<int64_t>(gathered.size()) + got.value > kMaxStreamReadAll) {
      return ErrInvalidLength;
    }
    if (got.value > kChunk) {
      // A host that claims more than it was asked for has written past our
      // buffer; nothing it says can be trusted any more.
      throw std::runtime_error("vst3: host stream read reported more bytes than requested");
    }
    // A stream may return fewer bytes than asked for without being at its
    // end: only a read of 0 bytes ends it.
    gathered.insert(gathered.end(), scratch, scratch + got.value);
  }
  return gathered;
}

Error StreamWrapper::WriteAll(std::span<const uint8_t> bytes) const {
  if (stream == nullptr) return ErrNilStream;
  while (!bytes.empty()) {
    auto w = Write(bytes);
    // A stream may take fewer bytes than offered: the rest goes in the next
    // call, until a write makes no progress.
    const bool progress =
        w.err.Is(ErrShortWrite) && w.value > 0 && static_cast<size_t>(w.value) < bytes.size();
    // If 10 bytes are offered and 4 taken, Write reports ErrShortWrite with 4, and the loop goes
    // on with the other 6. A count of 0 or less ends it with the error, which prevents an endless
    // loop.
    if (!w.ok() && !progress) return w.err;
    bytes = bytes.subspan(static_cast<size_t>(w.value));
  }
  return {};
}

io::IoResult StreamWriter::Write(std::span<const uint8_t> buf) {
  Error err = stream_.WriteAll(buf);
  // WriteAll returns no partial count, so a failure is reported as 0 bytes together with its
  // error.
  if (err) return {0, err};
  return {buf.size(), {}};
}

}  // namespace kestrel::vst3
