/*
 * Runs StreamWrapper against HostStream, a scripted stream whose results, per-call limits and
 * claimed size each test sets before calling. Calls return an error, those that yield data or a
 * count pairing it with a value, and errors are matched by kind or by text. Much of the file is
 * about ReadAll, which measures the remaining length with tell and seek, and reads in chunks when
 * it can't.
 */
#include "vst3/stream.h"

#include <gtest/gtest.h>

#include "stream.h"
#include "vst3/errors.h"

namespace {

using kestrel::testhost::HostStream;
using namespace kestrel::vst3;

// Multiplying by 7 modulo 256 repeats only every 256 bytes, so data shifted by a few places
// doesn't compare equal.
std::vector<uint8_t> bytes(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7);
  return v;
}

TEST(StreamWrapper, ErrorKindTexts) {
  const char* texts[] = {"not implemented", "invalid argument", "nil stream", "short read",
                         "invalid length",  "stream failure",   "short write"};
  // Kinds run from -1 down to -7 and the texts from index 0, so kind -3 is texts[2], "nil stream".
  // The round trip through KindOf must give the same number back.
  for (int k = -1; k >= -7; --k) {
    kestrel::Error e = ErrorKind(k);
    EXPECT_EQ(e.Message(), texts[-k - 1]);
    EXPECT_EQ(KindOf(e), k);
  }
  // 0 and -8 lie just outside the range on either side.
  EXPECT_EQ(ErrorKind(0).Message(), "unknown error");
  EXPECT_EQ(ErrorKind(-8).Message(), "unknown error");
}

TEST(StreamWrapper, StreamErrorTextAndKind) {
  HostStream s({1, 2, 3});
  s.readResult = kResultFalse;
  uint8_t buf[3];
  auto r = StreamWrapper(s.stream()).Read(buf);
  // The text names the operation and the host's result, while Is matches the kind whatever the
  // result was.
  EXPECT_EQ(r.err.Message(), "vst3: stream read failed with tresult 0x00000001");
  EXPECT_TRUE(r.err.Is(ErrStreamFailure));
  // kNoInterface is -1, which prints as an unsigned 32-bit value.
  s.readResult = kNoInterface;
  EXPECT_EQ(StreamWrapper(s.stream()).Read(buf).err.Message(),
            "vst3: stream read failed with tresult 0xFFFFFFFF");
  s.tellResult = kNotImplemented;
  EXPECT_EQ(StreamWrapper(s.stream()).Tell().err.Message(),
            "vst3: stream tell failed with tresult 0x00000003");
}

// Construction accepts null; each operation then reports it as an error of its own kind instead of
// calling through the pointer.
TEST(StreamWrapper, NullStreamIsNilStream) {
  StreamWrapper w(nullptr);
  uint8_t b[1];
  EXPECT_TRUE(w.Read(b).err.Is(ErrNilStream));
  EXPECT_TRUE(w.Write(b).err.Is(ErrNilStream));
  EXPECT_TRUE(w.Seek(0, kIBSeekSet).err.Is(ErrNilStream));
  EXPECT_TRUE(w.Tell().err.Is(ErrNilStream));
  EXPECT_TRUE(w.ReadAll().err.Is(ErrNilStream));
}

TEST(StreamWrapper, WriteEmptyMakesNoCallAndShortWriteIsReported) {
  HostStream s;
  EXPECT_TRUE(StreamWrapper(s.stream()).Write({}).ok());
  EXPECT_EQ(s.writes, 0);
  s.maxWrite = 2;
  auto data = bytes(5);
  auto w = StreamWrapper(s.stream()).Write(data);
  // The count comes back along with the error, so a caller knows that 2 of the 5 bytes were taken
  // and can go on from there.
  EXPECT_EQ(w.value, 2);
  EXPECT_EQ(w.err.Message(), "short write");
  // maxWrite is still 2, so this also shows that a failing result takes precedence over the short
  // count.
  s.writeResult = kResultFalse;
  EXPECT_TRUE(StreamWrapper(s.stream()).Write(data).err.Is(ErrStreamFailure));
}

TEST(StreamWrapper, ReadAllMeasuredFromTheCurrentPosition) {
  HostStream s(bytes(10000));
  // Measuring moves to the end, so ReadAll has to return to 100 before reading, and 10000 - 100
  // leaves 9900 bytes.
  s.pos = 100;
  auto r = StreamWrapper(s.stream()).ReadAll();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value, std::vector<uint8_t>(s.data.begin() + 100, s.data.end()));
  EXPECT_EQ(s.readSizes.front(), 9900);  // one buffer of the measured length
}

TEST(StreamWrapper, ReadAllCollectsShortReadsAndStopsAtAnEarlyEnd) {
  HostStream s(bytes(1000));
  // The measured 1000 bytes arrive at most 300 at a time, so one read isn't enough.
  s.maxRead = 300;
  auto r = StreamWrapper(s.stream()).ReadAll();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value, s.data);

  HostStream early(bytes(10));
  early.pretendSize = 50;  // claims 50 bytes, holds 10
  auto e = StreamWrapper(early.stream()).ReadAll();
  ASSERT_TRUE(e.ok());
  // The result is cut to the bytes that arrived, neither padded to 50 nor treated as an error.
  EXPECT_EQ(e.value.size(), 10u);
}

