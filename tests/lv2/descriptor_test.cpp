// The LV2 binary through its one entry point, as an LV2 host drives it:
// dlopen crestline_dsp.so, take lv2_descriptor, instantiate, connect the
// ports, activate, run, deactivate, clean up. What it renders is compared bit
// for bit with the VST3 module (through the test host's C tables) for the
// same values, and with itself under the port rules LV2 allows: buffers
// shared between inputs and outputs, ports reconnected between runs, control
// ports left unconnected, runs of 0 frames and runs longer than a block.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "module.h"
#include "process.h"
#include "queues.h"

namespace {

using kestrel::testhost::ParameterChanges;
using kestrel::testhost::ProcessBuffers;

constexpr const char* kCurrent = "http://tessel-audio.org/plugins/crestline";
constexpr const char* kLegacy = "http://tessel-audio.org/plugins/crestline-2008";
constexpr uint32_t kControls = 9;
constexpr uint32_t kInL = 9, kInR = 10, kOutL = 11, kOutR = 12, kMeter0 = 13;
constexpr double kRate = 48000;

using DescriptorFn = const LV2_Descriptor* (*)(uint32_t);

DescriptorFn entry() {
  static void* dl = dlopen(KESTREL_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
  static auto fn = dl ? reinterpret_cast<DescriptorFn>(dlsym(dl, "lv2_descriptor")) : nullptr;
  return fn;
}

// A host's urid:map and an options list, for the features an instance reads.
class Features {
 public:
  explicit Features(int32_t maxBlock = 0, int32_t nominal = 0)
      : maxBlock_(maxBlock), nominal_(nominal) {
    map_.handle = this;
    map_.map = [](LV2_URID_Map_Handle h, const char* uri) {
      auto& ids = static_cast<Features*>(h)->ids_;
      auto [it, added] = ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1));
      return it->second;
    };
    const LV2_URID intType = map_.map(this, LV2_ATOM__Int);
    if (maxBlock_ != 0) {
      options_.push_back({LV2_OPTIONS_INSTANCE, 0, map_.map(this, LV2_BUF_SIZE__maxBlockLength),
                          sizeof(int32_t), intType, &maxBlock_});
    }
    if (nominal_ != 0) {
      options_.push_back({LV2_OPTIONS_INSTANCE, 0, map_.map(this, LV2_BUF_SIZE__nominalBlockLength),
                          sizeof(int32_t), intType, &nominal_});
    }
    options_.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
    mapFeature_ = {LV2_URID__map, &map_};
    optionsFeature_ = {LV2_OPTIONS__options, options_.data()};
    list_ = {&mapFeature_, &optionsFeature_, nullptr};
  }
  Features(const Features&) = delete;
  const LV2_Feature* const* list() const { return list_.data(); }

 private:
  int32_t maxBlock_, nominal_;
  std::map<std::string, LV2_URID> ids_;
  LV2_URID_Map map_{};
  std::vector<LV2_Options_Option> options_;
  LV2_Feature mapFeature_{}, optionsFeature_{};
  std::array<const LV2_Feature*, 3> list_{};
};

// One instance, cleaned up when it goes.
class Plugin {
 public:
  Plugin(uint32_t index, double rate = kRate, const LV2_Feature* const* features = nullptr)
      : d_(entry()(index)) {
    static const Features none;
    h_ = d_->instantiate(d_, rate, "/nonexistent/", features ? features : none.list());
  }
  ~Plugin() {
    if (h_ != nullptr) d_->cleanup(h_);
  }
  Plugin(const Plugin&) = delete;
  bool ok() const { return h_ != nullptr; }
  void connect(uint32_t port, const void* data) {
    d_->connect_port(h_, port, const_cast<void*>(data));
  }
  void activate() { d_->activate(h_); }
  void deactivate() { d_->deactivate(h_); }
  void run(uint32_t n) { d_->run(h_, n); }

