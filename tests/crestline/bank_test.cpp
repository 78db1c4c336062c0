// The program bank over the clipper's nine parameters, built from the tables
// the way the processor builds them.
#include "programbank/bank.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "core/io.h"
#include "crestline/tables.h"
#include "framework/param/parameter.h"

namespace kestrel::programbank {
namespace {

using crestline::controls;
using crestline::programs;

struct BankFixture : ::testing::Test {
  std::vector<std::shared_ptr<param::Parameter>> owned;
  std::vector<param::Parameter*> params;
  std::shared_ptr<param::Parameter> program;
  std::unique_ptr<Bank> bank;

  void SetUp() override {
    for (uint32_t id = 0; id < crestline::kParameterCount; id++) {
      const auto& row = controls[id];
      param::Builder b(id, std::string(row.name));
      if (id == crestline::kHardClip) {
        b = param::Builder::Choice(id, std::string(row.name),
                                   {{0, "Off", {"0"}}, {1, "On", {"1"}}});
      } else {
        b.param().Min = row.min;
        b.param().Max = row.max;
        b.param().Unit = std::string(row.unit);
        b.Steps(static_cast<int32_t>(row.steps));
      }
      b.Default(programs[0].values[id]);
      owned.push_back(b.TryBuild().first);
      params.push_back(owned.back().get());
    }
    std::vector<param::ChoiceOption> names;
    for (int i = 0; i < crestline::kProgramCount; i++) {
      names.push_back({double(i), std::string(programs[i].name), {}});
    }
    program = param::Builder::Choice(9, "Program", names).TryBuild().first;
    bank = Bank::New(params, crestline::kProgramCount, [this](int32_t p, int32_t c) {
      return params[c]->Normalize(programs[p].values[c]);
    });
  }

  double plain(int id) const { return params[id]->Denormalize(params[id]->GetNormalized()); }

  std::vector<uint8_t> save() const {
    io::BufferWriter w;
    EXPECT_TRUE(bank->Save(w).ok());
    return w.Bytes();
  }

  std::vector<uint64_t> paramBits() const {
    std::vector<uint64_t> bits;
    for (auto* p : params) bits.push_back(p->NormalizedBits());
    return bits;
  }

