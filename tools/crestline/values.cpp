/*
 * Turns command-line text into parameter ids, normalised values, automation points and program
 * indices. The two PARAM parsers split their text, resolve the parameter through FindParameter and
 * hand the rest to ParseParamValue, which returns a value in 0..1. Numbers for non-list parameters
 * are checked against the plug-in's own range before the plug-in converts them, so nothing is
 * silently clamped. Bad input leaves through Fail, which does not return. No state is kept between
 * calls.
 */
#include "values.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "../common/failure.h"
#include "options.h"

namespace kestrel::tools {
namespace {

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Works byte by byte. The cast to unsigned char is needed because tolower is undefined for
// negative char values, which bytes above 127 can be.
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Accepts digits only, so "-1", "+1" and "1.0" are not indices. The limit of 9 digits keeps the
// result at or below 999999999, which fits even a 32-bit long. `out` is written only on success.
bool parseIndex(const std::string& text, long* out) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), ::isdigit) || text.size() > 9) {
    return false;
  }
  *out = std::strtol(text.c_str(), nullptr, 10);
  return true;
}

std::string describe(const ParameterDescription& p) {
  return "parameter " + std::to_string(p.id) + " (\"" + p.title + "\")";
}

// %g keeps six significant digits and drops trailing zeros: 0.5 prints as "0.5" and 1234567 as
// "1.23457e+06".
std::string fmt(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

bool isList(const ParameterDescription& p) {
  return (p.flags & vst3::kIsList) != 0;
}

// What `param` accepts, for the refusal line.
std::string acceptedValues(const Instance& instance, const ParameterDescription& p) {
  std::string what;
  if (isList(p)) {
    what = "one of ";
    // stepCount is the number of steps, one less than the number of entries: with 2 the entries
    // are asked for at 0, 0.5 and 1. A count of 0 gives the single entry at 0 without dividing by
    // it.
    for (int32_t k = 0; k <= p.stepCount; ++k) {
      what += (k > 0 ? ", " : "") +
              instance.ValueToString(p.id, p.stepCount > 0 ? double(k) / p.stepCount : 0.0);
    }
  } else {
    double lo = instance.ToPlain(p.id, 0), hi = instance.ToPlain(p.id, 1);
    // A parameter whose plain value falls as the normalised one rises is still printed from low to
    // high.
    if (lo > hi) std::swap(lo, hi);
    what = (p.stepCount > 0 ? "a whole number " : "") + fmt(lo) + ".." + fmt(hi) +
           (p.units.empty() ? "" : " " + p.units);
  }
  return what + ", or 0..1n for a normalised value";
}

[[noreturn]] void refuse(const Instance& instance, const ParameterDescription& p,
                         const std::string& text) {
  Fail(describe(p) + " does not accept \"" + text + "\": give " + acceptedValues(instance, p));
}

// A plain number for a parameter that is not a list must lie in its range
// and, when stepped, on one of its steps: the plug-in would otherwise clamp
// or round it without a word.
bool plainNumberFits(const Instance& instance, const ParameterDescription& p, double x) {
  double lo = instance.ToPlain(p.id, 0), hi = instance.ToPlain(p.id, 1);
  if (lo > hi) std::swap(lo, hi);
  // Relative to the size of x but never below 1e-9, so decimal rounding in the plug-in's mapping
  // does not refuse a number at the very end of the range.
  const double tolerance = 1e-9 * std::max(1.0, std::fabs(x));
  if (x < lo - tolerance || x > hi + tolerance) return false;
  // With equal ends the division below would be by zero, and the range check has already settled
  // the answer.
  if (p.stepCount <= 0 || hi == lo) return true;
  // Finds the nearest step and asks the plug-in for its plain value. On a linear 1..8 with 7
  // steps, 3.5 gives k = round(2.5) = 3, whose plain value is 4, so 3.5 is refused, while 4
  // passes.
  const double k = std::round((x - lo) / (hi - lo) * p.stepCount);
  return std::fabs(instance.ToPlain(p.id, k / p.stepCount) - x) <= tolerance;
}

// The value the plug-in reads from `text`, if it reads one.
bool pluginValue(const Instance& instance, const ParameterDescription& p, const std::string& text,
                 double* out) {
  double v = 0;
  // The isfinite test matters because NaN compares false with both bounds and would pass them.
  // `out` stays untouched on refusal.
  if (!instance.StringToValue(p.id, text, &v) || !std::isfinite(v) || v < 0 || v > 1) return false;
  *out = v;
  return true;
}

// "3dB" or "3 dB" without its unit (ignoring case), or the text itself.
std::string withoutUnit(const ParameterDescription& p, const std::string& text) {
  const std::string& u = p.units;
  // A text no longer than the unit holds no number, so "dB" alone comes back unchanged.
  if (u.empty() || text.size() <= u.size()) return text;
  if (lower(text.substr(text.size() - u.size())) != lower(u)) return text;
  return trim(text.substr(0, text.size() - u.size()));
}

}  // namespace

