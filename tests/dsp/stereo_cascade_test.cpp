// The cascade kernels against the scalar ButterworthCut, bit for bit: for
// pairs and for two pairs of unequal orders (odd and even, including 0), with
// both kernel sets the processor can run.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "dsp/filter/design/butterworth_cut.h"
#include "dsp/filter/design/butterworth_cut_stereo.h"
#include "dsp/filter/design/stereo_cascade.h"

namespace kestrel::dsp {
namespace {

// One pair (two filters of one design) with its scalar twins per lane.
struct Rig {
  StereoButterworthCut a, b;
  ButterworthCut scalar[2][2];  // [filter][channel]

  Rig(int order, double cutoff) {
    a.Configure(order, false, cutoff, 48000);
    b.Configure(order, false, cutoff, 48000);
    for (auto& f : scalar)
      for (auto& c : f) c.Configure(order, false, cutoff, 48000);
  }
  CascadePair pair(__m128d xa, __m128d xb) {
    return {a.Sections(), b.Sections(), a.Order(), a.ApplyGain(xa), b.ApplyGain(xb)};
  }
  // Completes a kernel run and checks it against the scalar filters.
  void check(const CascadePair& p, const double (&in)[2][2], const char* kernel) {
    const __m128d got[2] = {a.Guard(p.xa), b.Guard(p.xb)};
    for (int f = 0; f < 2; ++f) {
      const double lanes[2] = {Lane0(got[f]), Lane1(got[f])};
      for (int ch = 0; ch < 2; ++ch) {
        const double want = scalar[f][ch].ProcessSample64(in[f][ch]);
        ASSERT_EQ(std::bit_cast<uint64_t>(lanes[ch]), std::bit_cast<uint64_t>(want))
            << kernel << " order " << a.Order() << " filter " << f << " channel " << ch;
      }
    }
  }
};

std::vector<const CascadeKernels*> kernelSets() {
  std::vector<const CascadeKernels*> sets{&Sse2CascadeKernels()};
  if (__builtin_cpu_supports("avx")) sets.push_back(&AvxCascadeKernels());
  return sets;
}

TEST(StereoCascade, PairsAndUnequalQuadsMatchScalarFilters) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-1.5, 1.5);
  const int orders[][2] = {{1, 1}, {2, 0}, {5, 64}, {64, 3}, {64, 64}, {0, 7}};
  for (const CascadeKernels* k : kernelSets()) {
    for (const auto& o : orders) {
      Rig p(o[0], 3000), q(o[1], 700);
      for (int i = 0; i < 300; ++i) {
        double in[2][2][2];
        for (auto& r : in)
          for (auto& f : r)
            for (double& x : f) x = i % 50 == 7 ? 3e5 * u(rng) : u(rng);  // some trip the guard
        auto lanes = [](const double(&v)[2]) { return _mm_set_pd(v[1], v[0]); };
        CascadePair pp = p.pair(lanes(in[0][0]), lanes(in[0][1]));
        if (i % 3 == 0) {
          k->pair(pp);
          p.check(pp, in[0], k->name);
        } else {
          CascadePair qq = q.pair(lanes(in[1][0]), lanes(in[1][1]));
          k->quad(pp, qq);
          p.check(pp, in[0], k->name);
          q.check(qq, in[1], k->name);
        }
      }
    }
  }
}

// The tile kernels: every order, runs shorter and longer than a group of
// sections, and a stand-in history for one filter, against the scalar
// section recursion lane by lane (the cascade alone, as the kernels run it).
TEST(StereoCascade, TilesMatchScalarSectionsLaneByLane) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(-1.5, 1.5);
  for (const CascadeKernels* k : kernelSets()) {
    for (int order = 1; order <= 64; ++order) {
      StereoButterworthCut a, b;
      a.Configure(order, false, 900 + 30 * order, 48000);
      b.Configure(order, false, 900 + 30 * order, 48000);
      // The scalar sections of each lane: a channel 0, a channel 1, b channel 0, b channel 1.
      const ButterworthDesign design = DesignButterworth(order, false, 900 + 30 * order, 48000);
      std::array<Section, ButterworthCut::kSections> scalar[4];
      for (auto& lane : scalar)
        for (int s = 0; s < ButterworthCut::kSections; ++s)
          lane[s].coefficients = design.sections[s];
      std::array<StereoSection, StereoButterworthCut::kSections> standIn{};
      for (size_t n : {size_t(1), size_t(2), size_t(3), size_t(5), size_t(40)}) {
        const bool bIdle = n == 2;  // b's lanes run on a stand-in history
        std::vector<double> buf(4 * n), want(4 * n);
        for (size_t i = 0; i < 4 * n; ++i) buf[i] = u(rng);
        for (size_t i = 0; i < n; ++i) {
          for (int lane = 0; lane < 4; ++lane) {
            if (bIdle && lane >= 2) continue;
            double x = buf[4 * i + lane];
            const int pairs = order / 2;
            for (int s = pairs - 1; s >= 0; --s) x = scalar[lane][s].Process(x);
            if (order % 2 != 0) x = scalar[lane][pairs].ProcessFirstOrder(x);
            want[4 * i + lane] = x;
          }
        }
        k->tile({a.Sections(), a.Sections(), bIdle ? standIn.data() : b.Sections(), order,
                 buf.data(), n});
        for (size_t i = 0; i < 4 * n; ++i) {
          if (bIdle && i % 4 >= 2) continue;
          ASSERT_EQ(std::bit_cast<uint64_t>(buf[i]), std::bit_cast<uint64_t>(want[i]))
              << k->name << " order " << order << " length " << n << " element " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kestrel::dsp