  void expectProgram(int p) const {
    for (int c = 0; c < crestline::kParameterCount; c++) {
      EXPECT_NEAR(plain(c), programs[p].values[c], 1e-9) << "program " << p << " control " << c;
    }
  }
};

TEST_F(BankFixture, SelectStoresLeavingProgramAndLoadsNewOne) {
  params[crestline::kInputGain]->SetPlain(1.5);
  const double edited = params[crestline::kInputGain]->GetNormalized();
  bank->Select(3);
  EXPECT_EQ(bank->Active(), 3);
  expectProgram(3);
  EXPECT_EQ(plain(crestline::kStage1Factor), 4);
  EXPECT_EQ(plain(crestline::kStage1Order), 8);
  // Slot 0 took the live values, the edit included.
  EXPECT_EQ(bank->Value(0, crestline::kInputGain), edited);
  EXPECT_EQ(bank->Value(0, crestline::kStage1Order), params[2]->Normalize(6));

  bank->Select(0);
  EXPECT_EQ(plain(crestline::kInputGain), 1.5);
}

TEST_F(BankFixture, IgnoredSelectionsChangeNothing) {
  for (int32_t index : {9, -1, 0, std::numeric_limits<int32_t>::min()}) {
    params[crestline::kOutputGain]->SetPlain(3);
    auto before = paramBits();
    auto blob = save();
    bank->Select(index);
    EXPECT_EQ(paramBits(), before) << index;
    EXPECT_EQ(save(), blob) << index;
    EXPECT_EQ(bank->Active(), 0) << index;
  }
}

TEST_F(BankFixture, SelectorNamesTheProgramBeingLeft) {
  bank->Select(3);
  bank->SetSelector(program.get());
  program->SetPlain(3);

  // The framework's order: apply with the old index in the parameter, then move it.
  params[crestline::kInputGain]->SetPlain(2);
  bank->Select(5);
  program->SetPlain(5);
  expectProgram(5);
  bank->Select(3);
  program->SetPlain(3);
  EXPECT_DOUBLE_EQ(plain(crestline::kInputGain), 2);

  // Select alone does not move the parameter: 3 is still selected for the bank.
  bank->Select(5);
  auto atFive = paramBits();
  bank->Select(3);
  EXPECT_EQ(paramBits(), atFive);
}

TEST_F(BankFixture, SaveWritesMagicAndFactoryValues) {
  auto blob = save();
  ASSERT_EQ(blob.size(), 652u);
  EXPECT_EQ(std::memcmp(blob.data(), "PB01", 4), 0);
  for (int p = 0; p < 9; p++) {
    for (int c = 0; c < 9; c++) {
      uint64_t bits = 0;
      for (int i = 0; i < 8; i++) bits |= uint64_t(blob[4 + 8 * (p * 9 + c) + i]) << (8 * i);
      EXPECT_EQ(std::bit_cast<double>(bits), params[c]->Normalize(programs[p].values[c]))
          << p << "," << c;
    }
  }
}

std::vector<uint8_t> withValue(std::vector<uint8_t> blob, size_t index, double v) {
  uint64_t bits = std::bit_cast<uint64_t>(v);
  for (int i = 0; i < 8; i++) blob[4 + 8 * index + i] = uint8_t(bits >> (8 * i));
  return blob;
}

TEST_F(BankFixture, LoadRefusesMalformedBlobsWhole) {
  const auto good = save();
  auto longer = good;
  longer.push_back(0);
  std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
  auto prefix = good;
  prefix[3] = '2';
  struct Case {
    const char* name;
    std::vector<uint8_t> blob;
  } cases[] = {
      {"653 bytes", longer},
      {"651 bytes", shorter},
      {"prefix PB02", prefix},
      {"magic only", std::vector<uint8_t>(good.begin(), good.begin() + 4)},
      {"value 1.5 last", withValue(good, 80, 1.5)},
      {"value -0.25 first", withValue(good, 0, -0.25)},
      {"NaN", withValue(good, 40, std::nan(""))},
      {"+Inf", withValue(good, 41, INFINITY)},
  };
  params[0]->SetPlain(4);
  const auto live = paramBits();
  for (auto& c : cases) {
    // A good change early in the blob must not survive a bad value later on.
    auto blob = c.blob.size() == good.size() ? withValue(c.blob, 1, 0.75) : c.blob;
    io::SpanReader r(blob);
    Error err = bank->Load(r);
    EXPECT_TRUE(err.Is(ErrInvalidState)) << c.name;
    EXPECT_EQ(err.Message(), "invalid program bank state") << c.name;
    EXPECT_EQ(save(), good) << c.name;
    EXPECT_EQ(paramBits(), live) << c.name;
  }

  io::SpanReader empty({});
  EXPECT_TRUE(bank->Load(empty).ok());
  EXPECT_EQ(save(), good);
}

TEST_F(BankFixture, LoadReplacesSlotsButNotParametersOrSelection) {
  bank->Select(2);
  const auto live = paramBits();
  auto blob = withValue(withValue(save(), 0, 1.0), 80, 0.0);
  io::SpanReader r(blob);
  ASSERT_TRUE(bank->Load(r).ok());
  EXPECT_EQ(save(), blob);
  EXPECT_EQ(paramBits(), live);
  EXPECT_EQ(bank->Active(), 2);
  // The loaded slot is what a later selection brings back.
  bank->Select(0);
  EXPECT_EQ(params[0]->GetNormalized(), 1.0);
}

struct failingWriter : io::Writer {
  Error err;
  size_t accept = 0;
  io::IoResult Write(std::span<const uint8_t> buf) override {
    return {std::min(accept, buf.size()), err};
  }
};

struct failingReader : io::Reader {
  Error err;
  io::IoResult Read(std::span<uint8_t>) override { return {0, err}; }
};

TEST_F(BankFixture, StreamFailuresPassThrough) {
  const Error boom = Error::New("boom");
  failingWriter w;
  w.err = boom;
  EXPECT_EQ(bank->Save(w), boom);
  failingWriter shortW;
  shortW.accept = 100;
  EXPECT_TRUE(bank->Save(shortW).Is(io::ErrShortWrite));

  failingReader r;
  r.err = boom;
  EXPECT_EQ(bank->Load(r), boom);
}

// A reader that hands the blob out a few bytes at a time.
struct tricklingReader : io::Reader {
  std::span<const uint8_t> data;
  io::IoResult Read(std::span<uint8_t> buf) override {
    if (data.empty()) return {0, io::ErrEOF};
    size_t n = std::min<size_t>({buf.size(), data.size(), 7});
    std::memcpy(buf.data(), data.data(), n);
    data = data.subspan(n);
    return {n, {}};
  }
};

TEST_F(BankFixture, LoadGathersPartialReads) {
  auto blob = withValue(save(), 10, 0.125);
  tricklingReader r;
  r.data = blob;
  ASSERT_TRUE(bank->Load(r).ok());
  EXPECT_EQ(bank->Value(1, 1), 0.125);
}

// The audio thread keeps selecting while the UI thread saves and loads: every
// saved slot is one complete rewrite, and replaced slot sets are never used
// after they are freed (run under the sanitizers to see the latter).
TEST_F(BankFixture, SaveAndLoadOverlapSelect) {
  // Every slot starts, and is reloaded, with nine equal values, and the audio
  // thread rewrites slots with nine equal values: a saved slot that is not
  // uniform was torn.
  std::vector<uint8_t> uniform(652);
  std::memcpy(uniform.data(), "PB01", 4);
  for (size_t i = 0; i < 81; i++) uniform = withValue(uniform, i, 0.5);
  io::SpanReader first(uniform);
  ASSERT_TRUE(bank->Load(first).ok());

  std::atomic<bool> stop{false};
  std::thread audio([&] {
    uint64_t k = 1;
    while (!stop.load()) {
      const double v = double(k % 1000) / 1000.0;
      for (auto* p : params) p->SetNormalized(v);
      bank->Select(int32_t(k % 2) + 1);
      k++;
    }
  });
  int torn = 0;
  for (int i = 0; i < 2000 && torn == 0; i++) {
    auto blob = save();
    for (int p = 0; p < 9; p++) {
      const size_t at = 4 + 8 * (p * 9);
      for (int c = 1; c < 9; c++) torn += std::memcmp(&blob[at], &blob[at + 8 * c], 8) != 0;
    }
    if (i % 10 == 0) {
      io::SpanReader r(uniform);
      EXPECT_TRUE(bank->Load(r).ok());
    }
  }
  stop = true;
  audio.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace kestrel::programbank