 private:
  const LV2_Descriptor* d_;
  LV2_Handle h_ = nullptr;
};

// Plain values, in port order.
using Values = std::array<float, kControls>;
constexpr Values kDefault = {-0.1f, 4, 6, 99.5f, 1, 0, 99.8f, 0, 0};
// Settings the blocks of a session step through: both stages busy, a stage
// off, odd gains and bandwidths, Hard Clip on.
const std::vector<Values> kSettings = {
    kDefault,
    {4.7f, 16, 64, 80.3f, 16, 63, 12.34f, -5.9f, 1},
    {1.0f / 3, 3, 7, 33.3f, 5, 1, 99.99f, 0.1f, 0},
    {6, 8, 16, 99.9f, 1, 0, 99.7f, 0, 1},
    {-2.5f, 2, 0, 50, 8, 16, 99.8f, 3, 0},
};

struct Block {
  uint32_t frames;
  int settings;  // index into kSettings applied before this block, -1: none
};
// Lengths from 0 to beyond the largest chunk, settings changed between them.
const std::vector<Block> kSession = {{512, 0}, {1, -1},   {7, 1},  {0, 2}, {32, 2},  {9000, -1},
                                     {480, 3}, {5000, 4}, {64, 0}, {3, 1}, {700, -1}};

struct Stereo {
  std::vector<float> l, r;
};

Stereo signal(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> noise(-1.f, 1.f);
  Stereo s{std::vector<float>(n), std::vector<float>(n)};
  for (size_t i = 0; i < n; ++i) {
    const float env = 2.2f * static_cast<float>(i % 3000) / 3000.f;
    s.l[i] = env * std::sin(0.05f * static_cast<float>(i)) + 0.1f * noise(rng);
    s.r[i] = env * noise(rng);
  }
  return s;
}

