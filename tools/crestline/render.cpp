// render and demo: stream audio through an instance block by block.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>

#include "../common/failure.h"
#include "../common/temp_output.h"
#include "audio_file.h"
#include "block_renderer.h"
#include "commands.h"
#include "demo_signal.h"
#include "levels.h"
#include "progress.h"
#include "setup.h"
#include "values.h"

namespace kestrel::tools {
namespace {

constexpr int32_t kDefaultBlock = 512;
// 1048576 samples; twice this, the interleaved index range in renderThrough, still fits an
// int32_t.
constexpr int32_t kMaxBlock = 1 << 20;

// Each meter takes both channels interleaved, so a side gets one peak and one RMS figure for left
// and right together.
struct Levels {
  LevelMeter in, out;
};

// Source: fills up to n samples per channel, returns how many (0 at the end).
using Source = std::function<int32_t(float* left, float* right, int32_t n)>;
// Sink: takes n processed samples per channel.
using Sink = std::function<void(const float* left, const float* right, int32_t n)>;

// Pulls blocks from source, runs them through the instance and pushes the results to sink until
// source returns 0. Levels are metered on the way, before and after the plug-in. The instance must
// already be configured; processing is started and stopped here. progress and undelivered may be
// null.
Levels renderThrough(Instance& instance, double rate, int32_t block,
                     std::vector<AutomationPoint> points, int64_t totalFrames, const Source& source,
                     const Sink& sink, ProgressBar* progress, size_t* undelivered) {
  instance.StartProcessing(rate, block, vst3::kOffline);
  BlockRenderer renderer(instance, rate, block, std::move(points), vst3::kOffline);
  // Sized once for a full block and reused; a shorter block, such as the last one, fills just the
  // front.
  std::vector<float> inL(static_cast<size_t>(block)), inR(inL.size()), outL(inL.size()),
      outR(inL.size()), inter(inL.size() * 2);
  Levels levels;
  for (;;) {
    int32_t n = source(inL.data(), inR.data(), block);
    // The source alone ends the loop. totalFrames is used for nothing but the progress bar.
    if (n <= 0) break;
    renderer.Run(inL.data(), inR.data(), outL.data(), outR.data(), n);
    for (int32_t i = 0; i < n; ++i) {
      inter[2 * i] = inL[i];
      inter[2 * i + 1] = inR[i];
    }
    // The meter is given a count of single values, not frames: 512 stereo frames are 1024 values.
    levels.in.Add(inter.data(), 2 * int64_t(n));
    for (int32_t i = 0; i < n; ++i) {
      inter[2 * i] = outL[i];
      inter[2 * i + 1] = outR[i];
    }
    levels.out.Add(inter.data(), 2 * int64_t(n));
    sink(outL.data(), outR.data(), n);
    if (progress != nullptr) progress->Update(renderer.position(), totalFrames);
  }
  // Clears the bar now, so that later messages start on a clean terminal line.
  if (progress != nullptr) progress->Finish();
  instance.StopProcessing();
  // Read after the last block, when the points still waiting are those the input was too short to
  // reach.
  if (undelivered != nullptr) *undelivered = renderer.undeliveredPoints();
  return levels;
}

// A sink that interleaves the two channels into a stereo file.
Sink interleaveInto(AudioWriter& writer) {
  // The closure keeps a reference to writer, which must outlive the sink. It owns the frames
  // buffer, hence mutable, and reuses it from block to block.
  return
      [&writer, frames = std::vector<float>()](const float* l, const float* r, int32_t n) mutable {
        frames.resize(static_cast<size_t>(2 * n));
        for (int32_t i = 0; i < n; ++i) {
          frames[2 * i] = l[i];
          frames[2 * i + 1] = r[i];
        }
        writer.Write(frames.data(), n);
      };
}

// Accepts a decimal number from 1 to 1048576 and fails on anything else; without --block the
// default applies.
int32_t parseBlock(const Options& options) {
  if (!options.Has("block")) return kDefaultBlock;
  std::string text = options.Get("block");
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  // "512x" is refused because strtol stops at the x, leaving *end non-zero; a number too big for
  // long is refused through errno, which is why errno is cleared first.
  if (text.empty() || *end != 0 || errno != 0 || v < 1 || v > kMaxBlock) {
    Fail("invalid block size \"" + text + "\" (1.." + std::to_string(kMaxBlock) + " samples)");
  }
  return static_cast<int32_t>(v);
}

}  // namespace

const CommandLine& RenderCommand() {
  // The option table cannot mark an option as required, so RunRender itself checks for --in and
  // --out. The SECONDS line is added to the shared notes because --automate takes a time as well.
  static const CommandLine line{
      "render",
      "Process an audio file through an instance into a stereo WAV file.",
      {"crestline render BUNDLE --in IN --out OUT.wav [--class N|NAME] [--program N|NAME] "
       "[--param PARAM=VALUE]... [--automate PARAM:SECONDS:VALUE]... [--block N] "
       "[--state-in FILE] [--state-out FILE]"},
      {{"in", "IN", "the input, a mono or stereo file (WAV, FLAC, ...)"},
       {"out", "OUT.wav", "the output, 32-bit float WAV (RF64 if large)"},
       ClassOption(),
       ProgramOption(),
       ParamOption(),
       {"automate", "PARAM:SECONDS:VALUE", "change a parameter at a time (any number of times)",
        true},
       {"block", "N", "samples per process call (default 512)"},
       {"state-in", "FILE", "load a state or preset file first"},
       {"state-out", "FILE", "save the state afterwards (.vstpreset: a preset)"}},
      std::string(kValueNotes) + "SECONDS is a time into the input.\n"};
  return line;
}

const CommandLine& DemoCommand() {
  static const CommandLine line{"demo",
                                "Render the demo signal through every factory program.",
                                {"crestline demo BUNDLE [--out-dir DIR]"},
                                {{"out-dir", "DIR", "where the WAV files go (default: out)"}},
                                ""};
  return line;
}

// Sets up in the order class, input file, instance, automation, output, so a wrong argument is
// reported before the output is opened. The audio is then streamed, and the files are committed
// once both the audio and the optional state are complete.
void RunRender(const std::vector<std::string>& args) {
  Options o = ParseOptions(RenderCommand(), args);
  if (o.positional.size() != 1) Fail("render needs exactly one BUNDLE argument");
  if (!o.Has("in")) Fail("render needs --in IN");
  if (!o.Has("out")) Fail("render needs --out OUT");
  int32_t block = parseBlock(o);

  // Declared before the instance and so destroyed after it; cls is a reference that is used up to
  // the final report.
  Module module(o.positional[0]);
  const ClassDescription& cls = ChooseClass(module, o);
  AudioReader reader(o.Get("in"));
  if (reader.channels() < 1 || reader.channels() > 2) {
    Fail(o.Get("in") + " has " + std::to_string(reader.channels()) +
         " channels; only mono and stereo files can be rendered");
  }
  // The input's rate is used for processing, for placing the automation points and for the output
  // file; nothing here resamples.
  double rate = reader.sampleRate();

  Instance instance(module, cls);
  ConfigureInstance(module, instance, o, "state-in");
  std::vector<AutomationPoint> points;
  for (const auto& text : o.All("automate")) {
    // The points are parsed after ConfigureInstance, against an instance that already has its
    // state, program and parameter values.
    points.push_back(ParseAutomationPoint(instance, text, rate));
  }

  AudioWriter writer(o.Get("out"), 2, static_cast<int>(rate), reader.frames());
  const int channels = reader.channels();
  std::vector<float> interleaved;
  Source source = [&](float* l, float* r, int32_t n) -> int32_t {
    int64_t got = reader.Read(interleaved, n);
    for (int64_t i = 0; i < got; ++i) {
      // In stereo, frame 3 reads values 6 and 7; in mono, channels - 1 is 0 and both sides read
      // value 3.
      l[i] = interleaved[static_cast<size_t>(i * channels)];
      r[i] = interleaved[static_cast<size_t>(i * channels + channels - 1)];  // mono: dual mono
    }
    return static_cast<int32_t>(got);
  };
  Sink sink = interleaveInto(writer);
  ProgressBar progress("rendering");
  size_t undelivered = 0;
  Levels levels = renderThrough(instance, rate, block, points, reader.frames(), source, sink,
                                &progress, &undelivered);

  // Everything is computed before anything is committed.
  std::unique_ptr<TempOutput> stateOut;
  if (o.Has("state-out")) {
    // Taken after the whole render, so this is the instance's state at the end of the input, not
    // the one it started with.
    std::string bytes = StateFileBytes(instance, o.Get("state-out"));
    stateOut = std::make_unique<TempOutput>(o.Get("state-out"));
    stateOut->WriteAll(bytes.data(), bytes.size());
  }
  // The state's temporary file is already filled by now, so a failure while producing it ends the
  // command with neither output committed.
  writer.Commit();
  if (stateOut) stateOut->Commit();

  // Late points do not fail the render. The warning goes to standard error, keeping standard
  // output for the report.
  if (undelivered > 0) {
    std::fprintf(
        stderr,
        "crestline: warning: %zu automation point%s after the end of the input %s ignored\n",
        undelivered, undelivered == 1 ? "" : "s", undelivered == 1 ? "was" : "were");
  }
  std::printf("class   %s\n", cls.name.c_str());
  std::printf("input   %s: %d ch, %.0f Hz, %lld frames (%.2f s)\n", o.Get("in").c_str(), channels,
              rate, static_cast<long long>(reader.frames()), double(reader.frames()) / rate);
  std::printf("output  %s: 2 ch, %s\n", o.Get("out").c_str(), writer.formatName());
  std::printf("input   peak %-14s RMS %s\n", LevelMeter::FormatDb(levels.in.peakDb()).c_str(),
              LevelMeter::FormatDb(levels.in.rmsDb()).c_str());
  std::printf("output  peak %-14s RMS %s\n", LevelMeter::FormatDb(levels.out.peakDb()).c_str(),
              LevelMeter::FormatDb(levels.out.rmsDb()).c_str());
  if (stateOut) std::printf("state   %s\n", o.Get("state-out").c_str());
}

// Renders one and the same signal through every program of the first list, each into its own file,
// and prints the level table after the last render.
void RunDemo(const std::vector<std::string>& args) {
  Options o = ParseOptions(DemoCommand(), args);
  if (o.positional.size() != 1) Fail("demo needs exactly one BUNDLE argument");
  std::string dir = o.Get("out-dir", "out");

  Module module(o.positional[0]);
  const ClassDescription& cls = module.FirstEffectClass();
  std::vector<std::string> programs;
  {
    // Used to read the program names, then destroyed at the end of the block. Having no programs
    // is an error here, which also guarantees that rows is not empty below.
    Instance probe(module, cls);
    auto lists = probe.ProgramLists();
    if (lists.empty() || lists[0].programs.empty()) {
      Fail("class \"" + cls.name + "\" has no factory programs to demonstrate");
    }
    programs = lists[0].programs;
  }
  MakeFolders(dir);

  const StereoSignal signal = MakeDemoSignal();
  const auto total = static_cast<int64_t>(signal.left.size());
  // Counts how often each file-safe name has come up, since different program names can reduce to
  // the same one.
  std::map<std::string, int> used;
  struct Row {
    std::string program, file;
    Levels levels;
  };
  std::vector<Row> rows;
  for (size_t p = 0; p < programs.size(); ++p) {
    std::string safe = FileSafeName(programs[p]);
    // A name without any usable character, such as "!!!" at index 2, becomes "program-2".
    if (safe.empty()) safe = "program-" + std::to_string(p);
    // n is the count before the increment: the first "lead" gets 0 and stays as it is, the second
    // gets 1 and becomes "lead-2".
    if (int n = used[safe]++; n > 0) safe += "-" + std::to_string(n + 1);
    std::string file = dir + "/demo-" + safe + ".wav";

    // A new instance per program, so no sound or setting carries over from the one before.
    Instance instance(module, cls);
    instance.SelectProgram(static_cast<int32_t>(p));
    AudioWriter writer(file, 2, kDemoSampleRate);
    int64_t pos = 0;
    Source source = [&](float* l, float* r, int32_t n) -> int32_t {
      // With 1300 frames in all and blocks of 512, the calls return 512, 512, 276 and then 0,
      // which ends the render.
      int32_t m = static_cast<int32_t>(std::min<int64_t>(n, total - pos));
      std::copy_n(signal.left.begin() + pos, m, l);
      std::copy_n(signal.right.begin() + pos, m, r);
      pos += m;
      return m;
    };
    Sink sink = interleaveInto(writer);
    Levels levels = renderThrough(instance, kDemoSampleRate, kDefaultBlock, {}, total, source, sink,
                                  nullptr, nullptr);
    // Committed program by program: files already finished stay if a later program fails.
    writer.Commit();
    rows.push_back({programs[p], file, levels});
  }

  std::printf("demo signal: %.2f s, %d Hz stereo, class \"%s\"\n", double(total) / kDemoSampleRate,
              kDemoSampleRate, cls.name.c_str());
  // The starting widths are the lengths of the headings "program" and "file"; longer entries widen
  // the columns.
  size_t wName = 7, wFile = 4;
  for (const auto& r : rows) {
    wName = std::max(wName, r.program.size());
    wFile = std::max(wFile, r.file.size());
  }
  std::printf("%-*s  %-*s  %14s  %14s\n", int(wName), "program", int(wFile), "file", "peak", "RMS");
  // Every program got the same input, so the first row's input levels stand for all of them.
  std::printf("%-*s  %-*s  %14s  %14s\n", int(wName), "(input)", int(wFile), "-",
              LevelMeter::FormatDb(rows[0].levels.in.peakDb()).c_str(),
              LevelMeter::FormatDb(rows[0].levels.in.rmsDb()).c_str());
  for (const auto& r : rows) {
    std::printf("%-*s  %-*s  %14s  %14s\n", int(wName), r.program.c_str(), int(wFile),
                r.file.c_str(), LevelMeter::FormatDb(r.levels.out.peakDb()).c_str(),
                LevelMeter::FormatDb(r.levels.out.rmsDb()).c_str());
  }
}

}  // namespace kestrel::tools
