// Drives the built crestline and moduleinfo executables against the real
// Crestline bundle, checking what a user sees: files, levels, texts, codes.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "support.h"

namespace kestrel::tools::test {
namespace {

// These four names take their values from macros that have to be defined as strings at build time.
// kNoFactory is the odd one out: it is a module that is expected to fail, with "does not export
// GetPluginFactory".
const std::string kTool = CRESTLINE_TOOL;
const std::string kModuleInfo = MODULEINFO_TOOL;
const std::string kBundle = CRESTLINE_BUNDLE;
const std::string kNoFactory = NO_FACTORY_MODULE;

// Automation times in these tests are worked out against this rate, so changing it moves the
// expected switch samples: 0.005 s is sample 240 only at 48000.
constexpr int kRate = 48000;

// The reference for what Bypass does to a sample: 1.7 becomes 1, -1.7 becomes -1, and anything
// from -1 to 1, both ends included, comes back unchanged.
float clip(float x) {
  return std::min(1.0f, std::max(-1.0f, x));
}

// A stereo test signal with values inside, at and beyond full scale, and
// left and right different.
Audio testSignal(long frames) {
  Audio a{2, kRate, {}};
  for (long i = 0; i < frames; ++i) {
    double t = double(i) / kRate;
    // The amplitude of 1.7 goes past full scale on purpose. Frame 600 is exactly 2.75 periods of
    // 220 Hz, so the signal really reaches -1.7 there, which is 20 * log10(1.7) = 4.61 dBFS.
    float l = static_cast<float>(1.7 * std::sin(2 * M_PI * 220 * t));
    // The right channel stays within about 0.6006, so only the forced -1.0 samples touch full
    // scale. The small staircase, 0 to 0.0006 over seven frames, makes neighbouring samples differ
    // by more than the sine alone.
    float r = static_cast<float>(0.6 * std::sin(2 * M_PI * 330 * t + 0.3) + 0.0001 * (i % 7));
    // Exact full-scale values test the edge of the clipper, which must leave them alone. The
    // periods 97 and 89 share no factor, so within 1000 frames both channels are forced together
    // only at frame 0.
    if (i % 97 == 0) l = 1.0f;
    if (i % 89 == 0) r = -1.0f;
    // Samples are interleaved, left first: frame i sits at samples[2 * i] and samples[2 * i + 1].
    // The index arithmetic in the tests below relies on this order.
    a.samples.push_back(l);
    a.samples.push_back(r);
  }
  return a;
}

TEST(CrestlineRender, BypassReproducesTheClippedInput) {
  TempDir dir;
  // Stereo float input with a last block shorter than the others.
  Audio in = testSignal(1000);
  // Float format is needed here because the signal exceeds 1.0; an integer PCM format could not
  // hold those values, and the tool would no longer have anything to clip.
  WriteAudio(dir / "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  // With blocks of 64, the 1000 frames make 15 full blocks (960 frames) and a last one of 40, so a
  // render that drops or pads the tail fails the frame count or the sample check.
  RunResult r = RunProgram(kTool, {"render", kBundle, "--in", dir / "in.wav", "--out",
                                   dir / "out.wav", "--program", "Bypass", "--block", "64"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Audio out = ReadAudio(dir / "out.wav");
  ASSERT_EQ(out.channels, 2);
  ASSERT_EQ(out.rate, kRate);
  ASSERT_EQ(out.frames(), in.frames());
  // The comparison is exact, without a tolerance, so a shift by one sample, a tiny gain error or
  // added dither all fail. Dividing the index by 2 gives the frame, the remainder the channel.
  for (size_t i = 0; i < in.samples.size(); ++i) {
    ASSERT_EQ(out.samples[i], clip(in.samples[i])) << "sample " << i / 2 << " channel " << i % 2;
  }
  // The input peak is measured before clipping, hence above 0 dBFS; the output peak is 20 *
  // log10(1) = 0.
  EXPECT_NE(r.out.find("input   peak 4.61 dBFS"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("output  peak 0.00 dBFS"), std::string::npos) << r.out;
  // Nothing but the output is left in the folder.
  auto names = dir.List();
  // Comparing as sets makes the order of the directory listing irrelevant while still catching an
  // extra file, such as a leftover temporary one.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"in.wav", "out.wav"}));
}

TEST(CrestlineRender, MonoPcmInputIsRenderedAsDualMono) {
  TempDir dir;
  Audio in{1, 44100, {}};
  // A peak of 0.9 stays below full scale, so clipping cannot account for a difference between
  // input and output.
  for (int i = 0; i < 3000; ++i) in.samples.push_back(static_cast<float>(0.9 * std::sin(i * 0.05)));
  WriteAudio(dir / "in.flac", in, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  // Storing as 16-bit PCM rounds the samples, so the file is read back and the decoded values
  // serve as the reference. Comparing with the original floats would fail on the rounding alone.
  Audio decoded = ReadAudio(dir / "in.flac");
  // Here the program is chosen by its index: 1 is Bypass, as the program list in the info test
  // confirms. No block size is given, so the tool's default applies.
  RunResult r = RunProgram(kTool, {"render", kBundle, "--in", dir / "in.flac", "--out",
                                   dir / "out.wav", "--program", "1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Audio out = ReadAudio(dir / "out.wav");
  ASSERT_EQ(out.channels, 2);
  // The output takes its rate from the input file; 44100 differs from kRate so that a fixed 48000
  // would show.
  EXPECT_EQ(out.rate, 44100);
  ASSERT_EQ(out.frames(), decoded.frames());
  for (long i = 0; i < out.frames(); ++i) {
    ASSERT_EQ(out.samples[2 * i], decoded.samples[i]) << i;
    ASSERT_EQ(out.samples[2 * i + 1], decoded.samples[i]) << i;
  }
}

TEST(CrestlineRender, AutomationLandsOnItsExactSample) {
  TempDir dir;
  // A constant input turns each output sample into a direct reading of the gain at that moment,
  // with no waveform to account for.
  Audio in{2, kRate, std::vector<float>(2 * 2000, 0.25f)};
  WriteAudio(dir / "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  // 0.01049 s at 48 kHz is sample 503.52, which rounds to 504: offset 120 of
  // the fourth 128-sample block. A second point falls in a later block, and
  // the Hard Clip switch is set by its text.
  RunResult r =
      RunProgram(kTool, {"render", kBundle, "--in", dir / "in.wav", "--out", dir / "out.wav",
                         "--program", "Bypass", "--block", "128", "--automate", "7:0.01049:-6dB",
                         "--automate", "7:0.025:6 dB", "--param", "8=On"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Audio out = ReadAudio(dir / "out.wav");
  ASSERT_EQ(out.frames(), 2000);
  // These are about 0.1253 and 0.4988. Both stay under full scale, so switching Hard Clip on does
  // not alter the expected levels.
  const double down = 0.25 * std::pow(10.0, -6.0 / 20), up = 0.25 * std::pow(10.0, 6.0 / 20);
  for (long i = 0; i < out.frames(); ++i) {
    // The second point is at 0.025 * 48000 = sample 1200, which is offset 48 of the tenth block (9
    // * 128 = 1152). The gain is expected to step at each point, not to ramp towards it.
    double want = i < 504 ? 0.25 : i < 1200 ? down : up;
    for (int c = 0; c < 2; ++c) {
      // The tolerance covers float rounding of the gain; it is far smaller than the step between
      // two levels, so a change one sample early or late still fails.
      ASSERT_NEAR(out.samples[2 * i + c], want, 1e-6) << "sample " << i;
    }
  }
  // The last sample before the first point must be untouched to the bit, which is stricter than
  // the tolerance used in the loop.
  EXPECT_EQ(out.samples[2 * 503], 0.25f);
}

TEST(CrestlineRender, PointsAfterTheEndAreReportedAndIgnored) {
  TempDir dir;
  Audio in{2, kRate, std::vector<float>(2 * 100, 0.5f)};
  WriteAudio(dir / "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  // At 48 kHz, 5 s is sample 240000, far beyond the 100 frames of input. The late point is a
  // notice on standard error, not a failure, so the status stays 0.
  RunResult r = RunProgram(kTool, {"render", kBundle, "--in", dir / "in.wav", "--out",
                                   dir / "out.wav", "--program", "Bypass", "--automate", "7:5:0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("1 automation point after the end of the input was ignored"),
            std::string::npos)
      << r.err;
  Audio out = ReadAudio(dir / "out.wav");
  EXPECT_EQ(out.samples.back(), 0.5f);
}

// Values restored by `state --in`, as "id title normalised text" lines.
std::string restoredLine(const std::string& report, const std::string& title) {
  // Only the first occurrence of the title counts. An unknown title yields an empty string, in
  // which the callers' searches find nothing, so their expectations fail instead of crashing.
  auto at = report.find(title);
  if (at == std::string::npos) return {};
  // When the title is on the first line there is no newline before it and start is npos; start + 1
  // then wraps to 0, which is the beginning of the report.
  auto start = report.rfind('\n', at);
  auto end = report.find('\n', at);
  // If the last line has no newline, end is npos and the length becomes huge, but substr cuts it
  // at the end of the string, so that line is returned whole.
  return report.substr(start + 1, end - start - 1);
}

TEST(CrestlineState, WrittenStateRestoresTheValues) {
  TempDir dir;
  // Explicit parameters are laid over the Light program. The three forms differ: a value with a
  // unit, a switch text, and a trailing n for a value already normalised to 0..1.
  RunResult w = RunProgram(kTool, {"state", kBundle, "--out", dir / "s.bin", "--program", "Light",
                                   "--param", "0=3dB", "--param", "8=On", "--param", "3=0.25n"});
  ASSERT_EQ(w.exitCode, 0) << w.err;
  ASSERT_TRUE(FileExists(dir / "s.bin"));

  RunResult r = RunProgram(kTool, {"state", kBundle, "--in", dir / "s.bin"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The leading space in some texts ties the match to the start of a field, so " 2" does not match
  // the end of "12". Hard Clip, Input Gain and Transition Bandwidth show the overrides, the
  // oversampling factor a value left to the program.
  const std::pair<const char*, const char*> expected[] = {
      {"Input Gain", "3.00 dB"},
      {"Stage 1: Oversampling Factor", " 2"},  // from the Light program
      {"Stage 1: Transition Bandwidth", "25.00 %"},
      {"Hard Clip", " On"},
      {"Program", " Light"},
  };
  for (const auto& [title, text] : expected) {
    std::string line = restoredLine(r.out, title);
    EXPECT_NE(line.find(text), std::string::npos) << title << ": " << line;
  }
  // The gain runs from -6 to 6 dB, so 3 dB is normalised as (3 + 6) / 12 = 0.75.
  EXPECT_NE(restoredLine(r.out, "Input Gain").find("0.75"), std::string::npos) << r.out;

  // A render that starts from the state and changes nothing gives it back.
  Audio in{2, kRate, std::vector<float>(2 * 300, 0.1f)};
  WriteAudio(dir / "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  // No program or parameter is given, so the restored state is the only source of the values that
  // end up in s2.bin.
  RunResult rr =
      RunProgram(kTool, {"render", kBundle, "--in", dir / "in.wav", "--out", dir / "out.wav",
                         "--state-in", dir / "s.bin", "--state-out", dir / "s2.bin"});
  ASSERT_EQ(rr.exitCode, 0) << rr.err;
  EXPECT_EQ(ReadFile(dir / "s2.bin"), ReadFile(dir / "s.bin"));
}

// Each way a user names a parameter and writes its value, read back from the
// state it produces.
TEST(CrestlineParam, IdsTitlesUnitsTextsAndNormalisedValues) {
  TempDir dir;
  // The factor covers the whole numbers 1 to 16, that is 15 steps: 0.4667 * 15 is about 7, and 1 +
  // 7 gives 8. Other rows show that titles and value texts match regardless of case, and that a
  // bare number is read in the parameter's own units.
  const struct {
    std::string arg;
    std::string title;
    std::string text;
  } cases[] = {
      {"1=8", "Stage 1: Oversampling Factor", " 8"},
      {"stage 1: oversampling factor=2", "Stage 1: Oversampling Factor", " 2"},
      {"1=0.4667n", "Stage 1: Oversampling Factor", " 8"},
      {"1=8\u00D7", "Stage 1: Oversampling Factor", " 8"},  // the sign the panel shows
      {"1=8x", "Stage 1: Oversampling Factor", " 8"},       // the letter users type for it
      {"Stage 2: Oversampling Factor=4 X", "Stage 2: Oversampling Factor", " 4"},
      {"Input Gain=3", "Input Gain", "3.00 dB"},
      {"0=-2.5 dB", "Input Gain", "-2.50 dB"},
      {"0=0.75n", "Input Gain", "3.00 dB"},
      {"3=25%", "Stage 1: Transition Bandwidth", "25.00 %"},
      {"8=on", "Hard Clip", " On"},
      {"Hard Clip=1", "Hard Clip", " On"},
      {"Program=clip art!", "Program", " Clip Art!"},
  };
  for (const auto& c : cases) {
    // Each round writes s.bin anew in a fresh process without --in, so no value carries over from
    // the case before.
    RunResult w = RunProgram(kTool, {"state", kBundle, "--out", dir / "s.bin", "--param", c.arg});
    ASSERT_EQ(w.exitCode, 0) << c.arg << "\n" << w.err;
    RunResult r = RunProgram(kTool, {"state", kBundle, "--in", dir / "s.bin"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string line = restoredLine(r.out, c.title);
    EXPECT_NE(line.find(c.text), std::string::npos) << c.arg << ": " << line;
  }
  // Automation names the parameter by a title with colons in it.
  Audio in{2, kRate, std::vector<float>(2 * 400, 0.5f)};
  WriteAudio(dir / "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  // 0.005 s is sample 240, offset 48 of the fourth 64-sample block (192 + 48), so the change has
  // to land inside a block and not on its border.
  RunResult r = RunProgram(
      kTool, {"render", kBundle, "--in", dir / "in.wav", "--out", dir / "out.wav", "--program",
              "Bypass", "--block", "64", "--automate", "Output Gain:0.005:-6dB"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Audio out = ReadAudio(dir / "out.wav");
  // Frame 239 is the last one before the point and must still be exact; frame 240 is the first
  // with the new gain.
  EXPECT_EQ(out.samples[2 * 239], 0.5f);
  EXPECT_NEAR(out.samples[2 * 240], 0.5 * std::pow(10.0, -6.0 / 20), 1e-6);
  RunResult colon = RunProgram(
      kTool, {"state", kBundle, "--out", dir / "s.bin", "--param", "Stage 2: Filter Order=8"});
  EXPECT_EQ(colon.exitCode, 0) << colon.err;
  // The title has a colon of its own, so the argument can be read only if the last two colons
  // separate time and value. Split at the first colon, "Stage 2" would be the title and " Filter
  // Order" the time.
  RunResult automateColon =
      RunProgram(kTool, {"render", kBundle, "--in", dir / "in.wav", "--out", dir / "out2.wav",
                         "--automate", "Stage 2: Filter Order:0.001:4"});
  EXPECT_EQ(automateColon.exitCode, 0) << automateColon.err;
}

// A .vstpreset written by state loads back in state and render, and render
// writes the same preset again.
TEST(CrestlineState, PresetFilesRoundTrip) {
  TempDir dir;
  // The .vstpreset extension selects the preset container; the same command with a .bin name
  // writes the bare state, as the end of this test relies on.
  RunResult w = RunProgram(kTool, {"state", kBundle, "--out", dir / "p.vstpreset", "--program",
                                   "Light", "--param", "0=3dB"});
  ASSERT_EQ(w.exitCode, 0) << w.err;
  const std::string bytes = ReadFile(dir / "p.vstpreset");
  // A VST3 preset begins with these four characters; without them the file would be refused as
  // having no preset header.
  ASSERT_EQ(bytes.substr(0, 4), "VST3");
  RunResult r = RunProgram(kTool, {"state", kBundle, "--in", dir / "p.vstpreset"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("preset of program \"Light\""), std::string::npos) << r.out;
  EXPECT_NE(restoredLine(r.out, "Input Gain").find("3.00 dB"), std::string::npos) << r.out;
  EXPECT_NE(restoredLine(r.out, "Stage 1: Oversampling Factor").find(" 2"), std::string::npos);

  Audio in{2, kRate, std::vector<float>(2 * 300, 0.1f)};
  WriteAudio(dir / "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  RunResult rr = RunProgram(
      kTool, {"render", kBundle, "--in", dir / "in.wav", "--out", dir / "out.wav", "--state-in",
              dir / "p.vstpreset", "--state-out", dir / "again.vstpreset"});
  ASSERT_EQ(rr.exitCode, 0) << rr.err;
  // Byte equality covers the whole container, so the class id, the chunk order and the offsets
  // must come out the same, not only the parameter values.
  EXPECT_EQ(ReadFile(dir / "again.vstpreset"), bytes);
  // A raw state written next to it holds the same component state.
  RunResult raw =
      RunProgram(kTool, {"render", kBundle, "--in", dir / "in.wav", "--out", dir / "out2.wav",
                         "--state-in", dir / "again.vstpreset", "--state-out", dir / "raw.bin"});
  ASSERT_EQ(raw.exitCode, 0) << raw.err;
  // The preset wraps the component state unchanged, so the raw bytes must appear in it as one
  // unbroken run.
  EXPECT_NE(bytes.find(ReadFile(dir / "raw.bin")), std::string::npos);
}

// Width and height from a PNG file's IHDR chunk (0 when it is not a PNG).
std::pair<int, int> pngSize(const std::string& bytes) {
  // A PNG has an 8-byte signature with "PNG" at bytes 1 to 3, then the IHDR length and type in
  // bytes 8 to 15. Width and height take bytes 16 to 23, hence the minimum of 24 bytes.
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  // PNG integers are big-endian. The cast to uint8_t comes before the shift because a plain char
  // may be signed, and a byte above 0x7F would then spill ones into the upper bits. For example,
  // 00 00 06 40 gives 6 * 256 + 64 = 1600.
  auto be = [&](size_t at) {
    return (uint8_t(bytes[at]) << 24) | (uint8_t(bytes[at + 1]) << 16) |
           (uint8_t(bytes[at + 2]) << 8) | uint8_t(bytes[at + 3]);
  };
  return {int(be(16)), int(be(20))};
}

TEST(CrestlineAnalyze, WritesPlotsAndAWellFormedReport) {
  TempDir dir;
  // Class 1 is the second class, as indices start at 0. The program is given in lower case, while
  // the report is expected to show its proper name, "Light".
  RunResult r = RunProgram(kTool, {"analyze", kBundle, "--class", "1", "--program", "light",
                                   "--param", "Hard Clip=on", "--out-dir", dir / "an"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("analysed 1 program"), std::string::npos) << r.out;
  JsonValue doc = JsonValue::Parse(ReadFile(dir / "an/report.json"));
  // No rate was given on the command line, so this is the default of analyze.
  EXPECT_EQ(doc["sampleRate"].number, 44100);
  EXPECT_EQ(doc["fftSize"].number, 65536);
  ASSERT_EQ(doc["classes"].array.size(), 1u);
  const auto& cls = doc["classes"][0];
  EXPECT_EQ(cls["name"].string, "Crestline (2008)");
  ASSERT_EQ(cls["programs"].array.size(), 1u);
  const auto& p = cls["programs"][0];
  EXPECT_EQ(p["name"].string, "Light");
  EXPECT_EQ(p["latency"]["reportedSamples"].number, 0);
  EXPECT_GE(p["latency"]["impulsePeakSamples"].number, 0);
  const auto& tones = p["aliasing"].array;
  ASSERT_EQ(tones.size(), 4u);
  const double requested[] = {1000, 5000, 10000, 15000};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(tones[i]["requestedHz"].number, requested[i]);
    // One FFT bin is 44100 / 65536, about 0.67 Hz, wide. Measured tones may differ slightly from
    // the requested ones, and 1 Hz leaves room to move a tone to its nearest bin.
    EXPECT_NEAR(tones[i]["hz"].number, requested[i], 1.0);
    EXPECT_LT(tones[i]["strongestAlias"]["dbc"].number, 0);
    // The strongest alias is part of the total, so it cannot exceed it. The 1e-9 absorbs rounding
    // when one alias makes up nearly all of the sum.
    EXPECT_LE(tones[i]["strongestAlias"]["dbc"].number, tones[i]["totalAliasDbc"].number + 1e-9);
    EXPECT_LT(tones[i]["hardClip"]["totalAliasDbc"].number, 0);
  }
  const std::string md = ReadFile(dir / "an/report.md");
  for (const char* plot : {"aliasing", "transfer", "response"}) {
    // The report stores plot paths relative to its own folder, so the same string must both open
    // the file under an/ and appear as the link target in the Markdown.
    const std::string rel = p["plots"][plot].string;
    EXPECT_EQ(pngSize(ReadFile(dir / ("an/" + rel))), (std::pair<int, int>{1600, 900})) << rel;
    EXPECT_NE(md.find("](" + rel + ")"), std::string::npos) << rel;
  }
  // The two escaped bytes are the UTF-8 form of the middle dot, spelled out so that the match does
  // not depend on how this source is encoded.
  EXPECT_NE(md.find("### Crestline (2008) \xC2\xB7 Light"), std::string::npos);
}

// Programs measured at once (one instance each) write the same files, byte
// for byte, as programs measured one after another.
TEST(CrestlineAnalyze, ProgramsAtOnceWriteWhatOneAfterAnotherWrites) {
  TempDir dir;
  // The job count doubles as the name of the output folder, so the two runs land in 1/ and 4/ and
  // can be compared by path.
  for (const char* jobs : {"1", "4"}) {
    RunResult r = RunProgram(kTool, {"analyze", kBundle, "--class", "1", "--all-programs", "--jobs",
                                     jobs, "--out-dir", dir / jobs});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("analysed 9 programs"), std::string::npos) << r.out;
  }
  // The plot names come from the report of the single-job run. As report.json itself is compared
  // too, a run that named its plots differently would fail there first.
  std::vector<std::string> files = {"report.json", "report.md"};
  JsonValue doc = JsonValue::Parse(ReadFile(dir / "1/report.json"));
  ASSERT_EQ(doc["classes"][0]["programs"].array.size(), 9u);
  for (const auto& p : doc["classes"][0]["programs"].array) {
    for (const char* plot : {"aliasing", "transfer", "response"}) {
      files.push_back(p["plots"][plot].string);
    }
  }
  for (const auto& f : files) {
    const std::string one = ReadFile(dir / ("1/" + f));
    // Two empty results would compare as equal, so the reference is checked for content first.
    EXPECT_FALSE(one.empty()) << f;
    // Comparing inside EXPECT_TRUE keeps a failure short: it prints the file name and not the
    // bytes of two images.
    EXPECT_TRUE(one == ReadFile(dir / ("4/" + f))) << f << " differs";
  }
}

TEST(CrestlineInfo, JsonDescribesBothClasses) {
  RunResult r = RunProgram(kTool, {"info", "--json", kBundle});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  JsonValue doc = JsonValue::Parse(r.out);
  EXPECT_EQ(doc["factory"]["vendor"].string, "Tessel Audio Project");
  // In the VST3 factory flags, 16 is the Unicode bit, the same one the ModuleInfo test reads as a
  // named boolean.
  EXPECT_EQ(doc["factory"]["flags"].number, 16);
  const auto& classes = doc["classes"].array;
  ASSERT_EQ(classes.size(), 2u);
  EXPECT_EQ(classes[0]["name"].string, "Crestline");
  EXPECT_EQ(classes[1]["name"].string, "Crestline (2008)");
  for (const auto& c : classes) {
    EXPECT_EQ(c["category"].string, "Audio Module Class");
    EXPECT_EQ(c["subCategories"].string, "Fx|Distortion");
    EXPECT_EQ(c["version"].string, "1.0.0");
    EXPECT_EQ(c["sdkVersion"].string, "VST 3.7.14");
    EXPECT_EQ(c["unicode"]["name"].string, c["name"].string);
    // A class id is 16 bytes, so it prints as 32 hex digits; the next check also demands upper
    // case.
    EXPECT_EQ(c["cid"].string.size(), 32u);
    EXPECT_EQ(c["cid"].string.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // This is 0x7FFFFFFF, the VST3 value for a class that may have any number of instances.
    EXPECT_EQ(c["cardinality"].number, 2147483647);
    const auto& params = c["parameters"].array;
    ASSERT_EQ(params.size(), 10u);
    EXPECT_EQ(params[0]["title"].string, "Input Gain");
    EXPECT_EQ(params[0]["units"].string, "dB");
    EXPECT_EQ(params[8]["defaultText"].string, "Off");
    EXPECT_EQ(params[9]["title"].string, "Program");
    // 0x8009 is 0x8000 + 8 + 1: program change, list and can automate in the VST3 parameter flags.
    EXPECT_EQ(params[9]["flags"].number, 0x8009);
    const auto& programs = c["programLists"][0]["programs"].array;
    // Other tests lean on this order and count: "--program 1" means Bypass there, and "--program
    // 9" must be refused because the last index is 8.
    ASSERT_EQ(programs.size(), 9u);
    EXPECT_EQ(programs[1].string, "Bypass");
    EXPECT_EQ(programs[7].string, "Clip Art!");
    ASSERT_EQ(c["buses"].array.size(), 2u);
    EXPECT_EQ(c["buses"][0]["channels"].number, 2);
  }
  // Hosts tell classes apart by this id, so two classes sharing one could not be selected
  // separately.
  EXPECT_NE(classes[0]["cid"].string, classes[1]["cid"].string);

  // The plain report names the same things.
  RunResult text = RunProgram(kTool, {"info", kBundle});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find(classes[0]["cid"].string), std::string::npos);
  EXPECT_NE(text.out.find("Stage 2: Transition Bandwidth"), std::string::npos);
  EXPECT_NE(text.out.find("IPluginFactory3"), std::string::npos);
  EXPECT_NE(text.out.find("subcategory  Fx|Distortion"), std::string::npos);

  // The tool reports the same build version as the classes.
  RunResult v = RunProgram(kTool, {"--version"});
  EXPECT_EQ(v.exitCode, 0);
  EXPECT_EQ(v.out, "crestline " + classes[0]["version"].string + "\n");
}

// The general usage lists every command; each answers -h, --help and
// "help COMMAND" with its own usage on standard output, status 0. A usage
// error goes to standard error, non-zero, naming the option.
TEST(CrestlineHelp, EveryCommandPrintsItsOwnUsage) {
  RunResult general = RunProgram(kTool, {"--help"});
  ASSERT_EQ(general.exitCode, 0) << general.err;
  EXPECT_EQ(general.err, "");
  EXPECT_EQ(RunProgram(kTool, {"help"}).out, general.out);
  // Searching only from this heading on keeps command names elsewhere in the usage from matching.
  // If the heading were gone, find would return npos and substr would throw, which fails the test.
  const std::string listed = general.out.substr(general.out.find("\nCommands:\n"));
  const struct {
    const char* command;
    const char* option;  // one of its options, shown with its value's name
  } commands[] = {
      {"info", "--json"},           {"render", "--automate PARAM:SECONDS:VALUE"},
      {"state", "--in FILE"},       {"demo", "--out-dir DIR"},
      {"presets", "--out-dir DIR"}, {"analyze", "--jobs N"},
      {"snapshot", "--scale S"},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.command);
    // The newline and two spaces before the name, and the space after it, accept only an entry in
    // the command list, not a mention inside a description or a longer name.
    EXPECT_NE(listed.find("\n  " + std::string(c.command) + " "), std::string::npos);
    RunResult help = RunProgram(kTool, {c.command, "--help"});
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_EQ(help.err, "");
    EXPECT_NE(help.out.find("Usage:\n  crestline " + std::string(c.command) + " "),
              std::string::npos)
        << help.out;
    EXPECT_NE(help.out.find(c.option), std::string::npos) << help.out;
    EXPECT_EQ(RunProgram(kTool, {c.command, "-h"}).out, help.out);
    EXPECT_EQ(RunProgram(kTool, {"help", c.command}).out, help.out);
    // Help wins over the other arguments and does nothing else.
    RunResult withArgs =
        RunProgram(kTool, {c.command, kBundle, "--help", "--out-dir", "/nonexistent"});
    EXPECT_EQ(withArgs.exitCode, 0) << withArgs.err;
    EXPECT_EQ(withArgs.out, help.out);
  }
  EXPECT_NE(listed.find("\n  help "), std::string::npos);
  // help is a command too: its own usage is the general one.
  for (const char* flag : {"--help", "-h"}) {
    RunResult help = RunProgram(kTool, {"help", flag});
    EXPECT_EQ(help.exitCode, 0) << flag << ": " << help.err;
    EXPECT_EQ(help.out, general.out) << flag;
  }

  // These messages are compared whole, unlike the fragments in the errors test below. The first
  // row gives no bundle either, so the unknown option has to be reported before the absent bundle
  // is noticed.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } errors[] = {
      {{"analyze", "--frobnicate"}, "unknown option --frobnicate for analyze"},
      {{"info", "--json=1", kBundle}, "option --json takes no value"},
      {{"analyze", kBundle, "--out-dir"}, "option --out-dir needs a value"},
      {{"state", kBundle, "--out", "a", "--out", "b"}, "option --out given more than once"},
      {{"help", "bounce"}, "unknown command \"bounce\" (try crestline help)"},
  };
  for (const auto& e : errors) {
    SCOPED_TRACE(e.message);
    RunResult r = RunProgram(kTool, e.args);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "crestline: " + std::string(e.message) + "\n");
  }
  RunResult bare = RunProgram(kTool, {});
  // Calling the tool without a command is an error with its own status, 2; the text is the general
  // usage, without the "crestline: " prefix of other errors.
  EXPECT_EQ(bare.exitCode, 2);
  EXPECT_EQ(bare.err, general.out);  // no command: the usage, as an error
}

TEST(ModuleInfo, WritesTheClassesOfTheModule) {
  TempDir dir;
  // The version differs from the 1.0.0 of the classes on purpose, so the check below shows that it
  // was taken from the command line.
  RunResult r = RunProgram(kModuleInfo, {kBundle, "--version", "1.2.3", "--sub-categories",
                                         "Fx|Distortion", "--out", dir / "moduleinfo.json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  JsonValue doc = JsonValue::Parse(ReadFile(dir / "moduleinfo.json"));
  // The info command reads the same module independently, which gives ids and names to compare
  // with instead of copies written into the test.
  JsonValue info = JsonValue::Parse(RunProgram(kTool, {"info", "--json", kBundle}).out);
  EXPECT_EQ(doc["Name"].string, "Crestline");
  EXPECT_EQ(doc["Version"].string, "1.2.3");
  EXPECT_EQ(doc["Factory Info"]["Vendor"].string, "Tessel Audio Project");
  EXPECT_TRUE(doc["Factory Info"]["Flags"]["Unicode"].boolean);
  ASSERT_EQ(doc["Classes"].array.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const auto& c = doc["Classes"][i];
    EXPECT_EQ(c["CID"].string, info["classes"][i]["cid"].string);
    EXPECT_EQ(c["Name"].string, info["classes"][i]["name"].string);
    EXPECT_EQ(c["Category"].string, "Audio Module Class");
    EXPECT_EQ(c["Cardinality"].number, 2147483647);
    // The single argument "Fx|Distortion" is split at the bar into two array entries.
    ASSERT_EQ(c["Sub Categories"].array.size(), 2u);
    EXPECT_EQ(c["Sub Categories"][1].string, "Distortion");
  }
  // The build keeps a generated copy in the bundle itself.
  EXPECT_TRUE(FileExists(kBundle + "/Contents/Resources/moduleinfo.json"));
}

TEST(CrestlineDemo, RendersEveryProgram) {
  TempDir dir;
  RunResult r = RunProgram(kTool, {"demo", kBundle, "--out-dir", dir.path()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // File names derive from program names: lower case, hyphens for spaces, punctuation dropped, so
  // "Clip Art!" becomes clip-art. A new or renamed program needs a change here and in the file
  // count below.
  const char* files[] = {"default",   "bypass",      "light",    "normal", "more",
                         "even-more", "true-bypass", "clip-art", "rippler"};
  long frames = -1;
  for (const char* f : files) {
    std::string path = dir / ("demo-" + std::string(f) + ".wav");
    ASSERT_TRUE(FileExists(path)) << path << "\n" << r.out;
    Audio a = ReadAudio(path);
    EXPECT_EQ(a.channels, 2);
    EXPECT_EQ(a.rate, 48000);
    // The first file sets the length, with -1 meaning none read yet, and the remaining files must
    // match it.
    if (frames < 0) frames = a.frames();
    EXPECT_EQ(a.frames(), frames);
    EXPECT_NE(r.out.find(path), std::string::npos);
  }
  EXPECT_GT(frames, 48000 * 3);
  EXPECT_EQ(dir.List().size(), 9u);
  // Bypass clips the over-full-scale demo at exactly full scale.
  Audio bypass = ReadAudio(dir / "demo-bypass.wav");
  float peak = 0;
  for (float x : bypass.samples) peak = std::max(peak, std::fabs(x));
  // Equality checks both directions: the demo does reach full scale, and no sample goes beyond it.
  EXPECT_EQ(peak, 1.0f);
}

// Every error: one "crestline: " line naming the problem, a non-zero exit,
// and no output file (nor a temporary one) left behind.
TEST(CrestlineErrors, ReportOneLineAndLeaveNoOutput) {
  TempDir dir;
  WriteAudio(dir / "in.wav", testSignal(200), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  Audio three{3, kRate, std::vector<float>(3 * 10, 0.1f)};
  WriteAudio(dir / "three.wav", three, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  WriteFile(dir / "junk.so", "this is not a shared object");
  WriteFile(dir / "junk.wav", "RIFF but not really a wave file");
  WriteFile(dir / "junk.state", "KESTRL but not a state");
  // A good preset, and damaged copies of it.
  ASSERT_EQ(RunProgram(kTool, {"state", kBundle, "--out", dir / "good.vstpreset"}).exitCode, 0);
  const std::string good = ReadFile(dir / "good.vstpreset");
  // Overwrites as many bytes as it is given, so the file keeps its length and later offsets stay
  // valid; each copy is then wrong in one field only.
  auto damaged = [&](const std::string& name, size_t at, const std::string& bytes) {
    std::string b = good;
    b.replace(at, bytes.size(), bytes);
    WriteFile(dir / name, b);
  };
  // The chunk list comes at the end of a preset, so the last "List" is searched for; the same four
  // bytes could occur earlier inside the state data.
  const size_t list = good.rfind("List");
  damaged("header.vstpreset", 0, "VST4");
  damaged("foreign.vstpreset", 8, "0123456789ABCDEF0123456789ABCDEF");  // no class of the module
  damaged("list.vstpreset", list, "Lost");
  // The entry count follows the "List" mark as a little-endian 32-bit number, here 64. The
  // explicit length is needed because the literal contains zero bytes, at which a plain conversion
  // would stop.
  damaged("count.vstpreset", list + 4, std::string("\x40\0\0\0", 4));
  // Bytes 40 to 47 of the header hold the position of the chunk list, after the mark (4), the
  // version (4) and the class id (32). 65535 puts it past the end of the file.
  damaged("listat.vstpreset", 40, std::string("\xFF\xFF\0\0\0\0\0\0", 8));
  // The first entry starts at list + 8 with a 4-byte id and an 8-byte offset, so its size is 12
  // bytes further on. A size of 16777215 makes the chunk run out of the file.
  damaged("chunk.vstpreset", list + 8 + 12, std::string("\xFF\xFF\xFF\0\0\0\0\0", 8));
  // The full header takes 48 bytes, so 30 cut it off in the middle of the class id.
  WriteFile(dir / "short.vstpreset", good.substr(0, 30));
  const std::string in = dir / "in.wav", out = dir / "out.wav";
  // Starts from a command that is complete and valid, so a failure can come only from the extra
  // arguments. Passing "--in" again is how the duplicate case is made.
  auto render = [&](std::vector<std::string> extra) {
    std::vector<std::string> a = {"render", kBundle, "--in", in, "--out", out};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  };
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each message is a fragment that must occur in the error line. The cases share one folder, and
  // none may create out.wav, which also serves as the --out-dir of several analyze cases.
  const Case cases[] = {
      {{"render", dir / "missing.vst3", "--in", in, "--out", out}, "cannot load"},
      {{"render", dir / "junk.so", "--in", in, "--out", out}, "cannot load"},
      {{"render", kNoFactory, "--in", in, "--out", out}, "does not export GetPluginFactory"},
      {{"info", kNoFactory}, "does not export GetPluginFactory"},
      {render({"--class", "5"}), "no class 5"},
      {render({"--class", "Nope"}), "no class named \"Nope\""},
      {{"render", kBundle, "--in", dir / "missing.wav", "--out", out}, "cannot read"},
      {{"render", kBundle, "--in", dir / "junk.wav", "--out", out}, "cannot read"},
      {{"render", kBundle, "--in", dir / "three.wav", "--out", out}, "has 3 channels"},
      // The input is checked before the output is made: the error names the input.
      {{"render", kBundle, "--in", dir / "three.wav", "--out", dir / "no/such/folder/o.wav"},
       "three.wav has 3 channels"},
      {render({"--param", "0=7dB"}),
       "parameter 0 (\"Input Gain\") does not accept \"7dB\": give -6..6 dB, or 0..1n"},
      {render({"--param", "0=1.5n"}), "does not accept \"1.5n\""},
      {render({"--param", "0=loud"}), "parameter 0 (\"Input Gain\") does not accept \"loud\""},
      {render({"--param", "1=2.5"}), "give a whole number 1..16"},
      {render({"--param", "1=17"}), "give a whole number 1..16"},
      {render({"--param", "8=Maybe"}), "does not accept \"Maybe\": give one of Off, On, or 0..1n"},
      {render({"--param", "Program=3"}), "give one of Default, Bypass, Light,"},
      {render({"--param", "42=0.5"}), "no parameter with id 42"},
      {render({"--param", "Gain=1"}), "no parameter with id or title \"Gain\""},
      {render({"--param", "0"}), "PARAM=VALUE"},
      {render({"--automate", "7:0:9dB"}), "parameter 7 (\"Output Gain\") does not accept"},
      {render({"--automate", "7:-1:0.5"}), "invalid time"},
      {render({"--automate", "7:1"}), "PARAM:SECONDS:VALUE"},
      {render({"--program", "Nope"}), "no program named \"Nope\""},
      {render({"--program", "9"}), "no program 9"},
      {render({"--block", "0"}), "invalid block size"},
      {render({"--state-in", dir / "junk.state"}), "refused the state"},
      {render({"--frobnicate"}), "unknown option --frobnicate"},
      // Fails after the audio is rendered into its temporary file.
      {render({"--state-out", dir / "no/such/folder/s.bin"}), "cannot write"},
      {render({"--in", in}), "given more than once"},
      {{"render", kBundle, "--in", in}, "needs --out"},
      {{"render", kBundle, "--in", in, "--out"}, "needs a value"},
      {{"state", kBundle}, "needs --in FILE or --out FILE"},
      {{"state", kBundle, "--in", dir / "junk.state"}, "refused the state"},
      {{"bounce", kBundle}, "unknown command"},
      {{"analyze", kBundle}, "analyze needs --out-dir DIR"},
      {{"analyze", kBundle, "--out-dir", out, "--rate", "0"}, "invalid sample rate \"0\""},
      {{"analyze", kBundle, "--out-dir", out, "--rate", "fast"}, "invalid sample rate"},
      {{"analyze", kBundle, "--out-dir", out, "--jobs", "0"}, "invalid job count \"0\""},
      {{"analyze", kBundle, "--out-dir", out, "--jobs", "2.5"}, "invalid job count"},
      {{"analyze", kBundle, "--out-dir", out, "--program", "1", "--all-programs"}, "not both"},
      {{"analyze", kBundle, "--out-dir", out, "--program", "Nope"}, "no program named"},
      {{"analyze", kBundle, "--out-dir", out, "--param", "1=2.5"}, "does not accept \"2.5\""},
      {{"analyze", kBundle, "--out-dir", out, "--class", "7"}, "no class 7"},
      {{"analyze", kBundle, "--out-dir", in}, "not a folder"},
      {render({"--class", "1", "--state-in", dir / "good.vstpreset"}),
       "is a preset of \"Crestline\", not of \"Crestline (2008)\""},
      {{"state", kBundle, "--class", "1", "--in", dir / "good.vstpreset"},
       "is a preset of \"Crestline\""},
      {render({"--state-in", dir / "foreign.vstpreset"}),
       "is a preset of another plug-in (class 0123456789ABCDEF0123456789ABCDEF), not of "
       "\"Crestline\""},
      {{"state", kBundle, "--in", dir / "foreign.vstpreset"}, "is a preset of another plug-in"},
      {render({"--state-in", dir / "header.vstpreset"}), "no VST3 preset header"},
      {render({"--state-in", dir / "short.vstpreset"}), "no VST3 preset header"},
      {render({"--state-in", dir / "list.vstpreset"}), "the chunk list is damaged"},
      {render({"--state-in", dir / "count.vstpreset"}), "the chunk list is damaged"},
      {render({"--state-in", dir / "listat.vstpreset"}), "the chunk list lies outside the file"},
      {render({"--state-in", dir / "chunk.vstpreset"}), "chunk \"Comp\" points outside the file"},
      {{"state", kBundle, "--in", dir / "chunk.vstpreset"}, "points outside the file"},
      {{"demo", kBundle, "--out-dir", in}, "not a folder"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    RunResult r = RunProgram(kTool, c.args);
    EXPECT_NE(r.exitCode, 0) << shown;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(r.err.rfind("crestline: ", 0), 0u) << shown << "\n" << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << "\n" << r.err;
    EXPECT_FALSE(FileExists(out)) << shown;
    // The folder is checked after each case, so the first failure names the command that left the
    // file behind.
    for (const auto& name : dir.List()) {
      EXPECT_EQ(name.find(".tmp-"), std::string::npos) << shown << " left " << name;
    }
  }
}

TEST(CrestlineErrors, InterruptedRenderLeavesNothingAndKeepsTheOldOutput) {
  TempDir dir;
  // Thirty seconds of stereo, 2,880,000 samples, keep the render busy long enough for the signal
  // to arrive while it is still running.
  Audio in{2, kRate, std::vector<float>(2 * 30 * kRate, 0.5f)};
  WriteAudio(dir / "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  WriteFile(dir / "out.wav", "previous take");
  int pid = StartProgram(kTool, {"render", kBundle, "--in", dir / "in.wav", "--out",
                                 dir / "out.wav", "--program", "Even More"});
  ASSERT_GT(pid, 0);
  // Interrupt once the temporary output exists.
  bool sawTemp = false;
  // Waits at most 2000 * 5 ms, about 10 s, so a render that never makes a temporary file fails the
  // test instead of hanging it.
  for (int i = 0; i < 2000 && !sawTemp; ++i) {
    for (const auto& name : dir.List())
      sawTemp = sawTemp || name.find(".tmp-") != std::string::npos;
    if (!sawTemp) usleep(5000);
  }
  // The signal and the wait come before the check of sawTemp, because a failed ASSERT returns at
  // once and would leave the child process running.
  kill(pid, SIGINT);
  int code = WaitProgram(pid);
  ASSERT_TRUE(sawTemp);
  EXPECT_NE(code, 0);
  auto names = dir.List();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"in.wav", "out.wav"}));
  // The old content must survive, which holds only if the tool writes elsewhere and replaces the
  // output after a complete render.
  EXPECT_EQ(ReadFile(dir / "out.wav"), "previous take");
}

}  // namespace
}  // namespace kestrel::tools::test
