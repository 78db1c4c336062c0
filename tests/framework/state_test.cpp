/*
 * Tests saving and loading of plugin state as a little-endian stream: magic, version, entry count,
 * id/value entries, then a marker and an optional custom section. Hand-built byte strings are
 * loaded through a Manager into a registry of three parameters, and the resulting values and
 * errors are compared. The central rule is that a malformed stream or a failing custom loader
 * leaves the parameters as they were. A missing loader is different: the values are applied and
 * the error is still returned.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "framework/param/parameter.h"
#include "framework/state/manager.h"

namespace kestrel::state {
namespace {

using param::Builder;
using param::Registry;

// Little-endian stream builder for hand-made states.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& raw(std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  template <typename T>
  Bytes& le(T v) {
    // Emits the lowest byte first, so u32(2) becomes 2, 0, 0, 0. Widening to 64 bits keeps the
    // shift valid for each width used here.
    for (size_t i = 0; i < sizeof(T); ++i)
      b.push_back(static_cast<uint8_t>(uint64_t(v) >> (8 * i)));
    return *this;
  }
  Bytes& u32(uint32_t v) { return le(v); }
  Bytes& u64(uint64_t v) { return le(v); }
  Bytes& f64(double v) { return le(std::bit_cast<uint64_t>(v)); }
  Bytes& entry(uint32_t id, double v) { return u32(id).f64(v); }
  // Takes a signed count so that tests can write -1, stored as four 0xff bytes. The header is 6 +
  // 4 + 4 = 14 bytes, the base of the offsets used further down.
  Bytes& header(uint32_t version, int32_t count) {
    return raw("KESTRL").u32(version).u32(static_cast<uint32_t>(count));
  }
};

struct StateStream : ::testing::Test {
  Registry reg;
  std::vector<uint8_t> loaded;  // what the custom loader received
  StateStream() {
    for (uint32_t id : {0u, 1u, 2u}) {
      Builder b(id, "P" + std::to_string(id));
      // The plain range differs from 0..1 on purpose: entries carry normalized values, so 2.5 in a
      // stream is clamped to 1 although it lies within -6..6.
      b.param().Min = -6;
      b.param().Max = 6;
      EXPECT_TRUE(reg.Add(b.TryBuild().first).ok());
    }
    reg.Get(0)->SetNormalized(0.25);
    reg.Get(1)->SetNormalized(0.5);
    reg.Get(2)->SetNormalized(0.75);
  }
  std::vector<double> values() const {
    std::vector<double> v;
    for (auto* p : reg.All()) v.push_back(p->GetNormalized());
    return v;
  }
  // Without a loader, a stream that has a custom section makes Load return ErrNoCustomLoader. With
  // one, the manager captures this fixture and must not outlive it.
  Manager manager(bool withLoader) {
    Manager m{&reg, nullptr, nullptr};
    if (withLoader) {
      m.customLoad = [this](io::Reader& r) -> Error {
        uint8_t buf[1000];
        for (;;) {
          auto res = r.Read(buf);
          // Bytes are kept before the error is looked at, since one read may return both. The
          // vector is not cleared between loads, so a second load in the same test appends.
          loaded.insert(loaded.end(), buf, buf + res.n);
          if (res.err) return res.err.Is(io::ErrEOF) ? Error() : res.err;
        }
      };
    }
    return m;
  }
  Error load(const Manager& m, const std::vector<uint8_t>& bytes) {
    io::SpanReader r(bytes);
    return m.Load(r);
  }
};

// Must match the values set in the fixture's constructor; tests compare against it to show that
// nothing changed.
const std::vector<double> kInitial{0.25, 0.5, 0.75};

TEST_F(StateStream, SaveWritesTheLayoutAndLoadRestoresEveryBit) {
  // Values that expose any rounding: 1/3 and 0.1 have no exact binary form, and 5e-324 is the
  // smallest positive double.
  const double odd[] = {1.0 / 3.0, 5e-324, 0.1};
  for (int i = 0; i < 3; ++i) reg.GetByIndex(i)->SetNormalized(odd[i]);

  Manager m = manager(true);
  const std::vector<uint8_t> payload{'P', 'B', '0', '1', 0, 0xff};
  m.customSave = [&](io::Writer& w) -> Error {
    w.Write(payload);
    return {};
  };
  io::BufferWriter w;
  ASSERT_TRUE(m.Save(w).ok());
  Bytes want;
  // Version 2 with three entries, marker 1, then the payload length 6 as 64 bits before the
  // payload itself.
  want.header(2, 3).entry(0, odd[0]).entry(1, odd[1]).entry(2, odd[2]).u32(1).u64(6);
  want.b.insert(want.b.end(), payload.begin(), payload.end());
  EXPECT_EQ(w.Bytes(), want.b);

  // Moves the parameters away from the saved values, so the check below cannot pass unless Load
  // really writes them.
  for (auto* p : reg.All()) p->SetNormalized(0.9);
  ASSERT_TRUE(load(m, w.Bytes()).ok());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::bit_cast<uint64_t>(reg.GetByIndex(i)->GetNormalized()),
              std::bit_cast<uint64_t>(odd[i]));
  }
  EXPECT_EQ(loaded, payload);

  // Without a custom saver the section is just marker 0.
  io::BufferWriter plain;
  ASSERT_TRUE(manager(false).Save(plain).ok());
  // 14 header bytes, three entries of 12, and a 4-byte marker; no length field follows marker 0.
  EXPECT_EQ(plain.Bytes().size(), 14u + 36u + 4u);
  EXPECT_EQ(std::vector<uint8_t>(plain.Bytes().end() - 4, plain.Bytes().end()),
            (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(StateStream, MalformedStreamsFailWithFieldMessagesAndChangeNothing) {
  // Field ends for the prefixes below: header 14, entries 26 and 38, marker 42, length 50, payload
  // 54. A cut between fields reads as EOF, as at 38, and a cut inside one as unexpected EOF, as at
  // 45.
  auto full = Bytes().header(2, 2).entry(0, 1).entry(1, 1).u32(1).u64(4).u32(7).b;
  auto prefix = [&](size_t n) { return std::vector<uint8_t>(full.begin(), full.begin() + n); };
  struct Case {
    std::vector<uint8_t> stream;
    std::string message;
    Error is;
  } cases[] = {
      {{}, "read state header: EOF", io::ErrEOF},
      {prefix(5), "read state header: unexpected EOF", io::ErrUnexpectedEOF},
      {Bytes().raw("KESTRX").u32(2).u32(0).u32(0).b, "invalid state format: bad magic header",
       ErrInvalidFormat},
      {prefix(8), "read state version: unexpected EOF", io::ErrUnexpectedEOF},
      {Bytes().header(3, 0).u32(0).b, "unsupported state version: 3 (supported: 1..2)",
       ErrUnsupportedVersion},
      {Bytes().header(0, 0).u32(0).b, "unsupported state version: 0 (supported: 1..2)",
       ErrUnsupportedVersion},
      {prefix(10), "read parameter count: EOF", io::ErrEOF},
      {Bytes().header(2, -1).u32(0).b, "invalid state format: negative parameter count -1",
       ErrInvalidFormat},
      {prefix(16), "read parameter id: unexpected EOF", io::ErrUnexpectedEOF},
      {prefix(30), "read parameter 1 value: EOF", io::ErrEOF},
      {prefix(38), "read custom state marker: EOF", io::ErrEOF},
      {prefix(45), "read custom state length: unexpected EOF", io::ErrUnexpectedEOF},
      {prefix(52), "skip custom state: unexpected EOF", io::ErrUnexpectedEOF},
      {Bytes().header(2, 1).entry(0, 1).u32(1).u64(kMaxCustomLength + 1).b,
       "invalid state format: custom state length 67108865 exceeds limit 67108864",
       ErrInvalidFormat},
  };
  for (const auto& c : cases) {
    Error err = load(manager(false), c.stream);
    EXPECT_EQ(err.Message(), c.message);
    EXPECT_TRUE(err.Is(c.is)) << c.message;
    // Entries must be held back until the whole stream has been checked: the 38-byte prefix
    // contains both entries intact, yet neither may be applied.
    EXPECT_EQ(values(), kInitial) << c.message;
  }
  // The full stream without a loader applies the values but reports the section.
  Error err = load(manager(false), full);
  EXPECT_EQ(err, ErrNoCustomLoader);
  EXPECT_EQ(values(), (std::vector<double>{1, 1, 0.75}));
}

TEST_F(StateStream, RejectingOrShortCustomLoadLeavesParametersUntouched) {
  auto stream = Bytes().header(2, 1).entry(0, 1).u32(1).u64(3).u32(0).b;  // 4 bytes after
  Error bank = Error::New("program bank: bad blob");
  // The loader has to run before the entries are applied, or parameter 0 would already be 1 when
  // the section is rejected.
  Manager m{&reg, nullptr, [&](io::Reader&) { return bank; }};
  Error err = load(m, stream);
  EXPECT_EQ(err.Message(), "load custom state: program bank: bad blob");
  EXPECT_TRUE(err.Is(bank));
  EXPECT_EQ(values(), kInitial);

  // A section that declares more bytes than the stream holds is truncated
  // data: the load fails before the effect's loader sees any of it, so the
  // effect's own data is not touched either.
  auto shortSection = Bytes().header(2, 1).entry(0, 1).u32(1).u64(10).u32(0).b;
  bool called = false;
  // This loader would succeed on the 4 bytes present, as it wants only 2, so the declared length
  // of 10 has to be checked before it is called.
  Manager partial{&reg, nullptr, [&](io::Reader& r) {
                    called = true;
                    uint8_t b[2];
                    return io::ReadFull(r, b).err;
                  }};
  err = load(partial, shortSection);
  EXPECT_EQ(err.Message(), "load custom state: unexpected EOF");
  EXPECT_TRUE(err.Is(io::ErrUnexpectedEOF));
  EXPECT_FALSE(called);
  EXPECT_EQ(values(), kInitial);
}

TEST_F(StateStream, CustomSectionIsBoundedAndTrailingBytesIgnored) {
  // The loader sees exactly the declared bytes, even when it reads less or
  // tries to read more; what follows the section is ignored.
  auto stream = Bytes().header(2, 1).entry(2, 0).u32(1).u64(3).raw("abc").raw("trailing").b;
  ASSERT_TRUE(load(manager(true), stream).ok());
  EXPECT_EQ(loaded, (std::vector<uint8_t>{'a', 'b', 'c'}));
  EXPECT_EQ(values(), (std::vector<double>{0.25, 0.5, 0}));

  // Reads one of the three declared bytes; leaving the rest unread is not an error.
  Manager firstByte{&reg, nullptr, [](io::Reader& r) {
                      uint8_t b[1];
                      return io::ReadFull(r, b).err;
                    }};
  EXPECT_TRUE(load(firstByte, stream).ok());

  // Marker 0 and anything after it.
  EXPECT_TRUE(load(manager(true), Bytes().header(2, 0).u32(0).raw("junk").b).ok());
}

TEST_F(StateStream, CustomLengthExactlyAtTheLimitIsAccepted) {
  // The limit is inclusive: exactly kMaxCustomLength bytes load, while the malformed cases above
  // show one more being refused.
  auto stream = Bytes().header(2, 1).entry(1, 1).u32(1).u64(kMaxCustomLength).b;
  stream.resize(stream.size() + kMaxCustomLength, 0x5a);
  ASSERT_TRUE(load(manager(true), stream).ok());
  EXPECT_EQ(loaded.size(), kMaxCustomLength);
  EXPECT_EQ(values(), (std::vector<double>{0.25, 1, 0.75}));

  // Puts parameter 1 back to 0.5, so the final check shows that the load without a loader applied
  // the entry again.
  reg.Get(1)->SetNormalized(0.5);
  EXPECT_EQ(load(manager(false), stream), ErrNoCustomLoader);
  EXPECT_EQ(values(), (std::vector<double>{0.25, 1, 0.75}));
}

TEST_F(StateStream, VersionOneSections) {
  // Marker 0.
  ASSERT_TRUE(load(manager(true), Bytes().header(1, 1).entry(0, 1).u32(0).b).ok());
  EXPECT_TRUE(loaded.empty());
  EXPECT_EQ(values()[0], 1);
  // Marker 1: the rest of the stream is the section.
  ASSERT_TRUE(load(manager(true), Bytes().header(1, 1).entry(0, 0).u32(1).raw("rest").b).ok());
  // Version 1 has no length field, so the loader receives all that follows the marker.
  EXPECT_EQ(loaded, (std::vector<uint8_t>{'r', 'e', 's', 't'}));
  EXPECT_EQ(values()[0], 0);
  // No loader: skipped, reported, values applied.
  EXPECT_EQ(load(manager(false), Bytes().header(1, 1).entry(0, 1).u32(5).raw("rest").b),
            ErrNoCustomLoader);
  // The marker was 5, not 1, and still counted as a section: the missing loader was reported and
  // the entry applied.
  EXPECT_EQ(values()[0], 1);
}

TEST_F(StateStream, EntriesSkipUnknownIdsAndApplyInStreamOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The count of 6 includes the unregistered ids, which must still be read past to reach later
  // entries. Parameter 0 gets 0.1 and then 0.6, so the last entry wins.
  auto stream = Bytes()
                    .header(2, 6)
                    .entry(42, 0.1)  // not registered
                    .entry(0, 0.1)   // overwritten below
                    .entry(1, 2.5)   // clamped
                    .entry(2, nan)   // ignored
                    .entry(0, 0.6)
                    .entry(7, 0.2)
                    .u32(0)
                    .b;
  ASSERT_TRUE(load(manager(false), stream).ok());
  EXPECT_EQ(values(), (std::vector<double>{0.6, 1, 0.75}));
}

// A writer that accepts a budget of bytes, then fails or stops short.
struct LimitedWriter : io::Writer {
  size_t budget;
  // When set, a short write returns no error, so Save can notice it only from the byte count.
  bool silent;
  Error fail = Error::New("disk full");
  io::IoResult Write(std::span<const uint8_t> buf) override {
    size_t n = std::min(budget, buf.size());
    budget -= n;
    if (n < buf.size()) return {n, silent ? Error() : fail};
    return {n, {}};
  }
};

TEST_F(StateStream, SaveReportsWhereWritingFailed) {
  Manager m = manager(false);
  struct Case {
    size_t budget;
    bool silent;
    std::string message;
  } cases[] = {
      {0, false, "write state header: disk full"},
      {6, false, "write state version: disk full"},
      {10, false, "write parameter count: disk full"},
      {14 + 12, true, "write parameter 1 id: short write"},
      {14 + 12 + 4, false, "write parameter 1 value: disk full"},
      {50, false, "write custom state marker: disk full"},
  };
  // Each budget ends where the named field begins: 6 after the magic, 14 + 12 = 26 after the first
  // entry, 50 after all three.
  for (const auto& c : cases) {
    LimitedWriter w;
    w.budget = c.budget;
    w.silent = c.silent;
    EXPECT_EQ(m.Save(w).Message(), c.message);
  }

  // The saver writes ten bytes and then fails. None of them may reach the output, so Save has to
  // buffer the section until the saver has returned.
  m.customSave = [](io::Writer& w) -> Error {
    w.Write(std::vector<uint8_t>(10, 1));
    return Error::New("bank busy");
  };
  io::BufferWriter out;
  EXPECT_EQ(m.Save(out).Message(), "save custom state: bank busy");
  EXPECT_EQ(out.Bytes().size(), 50u);  // nothing after the entries

  m.customSave = [](io::Writer& w) -> Error { return w.Write(std::vector<uint8_t>(10, 1)).err; };
  LimitedWriter w;
  // 50 bytes up to the end of the entries, 4 for the marker and 8 for the length, so the payload
  // is the first write to fail. The message says "write", not "save", because the saver itself
  // succeeded.
  w.budget = 62;
  w.silent = false;
  EXPECT_EQ(m.Save(w).Message(), "write custom state: disk full");
}

TEST(StateManager, RequiresARegistry) {
  Manager m;
  io::BufferWriter w;
  // The stream is empty, so getting ErrNilRegistry instead of an EOF error shows that the registry
  // is checked before anything is read.
  io::SpanReader r({});
  EXPECT_EQ(m.Save(w), ErrNilRegistry);
  EXPECT_EQ(m.Load(r), ErrNilRegistry);
}

}  // namespace
}  // namespace kestrel::state