size_t sessionLength() {
  size_t n = 0;
  for (const Block& b : kSession) n += b.frames;
  return n;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// How the host lays out the buffers of a run.
enum class Buffers { Separate, InPlace, Crossed, Reconnected };

// The session through the LV2 instance, connected as `how` says.
Stereo runLv2(uint32_t index, const Stereo& in, Buffers how,
              const LV2_Feature* const* features = nullptr) {
  Plugin p(index, kRate, features);
  EXPECT_TRUE(p.ok());
  if (!p.ok()) return {};
  Values controls = kDefault;
  for (uint32_t c = 0; c < kControls; ++c) p.connect(c, &controls[c]);
  std::array<float, 3> meters{};
  for (uint32_t m = 0; m < (index == 0 ? 3u : 0u); ++m) p.connect(kMeter0 + m, &meters[m]);
  p.activate();
  Stereo out{std::vector<float>(in.l.size()), std::vector<float>(in.r.size())};
  std::vector<float> a(10000), b(10000), c(10000), d(10000);
  size_t at = 0;
  int run = 0;
  for (const Block& blk : kSession) {
    if (blk.settings >= 0) controls = kSettings[blk.settings];
    const size_t n = blk.frames;
    std::copy_n(in.l.begin() + at, n, a.begin());
    std::copy_n(in.r.begin() + at, n, b.begin());
    const float* fromL = a.data();
    const float* fromR = b.data();
    switch (how) {
      case Buffers::Separate:
        p.connect(kInL, a.data()), p.connect(kInR, b.data());
        p.connect(kOutL, c.data()), p.connect(kOutR, d.data());
        fromL = c.data(), fromR = d.data();
        break;
      case Buffers::InPlace:
        p.connect(kInL, a.data()), p.connect(kInR, b.data());
        p.connect(kOutL, a.data()), p.connect(kOutR, b.data());
        break;
      case Buffers::Crossed:  // each output into the other channel's input buffer
        p.connect(kInL, a.data()), p.connect(kInR, b.data());
        p.connect(kOutL, b.data()), p.connect(kOutR, a.data());
        fromL = b.data(), fromR = a.data();
        break;
      case Buffers::Reconnected: {  // new buffers for every run, some runs in place
        std::vector<float>& outL = run % 2 ? a : c;
        std::vector<float>& outR = run % 3 ? d : b;
        p.connect(kInL, a.data()), p.connect(kInR, b.data());
        p.connect(kOutL, outL.data()), p.connect(kOutR, outR.data());
        fromL = outL.data(), fromR = outR.data();
        break;
      }
    }
    p.run(static_cast<uint32_t>(n));
    std::copy_n(fromL, n, out.l.begin() + at);
    std::copy_n(fromR, n, out.r.begin() + at);
    at += n;
    ++run;
  }
  p.deactivate();
  return out;
}

// The session through the VST3 module: the same blocks, each block's new
// values sent as the host's parameter changes at offset 0 (the normalised
// value of the plain value, asked of the controller).
Stereo runVst3(int32_t cls, const Stereo& in) {
  static const kestrel::testhost::Module module(kestrel::testhost::CrestlineModulePath());
  EXPECT_TRUE(module.ok()) << module.error();
  kestrel::testhost::Instance inst(module, cls);
  EXPECT_TRUE(inst.ok() && inst.Start(kRate, 9000));
  ProcessBuffers buf(2, 2, 9000);
  Stereo out{std::vector<float>(in.l.size()), std::vector<float>(in.r.size())};
  size_t at = 0;
  for (const Block& blk : kSession) {
    ParameterChanges changes;
    if (blk.settings >= 0) {
      for (uint32_t id = 0; id < kControls; ++id) {
        const double plain = kSettings[blk.settings][id];
        changes.Add(id, 0, inst.e().plainParamToNormalized(inst.controller(), id, plain));
      }
    }
    const size_t n = blk.frames;
    std::copy_n(in.l.begin() + at, n, buf.in[0].begin());
    std::copy_n(in.r.begin() + at, n, buf.in[1].begin());
    buf.numSamples = static_cast<int32_t>(n);
    buf.inputChanges = blk.settings >= 0 ? changes.changes() : nullptr;
    EXPECT_EQ(inst.a().process(inst.audio(), buf.data()), kestrel::vst3::kResultOk);
    std::copy_n(buf.out[0].begin(), n, out.l.begin() + at);
    std::copy_n(buf.out[1].begin(), n, out.r.begin() + at);
    at += n;
  }
  inst.Stop();
  return out;
}

class Lv2Binary : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(entry(), nullptr) << dlerror(); }
};

TEST_F(Lv2Binary, DescribesBothPluginsAndNothingElse) {
  const LV2_Descriptor* current = entry()(0);
  const LV2_Descriptor* legacy = entry()(1);
  ASSERT_NE(current, nullptr);
  ASSERT_NE(legacy, nullptr);
  EXPECT_STREQ(current->URI, kCurrent);
  EXPECT_STREQ(legacy->URI, kLegacy);
  EXPECT_EQ(entry()(2), nullptr);
  EXPECT_EQ(entry()(std::numeric_limits<uint32_t>::max()), nullptr);
  for (const LV2_Descriptor* d : {current, legacy}) {
    EXPECT_TRUE(d->instantiate && d->connect_port && d->activate && d->run && d->deactivate &&
                d->cleanup && d->extension_data);
    EXPECT_EQ(d->extension_data("http://lv2plug.in/ns/ext/state#interface"), nullptr);
  }
}

