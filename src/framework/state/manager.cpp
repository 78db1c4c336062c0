/*
 * Writes a registry's parameter values and an effect's optional custom data to a byte stream and
 * reads them back. The layout is a six-byte magic, a version, a parameter count, an id and value
 * for each parameter and a custom marker, with the custom section behind a non-zero marker;
 * numbers are little-endian. Load collects the values in a pending list and stores them only after
 * its checks and the custom loader have passed, so the order of its steps matters.
 */
#include "framework/state/manager.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "core/format.h"
#include "framework/param/parameter.h"

namespace kestrel::state {

const Error ErrNilRegistry = Error::New("state manager requires a parameter registry");
const Error ErrInvalidFormat = Error::New("invalid state format");
const Error ErrUnsupportedVersion = Error::New("unsupported state version");
const Error ErrNoCustomLoader =
    Error::New("state contains custom data but no custom load function is registered");

namespace {

constexpr std::array<uint8_t, 6> kMagic = {'K', 'E', 'S', 'T', 'R', 'L'};

Error wrap(const std::string& context, const Error& inner) {
  return Error::Context(context, inner);
}

Error writeAll(io::Writer& w, std::span<const uint8_t> bytes) {
  io::IoResult r = w.Write(bytes);
  if (r.err) return r.err;
  // A writer that takes fewer bytes without reporting an error still counts as failed.
  if (r.n < bytes.size()) return io::ErrShortWrite;
  return {};
}

template <typename T>
Error writeLE(io::Writer& w, T v) {
  std::array<uint8_t, sizeof(T)> b;
  // Shifting makes the byte order independent of the machine: 0x01020304 is written as 04 03 02
  // 01.
  for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  return writeAll(w, b);
}

template <typename T>
Result<T> readLE(io::Reader& r) {
  std::array<uint8_t, sizeof(T)> b;
  io::IoResult res = io::ReadFull(r, b);
  if (res.err) return res.err;
  T v = 0;
  // The cast to T comes before the shift, since a byte would otherwise be promoted to int, too
  // narrow for the upper half of a 64-bit value.
  for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(b[i]) << (8 * i);
  return v;
}

// Reads and drops exactly n bytes; a stream that ends first is an error.
Error discardExactly(io::Reader& r, uint64_t n) {
  std::array<uint8_t, 4096> buf;
  while (n > 0) {
    // For n = 10000 the chunks are 4096, 4096 and 1808 bytes.
    size_t chunk = n < buf.size() ? static_cast<size_t>(n) : buf.size();
    io::IoResult res = io::ReadFull(r, std::span(buf).first(chunk));
    // Bytes are still owed here, so even a plain end of stream is reported as an unexpected one.
    if (res.err) return res.err.Is(io::ErrEOF) ? io::ErrUnexpectedEOF : res.err;
    n -= chunk;
  }
  return {};
}

// Reads exactly n bytes, growing the buffer as they arrive (a declared length
// is not trusted with an allocation); a stream that ends first is an error.
Result<std::vector<uint8_t>> readExactly(io::Reader& r, uint64_t n) {
  std::vector<uint8_t> out;
  std::array<uint8_t, 4096> buf;
  while (out.size() < n) {
    const uint64_t left = n - out.size();
    size_t chunk = left < buf.size() ? static_cast<size_t>(left) : buf.size();
    io::IoResult res = io::ReadFull(r, std::span(buf).first(chunk));
    if (res.err) return res.err.Is(io::ErrEOF) ? io::ErrUnexpectedEOF : res.err;
    out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(chunk));
  }
  return out;
}

// Reads everything up to the end of the stream.
Result<std::vector<uint8_t>> readRest(io::Reader& r) {
  std::vector<uint8_t> out;
  std::array<uint8_t, 4096> buf;
  for (;;) {
    io::IoResult res = r.Read(buf);
    // The bytes are kept before the error is looked at, so data arriving together with the end of
    // the stream is not lost.
    out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(res.n));
    if (res.err) {
      if (res.err.Is(io::ErrEOF)) return out;
      return res.err;
    }
  }
}

// Reads and drops everything up to the end of the stream.
Error discardRest(io::Reader& r) {
  std::array<uint8_t, 4096> buf;
  for (;;) {
    io::IoResult res = r.Read(buf);
    if (res.err) return res.err.Is(io::ErrEOF) ? Error() : res.err;
  }
}

}  // namespace

// Two parameters without custom data take 6 + 4 + 4 + 2 * 12 + 4 = 42 bytes. A failure returns at
// once and leaves what was already written in the stream.
Error Manager::Save(io::Writer& writer) const {
  if (!registry) return ErrNilRegistry;
  // The count and the entries both come from this one list, so they agree.
  std::vector<param::Parameter*> params = registry->All();

  if (Error e = writeAll(writer, kMagic)) return wrap("write state header", e);
  if (Error e = writeLE<uint32_t>(writer, kStateVersion)) return wrap("write state version", e);
  // Load reads the count as a signed 32-bit number and refuses negative ones, so 2^31 or more
  // could not be read back.
  if (params.size() >= (size_t{1} << 31)) {
    return Error::Wrap(fmt::Printf("%s: %zu parameters exceed the format limit",
                                   ErrInvalidFormat.Message().c_str(), params.size()),
                       ErrInvalidFormat);
  }
  if (Error e = writeLE<uint32_t>(writer, static_cast<uint32_t>(params.size()))) {
    return wrap("write parameter count", e);
  }
  for (const param::Parameter* p : params) {
    if (Error e = writeLE<uint32_t>(writer, p->ID)) {
      return wrap(fmt::Printf("write parameter %u id", p->ID), e);
    }
    // The bit pattern is stored instead of a text or rounded number, so the value returns exactly.
    if (Error e = writeLE<uint64_t>(writer, p->NormalizedBits())) {
      return wrap(fmt::Printf("write parameter %u value", p->ID), e);
    }
  }

  if (!customSave) {
    if (Error e = writeLE<uint32_t>(writer, 0)) return wrap("write custom state marker", e);
    return {};
  }
  // Collected in memory first, because the length has to precede the data; a failing customSave
  // also leaves no marker in the stream.
  io::BufferWriter payload;
  if (Error e = customSave(payload)) return wrap("save custom state", e);
  if (Error e = writeLE<uint32_t>(writer, 1)) return wrap("write custom state marker", e);
  if (Error e = writeLE<uint64_t>(writer, payload.Bytes().size())) {
    return wrap("write custom state length", e);
  }
  if (Error e = writeAll(writer, payload.Bytes())) return wrap("write custom state", e);
  return {};
}

