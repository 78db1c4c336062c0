/*
 * Moves bytes through readers and writers that return a count beside an error. ReadFull repeats
 * partial reads until its buffer is full. A limiting reader sits in front of another and passes
 * its errors on.
 */
#include "core/io.h"

#include <algorithm>
#include <cstring>

namespace kestrel::io {

const Error ErrEOF = Error::New("EOF");
const Error ErrUnexpectedEOF = Error::New("unexpected EOF");
const Error ErrShortWrite = Error::New("short write");

IoResult ReadFull(Reader& r, std::span<uint8_t> buf) {
  size_t total = 0;
  while (total < buf.size()) {
    IoResult res = r.Read(buf.subspan(total));
    total += res.n;
    if (res.err) {
      // A full buffer counts as success even if the last read also brought an error, which is
      // dropped here.
      if (total == buf.size()) return {total, {}};
      if (res.err.Is(ErrEOF)) return {total, total == 0 ? ErrEOF : ErrUnexpectedEOF};
      return {total, res.err};
    }
    // No bytes and no error is taken as the end; otherwise the loop could spin forever.
    if (res.n == 0) return {total, total == 0 ? ErrEOF : ErrUnexpectedEOF};
  }
  return {total, {}};
}

IoResult SpanReader::Read(std::span<uint8_t> buf) {
  if (buf.empty()) return {0, {}};
  if (pos_ >= data_.size()) return {0, ErrEOF};
  size_t n = std::min(buf.size(), data_.size() - pos_);
  std::memcpy(buf.data(), data_.data() + pos_, n);
  pos_ += n;
  return {n, {}};
}

IoResult LimitedReader::Read(std::span<uint8_t> buf) {
  if (buf.empty()) return {0, {}};
  if (remaining_ == 0) return {0, ErrEOF};
  if (buf.size() > remaining_) buf = buf.first(static_cast<size_t>(remaining_));
  IoResult res = inner_.Read(buf);
  // Charges only what arrived: with 10 remaining, asking for 8 and getting 3 leaves 7.
  remaining_ -= res.n;
  return res;
}

IoResult BufferWriter::Write(std::span<const uint8_t> buf) {
  bytes_.insert(bytes_.end(), buf.begin(), buf.end());
  return {buf.size(), {}};
}

}  // namespace kestrel::io