// The rates the processor refuses make instantiate return null (and log one
// line); every other rate makes an instance that runs, with or without the
// host's features.
TEST_F(Lv2Binary, InstantiateRefusesRatesThatAreNotPositiveFiniteFloats) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (uint32_t index : {0u, 1u}) {
    for (double rate : {0.0, -0.0, -44100.0, nan, inf, -inf, 1e300, 1e-300}) {
      Plugin p(index, rate);
      EXPECT_FALSE(p.ok()) << "rate " << rate;
    }
    for (double rate : {8000.0, 22050.5, 44100.0, 96000.0, 384000.0}) {
      Plugin p(index, rate);
      ASSERT_TRUE(p.ok()) << "rate " << rate;
      std::vector<float> in(64, 0.5f), out(64, 7.f);
      p.connect(kInL, in.data()), p.connect(kInR, in.data());
      p.connect(kOutL, out.data()), p.connect(kOutR, out.data());
      p.activate();
      p.run(64);
      for (float x : out) EXPECT_TRUE(std::isfinite(x) && std::fabs(x) <= 1.f) << rate;
      p.deactivate();
    }
    // A host that passes no feature list at all.
    const LV2_Descriptor* d = entry()(index);
    LV2_Handle h = d->instantiate(d, kRate, "/", nullptr);
    ASSERT_NE(h, nullptr);
    d->cleanup(h);
  }
}

// The same values as port values and as the VST3 host's parameter changes
// render the same bits, in both classes, with blocks of 0 to 9000 frames.
TEST_F(Lv2Binary, RendersBitIdenticalToTheVst3Module) {
  const Stereo in = signal(sessionLength(), 3);
  for (uint32_t cls : {0u, 1u}) {
    const Stereo lv2 = runLv2(cls, in, Buffers::Separate);
    const Stereo vst3 = runVst3(static_cast<int32_t>(cls), in);
    EXPECT_TRUE(sameBits(lv2.l, vst3.l) && sameBits(lv2.r, vst3.r)) << "class " << cls;
    EXPECT_FALSE(sameBits(lv2.l, in.l));  // it did process
  }
}

// Buffers shared between inputs and outputs (in place, or each output into
// the other channel's input), ports reconnected between runs, and chunks of
// the host's own block length change nothing.
TEST_F(Lv2Binary, PortConnectionsAndBlockLengthsDoNotChangeTheOutput) {
  const Stereo in = signal(sessionLength(), 4);
  for (uint32_t cls : {0u, 1u}) {
    const Stereo want = runLv2(cls, in, Buffers::Separate);
    for (Buffers how : {Buffers::InPlace, Buffers::Crossed, Buffers::Reconnected}) {
      const Stereo got = runLv2(cls, in, how);
      EXPECT_TRUE(sameBits(got.l, want.l) && sameBits(got.r, want.r))
          << "class " << cls << ", connection " << static_cast<int>(how);
    }
    for (auto [maxBlock, nominal] : {std::pair{64, 0}, {0, 1000}, {1, 0}, {1 << 20, 0}}) {
      const Features f(maxBlock, nominal);
      const Stereo got = runLv2(cls, in, Buffers::Separate, f.list());
      EXPECT_TRUE(sameBits(got.l, want.l) && sameBits(got.r, want.r))
          << "class " << cls << ", max " << maxBlock << ", nominal " << nominal;
    }
  }
}

