// analyze: what the effect does to a signal, measured through the plug-in's
// process call as a measurement host does, written as PNG plots, report.json
// and report.md. A plain hard clip at the host rate (no oversampling) is
// measured beside every program as the baseline.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <exception>
#include <map>
#include <thread>

#include "../common/failure.h"
#include "../common/json.h"
#include "../common/temp_output.h"
#include "analysis/chart.h"
#include "analysis/measurements.h"
#include "analysis/plugin_process.h"
#include "build_version.h"
#include "commands.h"
#include "options.h"
#include "setup.h"
#include "values.h"

namespace kestrel::tools {
namespace {

using namespace analysis;

// A power of two, as SpectrumAnalyzer requires; at 44100 Hz a bin is about 0.67 Hz wide.
constexpr size_t kFftSize = 65536;
constexpr size_t kSettle = 8192;  // samples before the analysed block
constexpr int32_t kBlock = 4096;
constexpr double kDriveDb = 6.0;          // the sines' level over full scale
constexpr double kResponseHeight = 0.01;  // -40 dBFS
constexpr double kToneHz[] = {1000, 5000, 10000, 15000};
constexpr int kWidth = 1600, kHeight = 900;

constexpr Rgba kPlugin{32, 96, 200, 255};
constexpr Rgba kBaseline{170, 172, 180, 255};
constexpr Rgba kHarmonic{30, 150, 70, 255};
constexpr Rgba kAlias{210, 40, 40, 255};

// Gives 44100 without --rate. The range test is negated so that a NaN, which fails both
// comparisons, is refused too; 44100.5 fails the floor test. Later code relies on a whole number
// when it casts the rate to size_t.
double parseRate(const Options& o) {
  if (!o.Has("rate")) return 44100;
  const std::string text = o.Get("rate");
  double r = 0;
  if (!ParseDecimal(text, &r) || !(r >= 8000 && r <= 384000) || r != std::floor(r)) {
    Fail("invalid sample rate \"" + text + "\" (a whole number of Hz, 8000..384000)");
  }
  return r;
}

// Formats with a fixed number of decimals: fixed(5.96) gives 6.0 and fixed(44100, 0) gives 44100.
// Infinite levels are spelled out here, so they read the same on every C library.
std::string fixed(double v, int decimals = 1) {
  if (!std::isfinite(v)) return v < 0 ? "-inf" : "inf";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// What one job yields: measureProgram fills the measurements, and the worker in RunAnalyze adds
// the plot names afterwards. tones[i] has the same frequency as baseline[i]; plots and reports
// pair them by index.
struct ProgramReport {
  std::string className, programName;
  std::vector<ToneResult> tones;
  TransferCurve transfer;
  Response response;
  uint32_t reportedLatency = 0;
  std::string aliasingPng, transferPng, responsePng;  // relative to the out dir
};

// Peak level of each pixel column of a spectrum panel, so narrow components
// stay visible however many bins share a column.
void spectrumColumns(const PowerSpectrum& s, int columns, std::vector<double>& xs,
                     std::vector<double>& ys) {
  // Integer division splits the bins without gaps: 32769 bins over 690 columns give bins 0 to 46
  // to the first column and 47 to 93 to the second. With fewer bins than columns, the a + 1 still
  // gives every column one bin.
  const size_t bins = s.levelDb.size();
  for (int c = 0; c < columns; ++c) {
    const size_t a = bins * static_cast<size_t>(c) / static_cast<size_t>(columns);
    const size_t b =
        std::max(a + 1, bins * static_cast<size_t>(c + 1) / static_cast<size_t>(columns));
    // Below the -300 dB floor that Analyze puts under levelDb, so the first bin of a column
    // replaces it.
    double peak = -400;
    size_t at = a;
    for (size_t k = a; k < b && k < bins; ++k) {
      if (s.levelDb[k] > peak) {
        peak = s.levelDb[k];
        at = k;
      }
    }
    // The peak's own frequency, not the column's centre, so that a spike lines up with the marker
    // drawn for it.
    xs.push_back(double(at) * s.binHz);
    ys.push_back(peak);
  }
}

std::string aliasLegend(const std::string& who, const ToneResult& t) {
  return who + ": max " + (t.hasAlias ? fixed(t.strongestAlias.dbc) : std::string("-")) +
         ", total " + fixed(t.totalAliasDbc) + " dBc";
}

void drawAliasing(const ProgramReport& r, const std::vector<ToneResult>& baseline, double rate,
                  const std::string& path) {
  Figure fig(kWidth, kHeight,
             r.className + " \xC2\xB7 " + r.programName + " \xE2\x80\x94 aliasing of sines " +
                 fixed(kDriveDb, 0) + " dB over full scale at " + fixed(rate, 0) + " Hz");
  const double nyquist = rate / 2;
  for (size_t i = 0; i < r.tones.size(); ++i) {
    const ToneResult& t = r.tones[i];
    // Two panels a row: i = 3 lands at x 805, y 480. Its 410 pixels of height end at 890 of 900,
    // so the figure has room for four tones, the number in kToneHz.
    const double px = 10 + (i % 2) * 795.0, py = 60 + (i / 2) * 420.0;
    Axis x{0,
           nyquist,
           false,
           "frequency (Hz)",
           StepTicks(0, nyquist, nyquist > 30000 ? 5000 : 2000),
           HertzText};
    // Headroom above 0 dBFS keeps the legend clear of the spectrum.
    Axis y{-160, 48, false, "dBFS", StepTicks(-160, 0, 20), NumberText};
    Panel panel(fig, px, py, 785, 410, x, y,
                HertzText(t.requestedHz) + " sine (" + fixed(t.hz) + " Hz)");
    std::vector<double> bx, by, sx, sy;
    spectrumColumns(baseline[i].spectrum, 690, bx, by);
    spectrumColumns(t.spectrum, 690, sx, sy);
    panel.Line(bx, by, kBaseline, 1.3);
    panel.Line(sx, sy, kPlugin, 1.5);
    std::vector<double> hx, hy, ax, ay;
    const double fundamental = t.fundamentalDbfs;
    for (const auto& h : t.harmonics) {
      // Components less than 10 dB above the noise floor get no marker, since they could be mere
      // bumps in the noise; report.json doesn't apply this limit. The axis is absolute, so the
      // fundamental's level is added back: 2 dBFS and a harmonic at -40 dBc plot at -38.
      if (h.dbc < t.noiseFloorDbc + 10) continue;
      hx.push_back(h.hz);
      hy.push_back(fundamental + h.dbc);
    }
    for (const auto& a : t.aliases) {
      if (a.dbc < t.noiseFloorDbc + 10 || ax.size() >= 40) continue;
      ax.push_back(a.hz);
      ay.push_back(fundamental + a.dbc);
    }
    panel.Markers(hx, hy, Panel::Mark::Circle, kHarmonic, 10);
    panel.Markers(ax, ay, Panel::Mark::Cross, kAlias, 10);
    panel.Legend(aliasLegend(r.programName, t), kPlugin);
    panel.Legend(aliasLegend("hard clip", baseline[i]), kBaseline);
    panel.Legend("o harmonics   x aliases", kAlias);
  }
  fig.SavePng(path);
}

void drawTransfer(const ProgramReport& r, const std::string& path) {
  Figure fig(kWidth, kHeight,
             r.className + " \xC2\xB7 " + r.programName +
                 " \xE2\x80\x94 transfer curve (slow ramp from -2 to +2)");
  Axis x{-2, 2, false, "input (full scale = 1)", StepTicks(-2, 2, 0.25), NumberText};
  Axis y{-1.5, 1.5, false, "output", StepTicks(-1.5, 1.5, 0.25), NumberText};
  Panel panel(fig, 200, 60, 1200, 830, x, y, "output against input");
  // A hard clip is straight between its corners, so four points draw it exactly: flat at -1 up to
  // input -1, slope 1 to input 1, then flat at 1.
  panel.Line({-2, -1, 1, 2}, {-1, -1, 1, 1}, kBaseline, 2.5);
  panel.Line(r.transfer.input, r.transfer.output, kPlugin, 2);
  panel.Legend(r.programName, kPlugin);
  panel.Legend("hard clip", kBaseline);
  fig.SavePng(path);
}

struct ResponseCurves {
  std::vector<double> hz, db, degrees;
};

// The bin nearest `hz`, and the response's level in dB at bin `k`.
size_t binNear(const Response& r, double hz) {
  // With a binHz of 0.5, 1000.2 Hz gives bin 2000. The clamp covers rounding past the last bin;
  // the response must not be empty, since size() - 1 would wrap around.
  return std::min(static_cast<size_t>(std::lround(hz / r.binHz)), r.transfer.size() - 1);
}
double levelDb(const Response& r, size_t k) {
  // The floor turns a zero bin into -240 dB instead of minus infinity.
  return 20 * std::log10(std::max(std::abs(r.transfer[k]), 1e-12));
}

ResponseCurves responseCurves(const Response& r, double rate) {
  ResponseCurves c;
  const double nyquist = rate / 2;
  for (int i = 0; i <= 800; ++i) {
    // Equal ratios from 10 Hz to Nyquist suit the logarithmic axis: at 44100 Hz, i = 400 is about
    // 470 Hz and i = 800 is 22050 Hz. At the low end the points can lie closer than the bins and
    // repeat one.
    const double f = 10 * std::pow(nyquist / 10, i / 800.0);
    const size_t k = binNear(r, f);
    c.hz.push_back(f);
    c.db.push_back(levelDb(r, k));
    c.degrees.push_back(std::arg(r.transfer[k]) * 180 / M_PI);
  }
  return c;
}

double gainAt(const Response& r, double hz) {
  return levelDb(r, binNear(r, hz));
}

// The lowest frequency above 1 kHz where the gain is 3 dB below its 1 kHz value.
double cornerHz(const Response& r) {
  const double ref = gainAt(r, 1000);
  // The division truncates, so the search starts at the bin at or just below 1 kHz. The first bin
  // under the threshold wins: with -0.5 dB at 1 kHz, the first one below -3.5 dB.
  for (size_t k = static_cast<size_t>(1000 / r.binHz); k < r.transfer.size(); ++k) {
    if (levelDb(r, k) < ref - 3) return k * r.binHz;
  }
  // No bin fell that far, so the last bin's frequency is returned; a corner at the top of the
  // spectrum can therefore mean that there is none.
  return (r.transfer.size() - 1) * r.binHz;
}

void drawResponse(const ProgramReport& r, double rate, const std::string& path) {
  Figure fig(kWidth, kHeight,
             r.className + " \xC2\xB7 " + r.programName +
                 " \xE2\x80\x94 response at -40 dBFS; latency reported " +
                 std::to_string(r.reportedLatency) + ", impulse peak at " +
                 std::to_string(r.response.peakDelay) + " samples");
  const ResponseCurves c = responseCurves(r.response, rate);
  const double nyquist = rate / 2;
  Axis x{10, nyquist, true, "frequency (Hz)", FrequencyTicks(10, nyquist), HertzText};
  Panel magnitude(fig, 10, 60, 1580, 420, x,
                  Axis{-48, 6, false, "dB", StepTicks(-48, 6, 6), NumberText}, "magnitude");
  magnitude.Line(c.hz, c.db, kPlugin, 2);
  Panel phase(fig, 10, 480, 1580, 410, x,
              Axis{-180, 180, false, "degrees", StepTicks(-180, 180, 45), NumberText}, "phase");
  phase.Line(c.hz, c.degrees, kPlugin, 1.6);
  fig.SavePng(path);
}

// Builds one entry of an aliasing array, with the hard clip's result for the same tone nested in
// it. Without an alias, strongestAlias stays an empty object, so readers of the report must test
// for its keys.
Json toneJson(const ToneResult& t, const ToneResult& base) {
  Json j = Json::object();
  j["requestedHz"] = t.requestedHz;
  j["hz"] = t.hz;
  j["fundamentalDbfs"] = t.fundamentalDbfs;
  Json& strongest = j["strongestAlias"] = Json::object();
  if (t.hasAlias) {
    strongest["dbc"] = t.strongestAlias.dbc;
    strongest["hz"] = t.strongestAlias.hz;
    strongest["order"] = t.strongestAlias.order;
  }
  j["totalAliasDbc"] = t.totalAliasDbc;
  j["noiseFloorDbc"] = t.noiseFloorDbc;
  Json& harmonics = j["harmonics"] = Json::array();
  for (size_t i = 0; i < t.harmonics.size() && i < 9; ++i) {
    Json& h = harmonics.emplace_back(Json::object());
    h["order"] = t.harmonics[i].order;
    h["hz"] = t.harmonics[i].hz;
    h["dbc"] = t.harmonics[i].dbc;
  }
  Json& b = j["hardClip"] = Json::object();
  b["strongestAliasDbc"] = base.hasAlias ? Json(base.strongestAlias.dbc) : Json();
  b["totalAliasDbc"] = base.totalAliasDbc;
  return j;
}

// The report's name of program `p` of a class whose programs are `names`.
std::string programName(const std::vector<std::string>& names, int32_t p) {
  // -1 stands for a class that is measured as it starts; any other p must be an index into names.
  return p >= 0 ? names[static_cast<size_t>(p)] : std::string("(initial)");
}

// How many programs are measured at once: --jobs, or one per core.
size_t parseJobs(const Options& o) {
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of one.
  if (!o.Has("jobs")) return std::max(1u, std::thread::hardware_concurrency());
  const std::string text = o.Get("jobs");
  double n = 0;
  if (!ParseDecimal(text, &n) || !(n >= 1 && n <= 1024) || n != std::floor(n)) {
    Fail("invalid job count \"" + text + "\" (a whole number, 1..1024)");
  }
  return static_cast<size_t>(n);
}

// Measures program `p` (-1: the class as it starts) of `cls` on an instance
// of its own, with the --param values applied. Any thread; `analyzer` is the
// calling thread's own.
ProgramReport measureProgram(const Module& module, const ClassDescription& cls, int32_t p,
                             const std::string& name, const std::vector<std::string>& params,
                             SpectrumAnalyzer& analyzer, double rate,
                             const std::vector<double>& tones, double drive) {
  Instance instance(module, cls);
  // The program goes first and the --param values second, so that they adjust the chosen program
  // and are not replaced by it.
  if (p >= 0) instance.SelectProgram(p);
  for (const auto& text : params) {
    ParamAssignment a = ParseParamAssignment(instance, text);
    instance.SetNormalized(a.id, a.value);
  }
  ProgramReport r;
  r.className = cls.name;
  r.programName = name;
  // process captures plugin by reference, so plugin has to outlive the calls below. Each call
  // restarts the instance, which keeps one measurement's tail out of the next.
  PluginProcess plugin(instance, rate, kBlock);
  Process process = [&plugin](const std::vector<float>& in) { return plugin(in); };
  // The response has to come first: its run sets reportedLatency, which is 0 before any call, and
  // its peakDelay goes into MeasureTransfer.
  r.response = MeasureResponse(process, rate, kResponseHeight, kFftSize);
  r.reportedLatency = plugin.reportedLatency();
  for (double f : tones) r.tones.push_back(MeasureTone(process, analyzer, rate, f, drive, kSettle));
  r.transfer = MeasureTransfer(process, static_cast<size_t>(rate), r.response.peakDelay);
  return r;
}

}  // namespace

const CommandLine& AnalyzeCommand() {
  static const CommandLine line{
      "analyze",
      "Measure aliasing, transfer curve, response and latency; plot them.",
      {"crestline analyze BUNDLE --out-dir DIR [--class N|NAME] "
       "[--program N|NAME|--all-programs] [--param PARAM=VALUE]... [--rate R] [--jobs N]"},
      {{"out-dir", "DIR", "where the plots and reports go"},
       {"class", "N|NAME", "this class only (default: every effect class)"},
       ProgramOption(),
       {"all-programs", "", "every factory program (default: the first)"},
       ParamOption(),
       {"rate", "R", "the sample rate in Hz (default 44100)"},
       {"jobs", "N", "programs measured at once (default: one per core)"}},
      kValueNotes};
  return line;
}

// Works in phases: check the options, choose the programs of every class, measure the hard clip
// once, name the files, measure and plot the programs in threads, then join and write both reports
// from the collected results. The module, the baseline, the tones and the options are shared by
// the threads and must not change while they run.
void RunAnalyze(const std::vector<std::string>& args) {
  Options o = ParseOptions(AnalyzeCommand(), args);
  if (o.positional.size() != 1) Fail("analyze needs exactly one BUNDLE argument");
  if (!o.Has("out-dir")) Fail("analyze needs --out-dir DIR");
  if (o.Has("program") && o.flags.count("all-programs")) {
    Fail("analyze takes --program or --all-programs, not both");
  }
  const double rate = parseRate(o);
  const size_t jobCount = parseJobs(o);
  const std::string dir = o.Get("out-dir");
  const auto started = std::chrono::steady_clock::now();

  Module module(o.positional[0]);
  std::vector<const ClassDescription*> classes;
  if (o.Has("class")) {
    classes.push_back(&module.FindClass(o.Get("class")));
  } else {
    for (const auto& c : module.Classes())
      if (c.IsAudioEffect()) classes.push_back(&c);
  }
  if (classes.empty()) Fail(module.path() + " has no audio effect class");

  // Which programs of each class, checked before anything is measured.
  std::vector<std::vector<int32_t>> chosen;
  std::vector<std::vector<std::string>> names;
  for (const ClassDescription* cls : classes) {
    // A short-lived instance for looking up programs and parameters only; measureProgram makes a
    // fresh one for the measurement.
    Instance probe(module, *cls);
    auto lists = probe.ProgramLists();
    std::vector<std::string> programs =
        lists.empty() ? std::vector<std::string>{} : lists[0].programs;
    std::vector<int32_t> picks;
    // For a class with three programs, --all-programs picks 0, 1 and 2, and neither option picks
    // 0. With no programs, both cases leave picks empty and the class is measured once as -1.
    if (o.flags.count("all-programs")) {
      for (size_t p = 0; p < programs.size(); ++p) picks.push_back(static_cast<int32_t>(p));
    } else if (o.Has("program")) {
      picks.push_back(FindProgram(probe, o.Get("program")));
    } else if (!programs.empty()) {
      picks.push_back(0);
    }
    if (picks.empty()) picks.push_back(-1);  // the class as it starts
    for (const auto& text : o.All("param")) ParseParamAssignment(probe, text);
    chosen.push_back(picks);
    names.push_back(programs);
  }
  MakeFolders(dir);

  SpectrumAnalyzer analyzer(kFftSize);
  // 6 dB over full scale is a factor of 10^(6/20), about 1.995.
  const double drive = std::pow(10.0, kDriveDb / 20);
  std::vector<double> tones;
  // Tones at or above 90% of Nyquist are left out. At 44100 Hz the limit is 19845 Hz and all four
  // stay; at 22050 Hz it is 9922.5 Hz, which keeps 1000 and 5000; the lowest rate, 8000 Hz, still
  // keeps 1000.
  for (double f : kToneHz)
    if (f < rate / 2 * 0.9) tones.push_back(f);
  // The clip doesn't depend on the plug-in, so one measurement serves all programs; baseline[i]
  // answers to tones[i].
  std::vector<ToneResult> baseline;
  for (double f : tones)
    baseline.push_back(MeasureTone(HardClip, analyzer, rate, f, drive, kSettle));

  Json root = Json::object();
  root["tool"] = std::string("crestline ") + kBuildVersion;
  root["module"] = module.path();
  root["sampleRate"] = rate;
  root["driveDb"] = kDriveDb;
  root["fftSize"] = static_cast<int64_t>(kFftSize);
  root["window"] = "Blackman-Harris (4 terms)";
  Json& baseJson = root["hardClip"] = Json::array();
  for (size_t i = 0; i < baseline.size(); ++i)
    baseJson.push_back(toneJson(baseline[i], baseline[i]));
  Json& classesJson = root["classes"] = Json::array();

  std::string md = "# Crestline analysis\n\n";
  md += "Module `" + module.path() + "`, measured by crestline " + kBuildVersion + " at " +
        fixed(rate, 0) + " Hz through the plug-in's process call. Aliasing: sines " +
        fixed(kDriveDb, 0) + " dB over full scale, " + std::to_string(kFftSize) +
        "-point FFT with a Blackman-Harris window after " + std::to_string(kSettle) +
        " samples of settling; each frequency sits on an odd FFT bin, so harmonics (multiples "
        "below Nyquist) and aliases (multiples folded back from above it) are told apart by "
        "frequency. The baseline is a plain hard clip at the host rate, with no oversampling. "
        "Levels in dBc are relative to the fundamental.\n";

  // Every program to measure, in report order, with its file names.
  struct Job {
    size_t classIndex = 0;
    int32_t program = -1;
    std::string base;  // <class>/<program>, relative to the out dir
  };
  std::vector<Job> jobs;
  std::map<std::string, int> usedNames;
  std::vector<std::string> classSlugs;
  for (size_t ci = 0; ci < classes.size(); ++ci) {
    std::string classSlug = FileSafeName(classes[ci]->name);
    if (classSlug.empty()) classSlug = "class-" + std::to_string(classes[ci]->index);
    MakeFolders(dir + "/" + classSlug);
    classSlugs.push_back(classSlug);
    for (int32_t p : chosen[ci]) {
      std::string slug = FileSafeName(programName(names[ci], p));
      if (slug.empty()) slug = "program-" + std::to_string(p);
      // The count before the increment is tested, so a first Lead keeps its name and a second and
      // third become Lead-2 and Lead-3. The key holds the folder, so classes that share a folder
      // name share the counts too.
      if (int n = usedNames[classSlug + "/" + slug]++; n > 0) slug += "-" + std::to_string(n + 1);
      jobs.push_back({ci, p, classSlug + "/" + slug});
    }
  }

  // Each program on an instance of its own, as many at once as there are
  // cores (or --jobs); the reports are put together in order afterwards, so
  // the files are the same however the work was shared.
  std::vector<ProgramReport> reports(jobs.size());
  // Sized up front like reports: a worker writes only to the elements of its own job, so neither
  // vector needs a lock.
  std::vector<std::exception_ptr> failures(jobs.size());
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto worker = [&] {
    // An analyser's buffers serve one thread at a time, so each worker has its own.
    SpectrumAnalyzer own(kFftSize);
    // fetch_add gives each index to one worker, in rising order. Workers stop taking jobs once
    // they see a failure, but a job already taken runs to its end; as all lower indices were taken
    // before the failing one, the lowest failure is recorded.
    for (size_t i; !failed && (i = next.fetch_add(1)) < jobs.size();) {
      const Job& job = jobs[i];
      try {
        reports[i] = measureProgram(module, *classes[job.classIndex], job.program,
                                    programName(names[job.classIndex], job.program), o.All("param"),
                                    own, rate, tones, drive);
        ProgramReport& r = reports[i];
        r.aliasingPng = job.base + "-aliasing.png";
        r.transferPng = job.base + "-transfer.png";
        r.responsePng = job.base + "-response.png";
        drawAliasing(r, baseline, rate, dir + "/" + r.aliasingPng);
        drawTransfer(r, dir + "/" + r.transferPng);
        drawResponse(r, rate, dir + "/" + r.responsePng);
      } catch (...) {
        // An exception that left a thread's function would end the process, so it is stored here
        // and thrown again on the calling thread.
        failures[i] = std::current_exception();
        failed = true;
      }
    }
  };
  const size_t threads = std::min(jobs.size(), jobCount);
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread works as well: three jobs with --jobs 8 make three
  // threads in all, two of them in the pool.
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  // After the joins every result is complete and visible here, so failures and reports can be read
  // without a lock.
  for (auto& t : pool) t.join();
  // The first program that failed, as a run one after another would report.
  for (const auto& f : failures)
    if (f) std::rethrow_exception(f);

  int measured = 0;
  for (size_t ci = 0; ci < classes.size(); ++ci) {
    const ClassDescription& cls = *classes[ci];
    Json& cj = classesJson.emplace_back(Json::object());
    cj["name"] = cls.name;
    cj["cid"] = cls.CidString();
    Json& programsJson = cj["programs"] = Json::array();
    md += "\n## " + cls.name + "\n";

    // Jobs were listed class by class, so this filter yields each class's programs in their chosen
    // order.
    for (size_t i = 0; i < jobs.size(); ++i) {
      if (jobs[i].classIndex != ci) continue;
      const ProgramReport& r = reports[i];
      Json& pj = programsJson.emplace_back(Json::object());
      pj["name"] = r.programName;
      Json& lat = pj["latency"] = Json::object();
      lat["reportedSamples"] = r.reportedLatency;
      lat["impulsePeakSamples"] = static_cast<int64_t>(r.response.peakDelay);
      Json& resp = pj["response"] = Json::object();
      const double gain1k = gainAt(r.response, 1000), corner = cornerHz(r.response);
      resp["gainAt1kHzDb"] = gain1k;
      resp["minus3dBHz"] = corner;
      Json& aliasing = pj["aliasing"] = Json::array();
      for (size_t t = 0; t < r.tones.size(); ++t)
        aliasing.push_back(toneJson(r.tones[t], baseline[t]));
      Json& plots = pj["plots"] = Json::object();
      plots["aliasing"] = r.aliasingPng;
      plots["transfer"] = r.transferPng;
      plots["response"] = r.responsePng;

      md += "\n### " + cls.name + " \xC2\xB7 " + r.programName + "\n\n";
      md += "| sine | strongest alias | total alias | hard clip: strongest | hard clip: total |\n";
      md += "|---|---|---|---|---|\n";
      for (size_t t = 0; t < r.tones.size(); ++t) {
        const ToneResult& tr = r.tones[t];
        const ToneResult& b = baseline[t];
        md += "| " + HertzText(tr.requestedHz) + "Hz | " +
              (tr.hasAlias ? fixed(tr.strongestAlias.dbc) + " dBc at " +
                                 fixed(tr.strongestAlias.hz, 0) + " Hz"
                           : std::string("none")) +
              " | " + fixed(tr.totalAliasDbc) + " dBc | " +
              (b.hasAlias ? fixed(b.strongestAlias.dbc) + " dBc" : std::string("none")) + " | " +
              fixed(b.totalAliasDbc) + " dBc |\n";
      }
      md += "\nLatency: reported " + std::to_string(r.reportedLatency) +
            " samples; the impulse response peaks after " + std::to_string(r.response.peakDelay) +
            " samples. Gain at 1 kHz " + fixed(gain1k, 2) + " dB, -3 dB at " + fixed(corner, 0) +
            " Hz.\n\n";
      md += "![aliasing](" + r.aliasingPng + ")\n\n![transfer curve](" + r.transferPng +
            ")\n\n![response](" + r.responsePng + ")\n";
      ++measured;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  root["programsMeasured"] = measured;
  const std::string json = Dump(root);
  // Both reports are written after all jobs succeeded; a job's failure is rethrown before this
  // point and leaves at most the plots and folders made so far.
  WriteFileAtomically(dir + "/report.json", json.data(), json.size());
  WriteFileAtomically(dir + "/report.md", md.data(), md.size());
  std::printf("analysed %d program%s in %.1f s: %s/report.md\n", measured, measured == 1 ? "" : "s",
              seconds, dir.c_str());
}

}  // namespace kestrel::tools
