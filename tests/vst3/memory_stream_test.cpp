/*
 * Exercises the in-memory stream through its function table and reads its size, capacity, position
 * and reference count straight from the object. The Stream fixture creates one per test and
 * releases it at the end. Reads, writes and seeks share one position, so the order of calls within
 * a test matters.
 */
#include "vst3/memory_stream.h"

#include <gtest/gtest.h>

namespace {

using namespace kestrel::vst3;

// Holds the single reference that creation gives and drops it in the destructor. A test that gains
// another must release it itself, and copying a Stream would release the same object twice.
struct Stream {
  explicit Stream(int32_t seekable = 1) : s(bridgeMemStreamNew(seekable)) {}
  ~Stream() { bridgeMemStreamRelease(s); }
  BridgeMemoryStream* s;
  const IBStreamVtbl& t() const { return *s->lpVtbl; }
};

TEST(MemoryStream, GrowsByDoublingAndZeroFillsGaps) {
  Stream m;
  uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  int32_t n = 0;
  ASSERT_EQ(m.t().write(m.s, ten, 10, &n), kResultOk);
  EXPECT_EQ(n, 10);
  EXPECT_EQ(m.s->capacity, 64);
  EXPECT_EQ(m.s->size, 10);
  EXPECT_EQ(m.s->pos, 10);
  int64_t pos = 0;
  // 10 - 20 would be before the start, so the seek is refused.
  EXPECT_EQ(m.t().seek(m.s, -20, kIBSeekCur, &pos), kInvalidArgument);
  EXPECT_EQ(m.t().seek(m.s, 100, kIBSeekSet, &pos), kResultOk);
  EXPECT_EQ(pos, 100);
  ASSERT_EQ(m.t().write(m.s, ten, 1, nullptr), kResultOk);
  // One byte at position 100 needs 101 bytes, so 64 doubles to 128.
  EXPECT_EQ(m.s->capacity, 128);
  EXPECT_EQ(m.s->size, 101);
  // Bytes 10 to 99 were never written; byte 100 is the one just stored.
  ASSERT_EQ(m.t().seek(m.s, 10, kIBSeekSet, nullptr), kResultOk);
  uint8_t gap[90];
  ASSERT_EQ(m.t().read(m.s, gap, 90, &n), kResultOk);
  EXPECT_EQ(n, 90);
  for (uint8_t b : gap) EXPECT_EQ(b, 0);
}

TEST(MemoryStream, ReadsAtOrBeyondTheEndGiveNothing) {
  Stream m;
  uint8_t b[4] = {1, 2, 3, 4};
  m.t().write(m.s, b, 4, nullptr);
  // Starting from -1 shows that the count really is stored, even when it is 0.
  int32_t n = -1;
  EXPECT_EQ(m.t().read(m.s, b, 4, &n), kResultOk);
  EXPECT_EQ(n, 0);
  m.t().seek(m.s, 50, kIBSeekSet, nullptr);
  EXPECT_EQ(m.t().read(m.s, b, 4, &n), kResultOk);
  EXPECT_EQ(n, 0);
}

TEST(MemoryStream, ArgumentChecks) {
  Stream m;
  uint8_t b[4];
  EXPECT_EQ(m.t().read(m.s, b, -1, nullptr), kInvalidArgument);
  EXPECT_EQ(m.t().read(m.s, nullptr, 1, nullptr), kInvalidArgument);
  EXPECT_EQ(m.t().read(m.s, nullptr, 0, nullptr), kResultOk);
  EXPECT_EQ(m.t().write(m.s, b, -1, nullptr), kInvalidArgument);
  EXPECT_EQ(m.t().write(m.s, nullptr, 2, nullptr), kInvalidArgument);
  EXPECT_EQ(m.t().seek(m.s, -1, kIBSeekSet, nullptr), kInvalidArgument);
  EXPECT_EQ(m.t().seek(m.s, 0, 7, nullptr), kInvalidArgument);
  // The position must be above zero first: from 0, adding INT64_MAX would still fit.
  m.t().seek(m.s, 10, kIBSeekSet, nullptr);
  EXPECT_EQ(m.t().seek(m.s, INT64_MAX, kIBSeekCur, nullptr), kInvalidArgument);  // overflow
  EXPECT_EQ(m.t().tell(m.s, nullptr), kInvalidArgument);
  EXPECT_EQ(bridgeMemStreamRead(nullptr, b, 1, nullptr), kInvalidArgument);
  EXPECT_EQ(bridgeMemStreamAddRef(nullptr), 0u);
  EXPECT_EQ(bridgeMemStreamRelease(nullptr), 0u);
}

TEST(MemoryStream, GrowthLimitIsOutOfMemoryAndKeepsContents) {
  Stream m;
  uint8_t b[2] = {9, 9};
  m.t().write(m.s, b, 2, nullptr);
  // Seeking this far is allowed; only the write, which would end two bytes past the limit, fails.
  m.t().seek(m.s, kMemStreamMaxCapacity, kIBSeekSet, nullptr);
  EXPECT_EQ(m.t().write(m.s, b, 2, nullptr), kOutOfMemory);
  EXPECT_EQ(m.s->size, 2);
  EXPECT_EQ(m.s->capacity, 64);
}

TEST(MemoryStream, NotSeekableRefusesSeekAndTellOnly) {
  Stream m(0);
  uint8_t b[3] = {1, 2, 3};
  int64_t pos;
  EXPECT_EQ(m.t().seek(m.s, 0, kIBSeekSet, &pos), kNotImplemented);
  EXPECT_EQ(m.t().tell(m.s, &pos), kNotImplemented);
  EXPECT_EQ(m.t().write(m.s, b, 3, nullptr), kResultOk);
  EXPECT_EQ(m.s->size, 3);
}

TEST(MemoryStream, QueryAndCounting) {
  Stream m;
  void* obj = nullptr;
  EXPECT_EQ(m.t().queryInterface(m.s, kIBStreamIID.data(), &obj), kResultOk);
  EXPECT_EQ(obj, m.s);
  // A successful query adds a reference to the fixture's own, so it is given back below.
  EXPECT_EQ(m.s->refCount, 2u);
  EXPECT_EQ(m.t().release(m.s), 1u);
  EXPECT_EQ(m.t().queryInterface(m.s, kIComponentIID.data(), &obj), kNoInterface);
  // obj still held the stream from the first query, so a failed query must clear it.
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(m.t().queryInterface(m.s, kIBStreamIID.data(), nullptr), kInvalidArgument);
}

}  // namespace
