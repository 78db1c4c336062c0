// Byte readers and writers used for state payloads and custom sections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/error.h"

namespace kestrel::io {

// End of data with nothing read.
extern const Error ErrEOF;  // "EOF"
// End of data in the middle of a field.
extern const Error ErrUnexpectedEOF;  // "unexpected EOF"
// A writer accepted fewer bytes than it was given without an error.
extern const Error ErrShortWrite;  // "short write"

struct IoResult {
  size_t n = 0;
  Error err;
};

class Reader {
 public:
  virtual ~Reader() = default;
  // Reads up to buf.size() bytes. At the end of data returns {0, ErrEOF}
  // (a read may also return n > 0 with no error and report the end next time).
  virtual IoResult Read(std::span<uint8_t> buf) = 0;
};

class Writer {
 public:
  virtual ~Writer() = default;
  // Writes all of buf or reports why not.
  virtual IoResult Write(std::span<const uint8_t> buf) = 0;
};

// Reads exactly buf.size() bytes: ErrEOF when nothing was read, ErrUnexpectedEOF
// when the data ended part way.
IoResult ReadFull(Reader& r, std::span<uint8_t> buf);

// A reader over a byte span (borrowed).
class SpanReader final : public Reader {
 public:
  explicit SpanReader(std::span<const uint8_t> data) : data_(data) {}
  IoResult Read(std::span<uint8_t> buf) override;
  size_t Remaining() const { return data_.size() - pos_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

// A reader that stops after `limit` bytes of another reader.
class LimitedReader final : public Reader {
 public:
  LimitedReader(Reader& inner, uint64_t limit) : inner_(inner), remaining_(limit) {}
  IoResult Read(std::span<uint8_t> buf) override;
  uint64_t Remaining() const { return remaining_; }

 private:
  Reader& inner_;
  uint64_t remaining_;
};

// A writer that appends to a growing byte vector.
class BufferWriter final : public Writer {
 public:
  IoResult Write(std::span<const uint8_t> buf) override;
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace kestrel::io