TEST(StreamWrapper, ReadAllEmptyLeavesThePosition) {
  HostStream s(bytes(8));
  // At the end the measured length is 0, so no read is made.
  s.pos = 8;
  auto r = StreamWrapper(s.stream()).ReadAll();
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.value.empty());
  EXPECT_EQ(s.pos, 8);
  EXPECT_EQ(s.reads, 0);
}

TEST(StreamWrapper, ReadAllFallsBackToChunksWhenTellOrSeekFails) {
  // Only one of the two calls fails in each pass, as either alone must lead to chunked reading.
  for (bool failTell : {true, false}) {
    HostStream s(bytes(10000));
    if (failTell) {
      s.tellResult = kNotImplemented;
    } else {
      s.seekResult = kNotImplemented;
    }
    auto r = StreamWrapper(s.stream()).ReadAll();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value, s.data);  // only the read of 0 bytes ends the stream
    // 10000 bytes come as 4096, 4096 and 1808, and a fourth read finds the end. Each request is
    // for a full chunk, whatever the previous one returned.
    EXPECT_EQ(s.readSizes, (std::vector<int32_t>{4096, 4096, 4096, 4096}));
  }
  HostStream shortFirst(bytes(100));
  shortFirst.tellResult = kResultFalse;
  auto r = StreamWrapper(shortFirst.stream()).ReadAll();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value, shortFirst.data);
  // The first read gives 100 of the 4096 bytes asked for, which doesn't count as the end; the
  // second gives none.
  EXPECT_EQ(shortFirst.reads, 2);
}

// A stream may legally answer with fewer bytes than asked for: a stream that
// cannot tell or seek and gives 100 bytes per read is read to its end, and a
// stream that takes 100 bytes per write gets everything. A write that takes
// nothing at all ends the writing with "short write".
TEST(StreamWrapper, ShortReadsAndWritesGoOnToTheEnd) {
  // The steps cover the smallest progress, a middling one and one byte less than a chunk.
  for (int32_t step : {1, 100, 4095}) {
    HostStream in(bytes(10000));
    in.tellResult = kNotImplemented;
    in.maxRead = step;
    auto r = StreamWrapper(in.stream()).ReadAll();
    ASSERT_TRUE(r.ok()) << step;
    EXPECT_EQ(r.value, in.data) << step;

    HostStream out;
    out.maxWrite = step;
    auto data = bytes(10000);
    // An Error converts to true when it is set, so false here means that everything was written.
    EXPECT_FALSE(StreamWrapper(out.stream()).WriteAll(data)) << step;
    EXPECT_EQ(out.data, data) << step;
  }
  HostStream full;
  full.capacity = 150;
  full.maxWrite = 100;
  auto data = bytes(1000);
  EXPECT_EQ(StreamWrapper(full.stream()).WriteAll(data).Message(), "short write");
  EXPECT_EQ(full.writes, 3);  // 100, 50, then nothing
  EXPECT_EQ(full.data, std::vector<uint8_t>(data.begin(), data.begin() + 150));
}

TEST(StreamWrapper, ReadAllLengthLimit) {
  HostStream exact;
  // The limit itself is allowed. A stream failure instead of "invalid length" proves that the
  // length check let it through, without needing that much data.
  exact.pretendSize = kMaxStreamReadAll;
  exact.readResult = kResultFalse;  // the limit passed: reading is attempted
  EXPECT_TRUE(StreamWrapper(exact.stream()).ReadAll().err.Is(ErrStreamFailure));

  HostStream over;
  over.pretendSize = kMaxStreamReadAll + 1;
  auto r = StreamWrapper(over.stream()).ReadAll();
  EXPECT_EQ(r.err.Message(), "invalid length");
  // The length is checked before any reading.
  EXPECT_EQ(over.reads, 0);
  EXPECT_EQ(over.pos, kMaxStreamReadAll + 1);  // left at its end
}

TEST(StreamWrapper, ReadErrorsDropWhatWasRead) {
  HostStream s(bytes(10000));
  // Capping each read makes the measured path take several, so the failure can come after data has
  // been collected. The second stream does the same for the chunked path.
  s.maxRead = 1000;
  s.failReadAt = 3;
  EXPECT_TRUE(StreamWrapper(s.stream()).ReadAll().err.Is(ErrStreamFailure));
  HostStream chunked(bytes(10000));
  chunked.tellResult = kResultFalse;
  chunked.failReadAt = 2;
  EXPECT_TRUE(StreamWrapper(chunked.stream()).ReadAll().err.Is(ErrStreamFailure));
}

TEST(StreamWrapper, NegativeCountIsInvalidLengthAndOverlongCountFails) {
  HostStream s(bytes(10));
  // Ten bytes read with 20 taken off the report gives a count of -10.
  s.reportExtraRead = -20;
  uint8_t b[10];
  EXPECT_EQ(StreamWrapper(s.stream()).Read(b).err.Message(), "invalid length");
  HostStream liar(bytes(10));
  liar.tellResult = kResultFalse;
  liar.reportExtraRead = 5000;
  // A count larger than the chunk asked for throws instead of coming back as an error, so callers
  // of ReadAll can't rely on err alone.
  EXPECT_ANY_THROW(StreamWrapper(liar.stream()).ReadAll());
}

}  // namespace