// All-digit text of up to 9 digits is an id and never falls back to titles, so a parameter titled
// "808" can be named only by its id. Of several equal titles the first in the instance's order
// wins.
ParameterDescription FindParameter(const Instance& instance, const std::string& raw) {
  const std::string which = trim(raw);
  long id = 0;
  if (parseIndex(which, &id)) {
    if (auto p = instance.FindParameter(static_cast<vst3::ParamID>(id))) return *p;
    Fail("no parameter with id " + which);
  }
  const auto params = instance.Parameters();
  for (const auto& p : params) {
    if (lower(p.title) == lower(which)) return p;
  }
  Fail("no parameter with id or title \"" + which + "\" (" + std::to_string(params.size()) +
       " parameters; crestline info lists them)");
}

double ParseParamValue(const Instance& instance, const ParameterDescription& p,
                       const std::string& raw) {
  const std::string text = trim(raw);
  if (text.empty()) refuse(instance, p, text);

  double v = 0;
  // The part before the "n" must be a number, so "On" is not taken for a normalised value and goes
  // on to the plug-in.
  if (text.back() == 'n' && ParseDecimal(trim(text.substr(0, text.size() - 1)), &v)) {
    if (v < 0 || v > 1) refuse(instance, p, text);
    return v;
  }
  const std::string bare = withoutUnit(p, text);
  double plain = 0;
  // List entries skip the numeric check, since an entry may itself look like a number; the plug-in
  // matches its text instead.
  if (!isList(p) && ParseDecimal(bare, &plain)) {
    // The range and step test comes first; the returned value is still the plug-in's own reading
    // of the text.
    if (!plainNumberFits(instance, p, plain) || !pluginValue(instance, p, bare, &v)) {
      refuse(instance, p, text);
    }
    return v;
  }
  // The full text is tried before the bare one, because a list entry's name may include the unit.
  if (pluginValue(instance, p, text, &v) || pluginValue(instance, p, bare, &v)) return v;
  refuse(instance, p, text);
}

ParamAssignment ParseParamAssignment(const Instance& instance, const std::string& text) {
  // Splits at the first "=", so a value may contain more of them; a parameter with "=" in its
  // title has to be named by id.
  auto eq = text.find('=');
  if (eq == std::string::npos) Fail("--param needs PARAM=VALUE, got \"" + text + "\"");
  ParameterDescription p = FindParameter(instance, text.substr(0, eq));
  return ParamAssignment{p.id, ParseParamValue(instance, p, text.substr(eq + 1))};
}

AutomationPoint ParseAutomationPoint(const Instance& instance, const std::string& text,
                                     double sampleRate) {
  // From the right: titles such as "Stage 1: Filter Order" hold colons.
  auto c2 = text.rfind(':');
  // The test for c2 == 0 keeps c2 - 1 from wrapping to npos, which would find the same colon
  // again. "Stage 1: Filter Order:1.5:8" splits into the title, "1.5" and "8".
  auto c1 = c2 == std::string::npos || c2 == 0 ? std::string::npos : text.rfind(':', c2 - 1);
  if (c1 == std::string::npos) {
    Fail("--automate needs PARAM:SECONDS:VALUE, got \"" + text + "\"");
  }
  ParameterDescription param = FindParameter(instance, text.substr(0, c1));
  double seconds = 0;
  std::string secText = trim(text.substr(c1 + 1, c2 - c1 - 1));
  if (!ParseDecimal(secText, &seconds) || seconds < 0) {
    Fail("invalid time \"" + secText + "\" in --automate " + text + " (seconds, 0 or more)");
  }
  AutomationPoint p;
  p.id = param.id;
  p.value = ParseParamValue(instance, param, text.substr(c2 + 1));
  double s = std::round(seconds * sampleRate);  // halves away from zero
  // Must precede the cast, since converting a double outside int64_t's range is undefined. The
  // bound also lies below 2^53, where a double still holds every whole number exactly.
  if (s > 9.0e15) Fail("time " + secText + " in --automate " + text + " is too large");
  p.sample = static_cast<int64_t>(s);
  return p;
}

// Digits are a zero-based index and never a name: with 3 programs "2" is the last and "3" fails.
// `which` is compared as given, without trimming.
int32_t FindProgram(const Instance& instance, const std::string& which) {
  auto lists = instance.ProgramLists();
  if (lists.empty()) Fail("class \"" + instance.cls().name + "\" has no factory programs");
  const auto& names = lists[0].programs;
  long index = 0;
  if (parseIndex(which, &index)) {
    if (index >= static_cast<long>(names.size())) {
      Fail("no program " + which + " (the class has " + std::to_string(names.size()) +
           " programs)");
    }
    return static_cast<int32_t>(index);
  }
  // A full exact pass runs first, so names that differ only in case can each be reached.
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == which) return static_cast<int32_t>(i);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (lower(names[i]) == lower(which)) return static_cast<int32_t>(i);
  }
  Fail("no program named \"" + which + "\"");
}

}  // namespace kestrel::tools
