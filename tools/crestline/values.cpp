#include "values.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "../common/failure.h"

namespace kestrel::tools {
namespace {

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A whole-text finite decimal number.
bool parseNumber(const std::string& text, double* out) {
  if (text.empty()) return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(begin, &end);
  if (end != begin + text.size() || errno == ERANGE || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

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

std::string fmt(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

double ParseParamValue(const Instance& instance, vst3::ParamID id, const std::string& raw) {
  auto param = instance.FindParameter(id);
  if (!param) Fail("no parameter with id " + std::to_string(id));
  std::string text = trim(raw);
  if (text.empty()) Fail("empty value for " + describe(*param));

  double v = 0;
  if (parseNumber(text, &v)) {
    if (v < 0 || v > 1) {
      std::string hint = param->units.empty() ? ""
                                              : " or a plain value with its unit, e.g. " +
                                                    fmt(instance.ToPlain(id, 0.5)) + param->units;
      Fail("value " + text + " for " + describe(*param) +
           " is outside 0..1; give a normalised value" + hint);
    }
    return v;
  }

  if (!param->units.empty() && text.size() > param->units.size() &&
      lower(text.substr(text.size() - param->units.size())) == lower(param->units)) {
    std::string number = trim(text.substr(0, text.size() - param->units.size()));
    double plain = 0;
    if (parseNumber(number, &plain)) {
      double lo = instance.ToPlain(id, 0), hi = instance.ToPlain(id, 1);
      if (lo > hi) std::swap(lo, hi);
      if (plain < lo || plain > hi) {
        Fail("value " + text + " for " + describe(*param) + " is outside " + fmt(lo) + ".." +
             fmt(hi) + param->units);
      }
      return instance.ToNormalized(id, plain);
    }
  }

  if (instance.StringToValue(id, text, &v) && std::isfinite(v)) return v;
  Fail("value \"" + text + "\" is not accepted by " + describe(*param));
}

ParamAssignment ParseParamAssignment(const Instance& instance, const std::string& text) {
  auto eq = text.find('=');
  if (eq == std::string::npos) Fail("--param needs ID=VALUE, got \"" + text + "\"");
  long id = 0;
  std::string idText = trim(text.substr(0, eq));
  if (!parseIndex(idText, &id)) Fail("invalid parameter id \"" + idText + "\" in --param " + text);
  ParamAssignment a;
  a.id = static_cast<vst3::ParamID>(id);
  a.value = ParseParamValue(instance, a.id, text.substr(eq + 1));
  return a;
}

AutomationPoint ParseAutomationPoint(const Instance& instance, const std::string& text,
                                     double sampleRate) {
  auto c1 = text.find(':');
  auto c2 = c1 == std::string::npos ? std::string::npos : text.find(':', c1 + 1);
  if (c2 == std::string::npos) Fail("--automate needs ID:SECONDS:VALUE, got \"" + text + "\"");
  long id = 0;
  std::string idText = trim(text.substr(0, c1));
  if (!parseIndex(idText, &id))
    Fail("invalid parameter id \"" + idText + "\" in --automate " + text);
  double seconds = 0;
  std::string secText = trim(text.substr(c1 + 1, c2 - c1 - 1));
  if (!parseNumber(secText, &seconds) || seconds < 0) {
    Fail("invalid time \"" + secText + "\" in --automate " + text + " (seconds, 0 or more)");
  }
  AutomationPoint p;
  p.id = static_cast<vst3::ParamID>(id);
  p.value = ParseParamValue(instance, p.id, text.substr(c2 + 1));
  double s = std::round(seconds * sampleRate);  // halves away from zero
  if (s > 9.0e15) Fail("time " + secText + " in --automate " + text + " is too large");
  p.sample = static_cast<int64_t>(s);
  return p;
}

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
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == which) return static_cast<int32_t>(i);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (lower(names[i]) == lower(which)) return static_cast<int32_t>(i);
  }
  Fail("no program named \"" + which + "\"");
}

}  // namespace kestrel::tools
