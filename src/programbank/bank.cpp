/*
 * Holds the slot values of all programs in one flat array of atomics, indexed program * controls +
 * control, each value stored as the bits of a double. Select moves values between that array and
 * the live parameters, and Save and Load move them between the array and a blob. Select marks its
 * slot writes with a revision counter, which lets Save detect a mixed copy and repeat it without a
 * lock. Load never edits the current array: it builds a new one and publishes it whole.
 */
#include "programbank/bank.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <thread>

#include "framework/param/parameter.h"

namespace kestrel::programbank {

const Error ErrInvalidState = Error::New("invalid program bank state");

namespace {

constexpr uint8_t kMagic[4] = {'P', 'B', '0', '1'};

// Writes the lowest byte first whatever the machine's byte order, so blobs can move between
// machines; getU64 is the exact inverse.
void putU64(uint8_t* dst, uint64_t v) {
  for (int i = 0; i < 8; i++) dst[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t getU64(const uint8_t* src) {
  uint64_t v = 0;
  for (int i = 0; i < 8; i++) v |= static_cast<uint64_t>(src[i]) << (8 * i);
  return v;
}

}  // namespace

// A negative count becomes 0, which keeps valueCount from turning it into a huge size.
Bank::Bank(std::vector<param::Parameter*> controls, int32_t count)
    : controls_(std::move(controls)), count_(count < 0 ? 0 : count) {}

std::unique_ptr<Bank> Bank::New(std::vector<param::Parameter*> controls, int32_t count,
                                const std::function<double(int32_t, int32_t)>& initial) {
  std::unique_ptr<Bank> bank(new Bank(std::move(controls), count));
  const int32_t perProgram = static_cast<int32_t>(bank->controls_.size());
  auto slots = std::make_unique<slotValues>(bank->valueCount());
  for (int32_t p = 0; p < bank->count_; p++) {
    for (int32_t c = 0; c < perProgram; c++) {
      double v = initial ? initial(p, c) : 0.0;
      // Relaxed order is enough because no other thread can reach the array before publish below.
      slots->values[static_cast<size_t>(p) * perProgram + c].store(std::bit_cast<uint64_t>(v),
                                                                   std::memory_order_relaxed);
    }
  }
  bank->slots_.publish(std::move(slots));
  return bank;
}

void Bank::SetSelector(param::Parameter* selector) {
  selector_.store(selector, std::memory_order_release);
}

void Bank::Select(int32_t index) {
  if (index < 0 || index >= count_) return;
  int32_t previous = active_.exchange(index, std::memory_order_acq_rel);
  if (param::Parameter* sel = selector_.load(std::memory_order_acquire)) {
    // With a selector, the program being left comes from the parameter's plain value, not from
    // active_. The fraction is dropped, so 2.7 means program 2.
    double plain = std::trunc(sel->Denormalize(sel->GetNormalized()));
    // Anything the 32-bit index cannot hold names no program.
    previous = (plain >= -1 && plain <= count_) ? static_cast<int32_t>(plain) : -1;
  }
  // active_ has already been updated here, even when nothing needs to be loaded.
  if (index == previous) return;

  auto slots = slots_.read();
  const size_t perProgram = controls_.size();
  // When the value being left names no program, nothing is stored, but the new slot is still
  // loaded.
  if (previous >= 0 && previous < count_) {
    // Makes the revision odd for the length of the rewrite; the second increment makes it even
    // again. Both are needed, or Save would accept a half-written slot or wait forever.
    slots->revision.fetch_add(1, std::memory_order_seq_cst);
    std::atomic<uint64_t>* dst = &slots->values[static_cast<size_t>(previous) * perProgram];
    for (size_t c = 0; c < perProgram; c++) {
      dst[c].store(controls_[c]->NormalizedBits(), std::memory_order_seq_cst);
    }
    slots->revision.fetch_add(1, std::memory_order_seq_cst);
  }
  const std::atomic<uint64_t>* src = &slots->values[static_cast<size_t>(index) * perProgram];
  for (size_t c = 0; c < perProgram; c++) {
    controls_[c]->SetNormalized(std::bit_cast<double>(src[c].load(std::memory_order_seq_cst)));
  }
}

double Bank::Value(int32_t program, int32_t control) const {
  if (program < 0 || program >= count_ || control < 0 ||
      control >= static_cast<int32_t>(controls_.size())) {
    return 0;
  }
  auto slots = slots_.read();
  return std::bit_cast<double>(
      slots->values[static_cast<size_t>(program) * controls_.size() + control].load());
}

Error Bank::Save(io::Writer& writer) const {
  const size_t n = valueCount();
  std::vector<uint8_t> buf(BlobSize());
  std::memcpy(buf.data(), kMagic, 4);
  {
    auto slots = slots_.read();
    for (;;) {
      uint64_t rev = slots->revision.load(std::memory_order_seq_cst);
      // Odd means Select is in the middle of a slot, so a copy started now could mix old and new
      // values.
      if (rev & 1) {
        std::this_thread::yield();
        continue;
      }
      for (size_t i = 0; i < n; i++) {
        putU64(&buf[4 + 8 * i], slots->values[i].load(std::memory_order_seq_cst));
      }
      // If the revision went from 6 to 8 during the copy, a whole rewrite took place meanwhile and
      // the copy is made again.
      if (slots->revision.load(std::memory_order_seq_cst) == rev) break;
    }
  }
  io::IoResult r = writer.Write(buf);
  if (r.err) return r.err;
  if (r.n < buf.size()) return io::ErrShortWrite;
  return {};
}

Error Bank::Load(io::Reader& reader) {
  const size_t n = valueCount();
  // One byte more than a valid blob, so an overlong payload is recognised.
  std::vector<uint8_t> buf(8 * n + 5);
  size_t got = 0;
  // Collects partial reads until the buffer is full or the input ends. With 2 values a valid blob
  // has 20 bytes and the buffer 21, so 21 bytes read means the payload is too long.
  while (got < buf.size()) {
    io::IoResult r = reader.Read(std::span<uint8_t>(buf).subspan(got));
    got += r.n;
    if (r.err) {
      if (r.err.Is(io::ErrEOF)) break;
      return r.err;
    }
    if (r.n == 0) break;  // a reader that makes no progress has nothing more
  }
  if (got == 0) return {};
  if (got != 8 * n + 4 || std::memcmp(buf.data(), kMagic, 4) != 0) return ErrInvalidState;

  auto next = std::make_unique<slotValues>(n);
  for (size_t i = 0; i < n; i++) {
    uint64_t bits = getU64(&buf[4 + 8 * i]);
    double v = std::bit_cast<double>(bits);
    // Written as a negated range test so that NaN is refused too. Returning here drops the
    // unfinished array and leaves the bank as it was.
    if (!(v >= 0 && v <= 1)) return ErrInvalidState;
    next->values[i].store(bits, std::memory_order_relaxed);
  }
  std::lock_guard<std::mutex> lock(loadMu_);
  slots_.publish(std::move(next));
  return {};
}

}  // namespace kestrel::programbank