// A control port connected to null keeps the value last read through it; a
// non-finite port value is not applied; an audio port left unconnected makes
// a run write silence to the connected outputs; a run of 0 frames applies
// the controls.
TEST_F(Lv2Binary, UnconnectedPortsAndNonFiniteValues) {
  const Stereo in = signal(2048, 5);
  auto render = [&](auto&& between) {
    Plugin p(0);
    EXPECT_TRUE(p.ok());
    Values v = kSettings[1];
    for (uint32_t c = 0; c < kControls; ++c) p.connect(c, &v[c]);
    std::vector<float> l = in.l, r = in.r;
    p.connect(kInL, l.data()), p.connect(kInR, r.data());
    p.connect(kOutL, l.data()), p.connect(kOutR, r.data());
    p.activate();
    p.run(1024);
    between(p, v);
    p.connect(kInL, l.data() + 1024), p.connect(kInR, r.data() + 1024);
    p.connect(kOutL, l.data() + 1024), p.connect(kOutR, r.data() + 1024);
    p.run(1024);
    return l;
  };
  const std::vector<float> steady = render([](Plugin&, Values&) {});
  const std::vector<float> changed = render([](Plugin&, Values& v) { v[0] = -6; });
  EXPECT_FALSE(sameBits(steady, changed));
  // The value read in the zero-frame run stays after the port goes.
  const std::vector<float> nulled = render([](Plugin& p, Values& v) {
    v[0] = -6;
    p.run(0);
    v[0] = 6;
    p.connect(0, nullptr);
  });
  EXPECT_TRUE(sameBits(nulled, changed));
  for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
    const std::vector<float> ignored = render([bad](Plugin&, Values& v) { v[0] = bad; });
    EXPECT_TRUE(sameBits(ignored, steady)) << bad;
  }

  Plugin p(0);
  ASSERT_TRUE(p.ok());
  p.activate();
  p.run(0);  // nothing connected at all
  std::vector<float> src(256, 0.9f), outL(256, 7.f), outR(256, 7.f);
  p.connect(kInL, src.data());
  p.connect(kOutL, outL.data());
  p.connect(kOutR, outR.data());
  p.run(256);  // in_r unconnected
  EXPECT_EQ(outL, std::vector<float>(256, 0.f));
  EXPECT_EQ(outR, std::vector<float>(256, 0.f));
  p.deactivate();
}

// The current class's meter ports carry the engine's three peak words; the
// legacy class has no meter ports (a connection to index 13 is ignored).
TEST_F(Lv2Binary, MeterPortsShowThePeaksOfTheCurrentClass) {
  std::vector<float> loud(512), out(512);
  for (size_t i = 0; i < loud.size(); ++i) loud[i] = (i % 2 ? 1.5f : -1.5f);
  Values v = kDefault;
  v[0] = 6;  // +6 dB: the input peak is 1.5 x 10^(6/20)
  {
    Plugin p(0);
    ASSERT_TRUE(p.ok());
    for (uint32_t c = 0; c < kControls; ++c) p.connect(c, &v[c]);
    std::array<float, 3> meters = {-1, -1, -1};
    for (uint32_t m = 0; m < 3; ++m) p.connect(kMeter0 + m, &meters[m]);
    p.connect(kInL, loud.data()), p.connect(kInR, loud.data());
    p.connect(kOutL, out.data()), p.connect(kOutR, out.data());
    p.activate();
    p.run(512);
    EXPECT_NEAR(meters[0], 1.5 * std::pow(10.0, 6.0 / 20.0), 1e-3);
    EXPECT_GT(meters[1], 0.5f);
    EXPECT_GT(meters[2], 0.5f);
  }
  Plugin p(1);
  ASSERT_TRUE(p.ok());
  float stray = -1;
  p.connect(kMeter0, &stray);
  p.connect(kInL, loud.data()), p.connect(kInR, loud.data());
  p.connect(kOutL, out.data()), p.connect(kOutR, out.data());
  p.activate();
  p.run(512);
  EXPECT_EQ(stray, -1);
}

// activate starts a fresh audio state: after deactivate and activate, the
// same input renders what a new instance renders.
TEST_F(Lv2Binary, ActivateStartsFromSilentFilters) {
  const Stereo in = signal(1024, 6);
  for (uint32_t cls : {0u, 1u}) {
    auto render = [&](Plugin& p) {
      std::vector<float> l(1024), r(1024);
      p.connect(kInL, in.l.data()), p.connect(kInR, in.r.data());
      p.connect(kOutL, l.data()), p.connect(kOutR, r.data());
      p.run(1024);
      return l;
    };
    Plugin fresh(cls), reused(cls);
    Values v = kSettings[3];
    for (uint32_t c = 0; c < kControls; ++c) fresh.connect(c, &v[c]), reused.connect(c, &v[c]);
    fresh.activate();
    reused.activate();
    render(reused);
    reused.deactivate();
    reused.activate();
    EXPECT_TRUE(sameBits(render(reused), render(fresh))) << "class " << cls;
  }
}

}  // namespace
