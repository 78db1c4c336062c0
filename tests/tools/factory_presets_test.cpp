// The factory preset files the build writes, loaded as a host loads a
// preset: read the chunk list, check the class id, setState on the
// component with the "Comp" bytes, setComponentState on the controller. Each
// must give the values of its row of the program table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "crestline/tables.h"
#include "testhost.h"

namespace {

using namespace kestrel;
using namespace kestrel::vst3;
namespace fs = std::filesystem;

const std::string kPresetDir = CRESTLINE_PRESET_DIR;

// Loaded on the first call and never unloaded, so the module outlives the instances the test makes
// from it.
testhost::Module& crestline() {
  static auto* m = new testhost::Module(testhost::CrestlineModulePath());
  return *m;
}

// Builds an n-byte little-endian number from its last byte down: the bytes 02 01 give 1, then 1 *
// 256 + 2 = 258. The cast keeps a byte of 0x80 or more from being sign-extended over the upper
// bits. n may be at most 8.
uint64_t little(const std::string& b, size_t at, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// classId is the header's 32 characters as text; the other two are raw chunk bytes, left empty
// when the list has no such entry.
struct Chunks {
  std::string classId, comp, cont;
};

// Reads the header and list by the published layout; fails the test on
// anything out of place.
Chunks readPreset(const std::string& b) {
  Chunks c;
  // ASSERT needs a void function, so the checks here are EXPECTs and reading goes on after a
  // failed one. The header's 48 bytes are 4 of magic, 4 of version, 32 of class id and 8 of list
  // offset.
  EXPECT_GE(b.size(), 48u);
  EXPECT_EQ(b.substr(0, 4), "VST3");
  EXPECT_EQ(little(b, 4, 4), 1u);
  c.classId = b.substr(8, 32);
  const uint64_t list = little(b, 40, 8);
  EXPECT_LE(list + 8, b.size());
  EXPECT_EQ(b.substr(list, 4), "List");
  const uint64_t n = little(b, list + 4, 4);
  // The list must end exactly at the end of the file: 8 bytes of head and 20 for each entry, so 48
  // for two entries.
  EXPECT_EQ(list + 8 + 20 * n, b.size());
  for (uint64_t i = 0; i < n; ++i) {
    const size_t e = list + 8 + 20 * i;
    const uint64_t at = little(b, e + 4, 8), size = little(b, e + 12, 8);
    EXPECT_LE(at + size, list);
    if (b.substr(e, 4) == "Comp") c.comp = b.substr(at, size);
    if (b.substr(e, 4) == "Cont") c.cont = b.substr(at, size);
  }
  return c;
}

// Upper-case digits, because the result is compared with the header as text. Without the cast a
// negative char would widen to FFFFFFxx and be cut to FF by the three-byte buffer.
std::string hex(const Uid& id) {
  std::string out;
  char buf[3];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(id.bytes[i]));
    out += buf;
  }
  return out;
}

TEST(FactoryPresets, EachFileLoadsItsProgram) {
  auto& m = crestline();
  ASSERT_TRUE(m.ok()) << m.error();
  const struct {
    int32_t cls;
    const char* folder;
  } classes[] = {{0, "Tessel Audio Project/Crestline"},
                 {1, "Tessel Audio Packages/Crestline (2008)"}};
  const char* programs[] = {"Default",   "Bypass",      "Light",     "Normal", "More",
                            "Even More", "True Bypass", "Clip Art!", "Rippler"};
  for (const auto& c : classes) {
    for (int32_t p = 0; p < 9; ++p) {
      const fs::path file =
          fs::path(kPresetDir) / c.folder / (std::string(programs[p]) + ".vstpreset");
      SCOPED_TRACE(file.string());
      std::ifstream f(file, std::ios::binary);
      ASSERT_TRUE(f) << "missing";
      const std::string bytes((std::istreambuf_iterator<char>(f)), {});
      Chunks chunks = readPreset(bytes);
      EXPECT_EQ(chunks.classId, hex(m.ClassID(c.cls)));
      ASSERT_FALSE(chunks.comp.empty());

      // A new instance for each file, so a value the preset fails to set cannot be left over from
      // the program before.
      testhost::Instance loaded(m, c.cls);
      ASSERT_TRUE(loaded.Start());
      testhost::HostStream comp(std::vector<uint8_t>(chunks.comp.begin(), chunks.comp.end()));
      ASSERT_EQ(loaded.c().setState(loaded.component(), comp.stream()), kResultOk);
      // The component has moved the read position; the controller must get the same bytes from the
      // start.
      comp.pos = 0;
      ASSERT_EQ(loaded.e().setComponentState(loaded.controller(), comp.stream()), kResultOk);
      if (!chunks.cont.empty()) {
        testhost::HostStream cont(std::vector<uint8_t>(chunks.cont.begin(), chunks.cont.end()));
        ASSERT_EQ(loaded.e().setState(loaded.controller(), cont.stream()), kResultOk);
      }

      const auto& program = crestline::programs[static_cast<size_t>(p)];
      EXPECT_EQ(program.name, programs[p]);
      for (uint32_t id = 0; id < crestline::kParameterCount; ++id) {
        // The table holds plain values. The controller under test converts them itself, so the
        // comparison can be exact.
        const double want =
            loaded.e().plainParamToNormalized(loaded.controller(), id, program.values[id]);
        EXPECT_EQ(loaded.e().getParamNormalized(loaded.controller(), id), want)
            << "parameter " << id;
      }
      // Nine programs spread over 0 to 1 in steps of 1/8: Light, at index 2, gives 0.25 and
      // Rippler, at 8, gives 1.
      EXPECT_DOUBLE_EQ(
          loaded.e().getParamNormalized(loaded.controller(), crestline::kProgramParameterID),
          p / 8.0);
      loaded.Stop();
    }
  }
  // A known value of the table: Light oversamples stage 1 twice.
  testhost::Instance light(m, 0);
  ASSERT_TRUE(light.Start());
  std::ifstream f(fs::path(kPresetDir) / "Tessel Audio Project/Crestline/Light.vstpreset",
                  std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), {});
  const std::string comp = readPreset(bytes).comp;
  testhost::HostStream s(std::vector<uint8_t>(comp.begin(), comp.end()));
  ASSERT_EQ(light.c().setState(light.component(), s.stream()), kResultOk);
  s.pos = 0;
  ASSERT_EQ(light.e().setComponentState(light.controller(), s.stream()), kResultOk);
  char16_t text[128] = {};
  light.e().getParamStringByValue(light.controller(), 1,
                                  light.e().getParamNormalized(light.controller(), 1), text);
  EXPECT_EQ(text[0], u'2');
  EXPECT_EQ(text[1], 0);
  light.Stop();
}

}  // namespace
