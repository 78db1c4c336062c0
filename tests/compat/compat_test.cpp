// Projects and presets saved by Crestline 1.0.0 load, in this build, to the
// values they were saved with. The files in 1.0.0/ were written once by that
// version and never change (their README says how they were made); the
// values they hold are written out below, not derived from this build's
// tables. Each file is loaded into a fresh instance of the built module as a
// host loads it (setState on the component, setComponentState and, for a
// preset, setState on the controller), before processing starts and while it
// runs; then the parameters are read back through the controller, and every
// program of the bank is selected there and read back too.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "common/preset_file.h"
#include "module.h"
#include "process.h"
#include "stream.h"
#include "vst3/abi.h"

namespace {

using kestrel::testhost::HostStream;
using kestrel::testhost::Instance;
using kestrel::testhost::Module;
using kestrel::testhost::ProcessBuffers;
using namespace kestrel::vst3;

constexpr uint32_t kProgram = 9;
constexpr int kPrograms = 9;

// Plain values in id order: Input Gain (dB), Stage 1 factor, order and
// transition bandwidth (%), Stage 2 factor, order and bandwidth, Output Gain
// (dB), Hard Clip (0 off, 1 on).
using Values = std::array<double, 9>;

// The factory programs as 1.0.0 shipped them (both classes).
constexpr Values kDefault = {-0.1, 4, 6, 99.5, 1, 0, 99.8, 0, 0};
constexpr Values kBypass = {0, 1, 0, 99.5, 1, 0, 99.5, 0, 0};
constexpr Values kLight = {0, 2, 4, 99.5, 1, 0, 99.5, 0, 0};
constexpr Values kNormal = {0, 4, 8, 99.5, 1, 0, 99.5, 0, 0};
constexpr Values kMore = {0, 8, 16, 99.5, 1, 0, 99.5, 0, 0};
constexpr Values kEvenMore = {0, 8, 16, 99.5, 8, 16, 99.8, 0, 0};
constexpr Values kTrueBypass = {0, 1, 0, 99.5, 1, 0, 99.5, 0, 0};
constexpr Values kClipArt = {6, 8, 16, 99.9, 1, 0, 99.7, 0, 0};

// What "Crestline" saved: "Normal" edited (Input Gain 2.5 dB, Stage 1
// bandwidth 97.25 %, Stage 2 factor 3), then "Rippler" selected and edited
// (Stage 1 factor 6, Stage 2 order 12, Output Gain -3.5 dB, Hard Clip on).
constexpr Values kCurrentNormal = {2.5, 4, 8, 97.25, 3, 0, 99.5, 0, 0};
constexpr Values kCurrentLive = {6, 6, 0, 99.9, 8, 12, 99.7, -3.5, 1};

// What "Crestline (2008)" saved: "Even More" edited (Input Gain -4.25 dB,
// Stage 1 order 3, Stage 2 bandwidth 50 %), then "Light" selected and edited
// (Stage 1 bandwidth 12.5 %, Stage 2 factor 5, Output Gain 1.5 dB).
constexpr Values kLegacyEvenMore = {-4.25, 8, 3, 99.5, 8, 16, 50, 0, 0};
constexpr Values kLegacyLive = {0, 2, 4, 12.5, 5, 0, 99.5, 1.5, 0};

struct SavedProject {
  const char* file;  // in 1.0.0/
  int32_t classIndex;
  const char* classId;  // the class id a preset file names
  int program;          // the program selected when it was saved
  Values live;          // the parameter values it was saved with
  // Each program's memory as it comes back when the program is selected;
  // the saved program's is `live` (leaving it stores the live values).
  std::array<Values, kPrograms> bank;
};

constexpr const char* kCurrentId = "BCD95FC0DB504E61A779161DEB9A7711";
constexpr const char* kLegacyId = "22694597A52E45028BCF0395CCBDF19F";

constexpr std::array<Values, kPrograms> kCurrentBank = {kDefault,       kBypass,  kLight,
                                                        kCurrentNormal, kMore,    kEvenMore,
                                                        kTrueBypass,    kClipArt, kCurrentLive};
constexpr std::array<Values, kPrograms> kLegacyBank = {
    kDefault,    kBypass,  kLegacyLive,
    kNormal,     kMore,    kLegacyEvenMore,
    kTrueBypass, kClipArt, /* Rippler */ Values{6, 8, 0, 99.9, 8, 16, 99.7, -2, 0}};

const SavedProject kProjects[] = {
    {"crestline.state", 0, kCurrentId, 8, kCurrentLive, kCurrentBank},
    {"crestline.vstpreset", 0, kCurrentId, 8, kCurrentLive, kCurrentBank},
    {"crestline-2008.state", 1, kLegacyId, 2, kLegacyLive, kLegacyBank},
    {"crestline-2008.vstpreset", 1, kLegacyId, 2, kLegacyLive, kLegacyBank},
};

void PrintTo(const SavedProject& project, std::ostream* os) {
  *os << project.file;
}

std::string readFixture(const std::string& name) {
  std::ifstream in(std::string(KESTREL_COMPAT_DIR) + "/1.0.0/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> bytesOf(const std::string& s) {
  return {s.begin(), s.end()};
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A project is loaded before processing starts; a preset may be loaded while
// the host plays, and programs are then applied by the next process call.
enum class Loaded { Stopped, WhilePlaying };

void PrintTo(Loaded loaded, std::ostream* os) {
  *os << (loaded == Loaded::Stopped ? "stopped" : "while playing");
}

class SavedProjects : public ::testing::TestWithParam<std::tuple<SavedProject, Loaded>> {
 protected:
  static void SetUpTestSuite() {
    module = new Module(kestrel::testhost::CrestlineModulePath());
    ASSERT_TRUE(module->ok()) << module->error();
  }
  static void TearDownTestSuite() {
    delete module;
    module = nullptr;
  }
  static Module* module;
};
Module* SavedProjects::module = nullptr;

// Loads the file the way a host loads a project's or a preset's state.
void load(Instance& inst, const SavedProject& project) {
  const std::string file = readFixture(project.file);
  ASSERT_FALSE(file.empty()) << project.file << " is missing";
  std::string component = file;
  std::string controller;
  if (endsWith(project.file, ".vstpreset")) {
    const kestrel::tools::Preset preset = kestrel::tools::DecodePreset(file, project.file);
    ASSERT_EQ(preset.classId, project.classId) << "the preset names its class";
    component = preset.componentState;
    controller = preset.controllerState.value_or("");
  }
  HostStream toComponent(bytesOf(component));
  ASSERT_EQ(inst.c().setState(inst.component(), toComponent.stream()), kResultOk);
  HostStream toController(bytesOf(component));
  ASSERT_EQ(inst.e().setComponentState(inst.controller(), toController.stream()), kResultOk);
  if (!controller.empty()) {
    HostStream state(bytesOf(controller));
    ASSERT_EQ(inst.e().setState(inst.controller(), state.stream()), kResultOk);
  }
}

// The plain values the controller shows, in id order.
Values shown(Instance& inst) {
  Values v{};
  for (uint32_t id = 0; id < v.size(); ++id) {
    const double normalized = inst.e().getParamNormalized(inst.controller(), id);
    v[id] = inst.e().normalizedParamToPlain(inst.controller(), id, normalized);
  }
  return v;
}

void expectValues(const Values& got, const Values& want, const std::string& where) {
  for (size_t id = 0; id < want.size(); ++id) {
    EXPECT_NEAR(got[id], want[id], 1e-9) << where << ", parameter " << id;
  }
}

TEST_P(SavedProjects, LoadToTheValuesAndProgramMemoriesTheyWereSavedWith) {
  const auto& [project, loaded] = GetParam();
  const bool playing = loaded == Loaded::WhilePlaying;
  Instance inst(*module, project.classIndex);
  ASSERT_TRUE(inst.ok());
  if (playing) {
    ASSERT_TRUE(inst.Start(48000, 64));
  } else {
    ASSERT_EQ(inst.c().initialize(inst.component(), nullptr), kResultOk);
  }
  ProcessBuffers quiet(2, 2, 64);
  load(inst, project);
  if (HasFatalFailure()) return;

  expectValues(shown(inst), project.live, std::string(project.file) + " as loaded");
  EXPECT_NEAR(
      inst.e().normalizedParamToPlain(inst.controller(), kProgram,
                                      inst.e().getParamNormalized(inst.controller(), kProgram)),
      project.program, 1e-9)
      << "the program selected when it was saved";

  // A program chosen on the controller (steps of 1/8) applies at once while
  // processing is off, else in the next process call.
  for (int p = 0; p < kPrograms; ++p) {
    ASSERT_EQ(inst.e().setParamNormalized(inst.controller(), kProgram, p / 8.0), kResultOk);
    if (playing) {
      ASSERT_EQ(inst.a().process(inst.audio(), quiet.data()), kResultOk);
    }
    expectValues(shown(inst), project.bank[static_cast<size_t>(p)],
                 std::string(project.file) + ", program " + std::to_string(p));
  }
  if (playing) inst.Stop();
  inst.c().terminate(inst.component());
}

INSTANTIATE_TEST_SUITE_P(
    Written_1_0_0, SavedProjects,
    ::testing::Combine(::testing::ValuesIn(kProjects),
                       ::testing::Values(Loaded::Stopped, Loaded::WhilePlaying)),
    [](const auto& info) {
      std::string name;
      for (char c : std::string(std::get<0>(info.param).file)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      }
      return name + (std::get<1>(info.param) == Loaded::Stopped ? "_Stopped" : "_WhilePlaying");
    });

}  // namespace