Error Manager::Load(io::Reader& reader) const {
  if (!registry) return ErrNilRegistry;

  std::array<uint8_t, 6> magic;
  if (io::IoResult r = io::ReadFull(reader, magic); r.err) return wrap("read state header", r.err);
  if (magic != kMagic) {
    return Error::Wrap(ErrInvalidFormat.Message() + ": bad magic header", ErrInvalidFormat);
  }

  Result<uint32_t> version = readLE<uint32_t>(reader);
  if (!version.ok()) return wrap("read state version", version.err);
  // The two versions differ only in the custom section: version 2 puts a length before it, version
  // 1 lets it run to the end of the stream.
  if (version.value != 1 && version.value != 2) {
    return Error::Wrap(
        fmt::Printf("%s: %u (supported: 1..%u)", ErrUnsupportedVersion.Message().c_str(),
                    version.value, kStateVersion),
        ErrUnsupportedVersion);
  }

  Result<uint32_t> countBits = readLE<uint32_t>(reader);
  if (!countBits.ok()) return wrap("read parameter count", countBits.err);
  // A stored 0xFFFFFFFF becomes -1 and is refused below.
  const auto count = static_cast<int32_t>(countBits.value);
  if (count < 0) {
    return Error::Wrap(
        fmt::Printf("%s: negative parameter count %d", ErrInvalidFormat.Message().c_str(), count),
        ErrInvalidFormat);
  }

  // Every entry is read before anything changes.
  std::vector<std::pair<param::Parameter*, double>> pending;
  // The registry's size caps the reservation: a declared count of 2000000000 with 40 registered
  // parameters reserves 40 entries.
  pending.reserve(static_cast<size_t>(std::min(count, registry->Count())));
  for (int32_t i = 0; i < count; ++i) {
    Result<uint32_t> id = readLE<uint32_t>(reader);
    if (!id.ok()) return wrap("read parameter id", id.err);
    Result<uint64_t> value = readLE<uint64_t>(reader);
    if (!value.ok()) return wrap(fmt::Printf("read parameter %u value", id.value), value.err);
    // The value has been read by now, so an unknown id is dropped without shifting the entries
    // after it. A registered parameter that the stream lacks keeps its value.
    if (param::Parameter* p = registry->Get(id.value)) {
      pending.emplace_back(p, std::bit_cast<double>(value.value));
    }
  }

  Result<uint32_t> marker = readLE<uint32_t>(reader);
  if (!marker.ok()) return wrap("read custom state marker", marker.err);
  // Set when custom data had to be skipped; unlike the other errors it does not stop the load, and
  // the parameters are still applied.
  Error customErr;
  if (marker.value != 0) {
    if (version.value == 2) {
      Result<uint64_t> length = readLE<uint64_t>(reader);
      if (!length.ok()) return wrap("read custom state length", length.err);
      // Checked before any of the section is read or skipped.
      if (length.value > kMaxCustomLength) {
        return Error::Wrap(fmt::Printf("%s: custom state length %llu exceeds limit %llu",
                                       ErrInvalidFormat.Message().c_str(),
                                       static_cast<unsigned long long>(length.value),
                                       static_cast<unsigned long long>(kMaxCustomLength)),
                           ErrInvalidFormat);
      }
      if (customLoad) {
        // The whole section is read before the effect sees it, so that a
        // stream ending inside it fails the load before the effect has taken
        // any of it: a refused state changes nothing.
        Result<std::vector<uint8_t>> section = readExactly(reader, length.value);
        if (!section.ok()) return wrap("load custom state", section.err);
        io::SpanReader payload(section.value);
        if (Error e = customLoad(payload)) return wrap("load custom state", e);
      } else {
        if (Error e = discardExactly(reader, length.value)) return wrap("skip custom state", e);
        customErr = ErrNoCustomLoader;
      }
    } else if (customLoad) {
      // Without a length, everything left in the stream belongs to the effect.
      Result<std::vector<uint8_t>> rest = readRest(reader);
      if (!rest.ok()) return wrap("load custom state", rest.err);
      io::SpanReader payload(rest.value);
      if (Error e = customLoad(payload)) return wrap("load custom state", e);
    } else {
      if (Error e = discardRest(reader)) return wrap("skip custom state", e);
      customErr = ErrNoCustomLoader;
    }
  }

  // Runs after customLoad, so a loader still sees the old parameter values, and what it sets
  // itself is overwritten for ids in the stream. SetNormalized turns a stored 1.5 into 1 and
  // ignores NaN; of a repeated id the last usable value wins.
  for (auto& [p, v] : pending) p->SetNormalized(v);
  return customErr;
}

}  // namespace kestrel::state
