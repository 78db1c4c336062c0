#include "ui/panelkit/value_text.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"

namespace kestrel::panelkit {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Length of the number at the start of s (0 when there is none).
size_t numberLength(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = i;
  while (i < s.size() && isDigit(s[i])) ++i;
  if (i > digits) {
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
      ++i;
      while (i < s.size() && isDigit(s[i])) ++i;
    }
  } else {
    if (i >= s.size() || (s[i] != '.' && s[i] != ',')) return 0;
    ++i;
    size_t fraction = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    if (i == fraction) return 0;
  }
  // An exponent counts only when it has digits.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    size_t expDigits = j;
    while (j < s.size() && isDigit(s[j])) ++j;
    if (j > expDigits) i = j;
  }
  return i;
}

std::optional<double> finiteNormalized(const param::Parameter& param, int steps, double plain) {
  if (!std::isfinite(plain)) return std::nullopt;
  double n = param.Normalize(plain);
  if (std::isnan(n)) return std::nullopt;
  return Snap(n, steps);
}

}  // namespace

double Snap(double v, int steps) {
  v = std::clamp(v, 0.0, 1.0);
  if (steps > 0) v = std::round(v * steps) / steps;  // std::round: halves away from zero
  return v;
}

SplitText Split(std::string_view text) {
  std::string_view s = text::Trim(text);
  size_t n = numberLength(s);
  return {std::string(s.substr(0, n)), std::string(text::Trim(s.substr(n)))};
}

std::string Shown(const Common& common, const param::Parameter& param, double v) {
  if (common.Format) return common.Format(v);
  std::string text(text::Trim(param.FormatValue(v)));
  const std::string& unit = param.Unit;
  if (!unit.empty() && !(text.size() >= unit.size() &&
                         text.compare(text.size() - unit.size(), unit.size(), unit) == 0)) {
    text += " " + unit;
  }
  return text;
}

std::string Editable(const Common& common, const param::Parameter& param, double v) {
  std::string shown = Shown(common, param, v);
  SplitText split = Split(shown);
  return split.number.empty() ? shown : split.number;
}

std::optional<double> ParseEntry(const Common& common, const param::Parameter& param, int steps,
                                 std::string_view text, double v) {
  if (common.Parse) {
    auto [plain, ok] = common.Parse(text);
    if (!ok) return std::nullopt;
    return finiteNormalized(param, steps, plain);
  }
  SplitText split = Split(text);
  if (split.number.empty()) {
    // No number: a name the parameter knows (a choice such as "On"), unless
    // the text is a number in a form the split does not take ("inf", "nan").
    std::string_view whole = text::Trim(text);
    if (param::ParseNumber(whole).ok()) return std::nullopt;
    Result<double> named = param.ParseValue(whole);
    if (!named.ok() || !std::isfinite(named.value)) return std::nullopt;
    return Snap(named.value, steps);
  }

  const std::string& unit = param.Unit;
  double factor = 0;
  if (text::EqualFold(split.unit, "k") ||
      (!unit.empty() && text::EqualFold(split.unit, "k" + unit))) {
    factor = 1000;
  } else if (split.unit.empty() || text::EqualFold(split.unit, unit) ||
             text::EqualFold(split.unit, Split(Shown(common, param, v)).unit)) {
    factor = 1;
  } else if (text::EqualFold(split.unit, "s") && unit == "ms") {
    factor = 1000;
  } else {
    // A unit the box does not know may be one the parameter reads itself
    // (the letter x for an oversampling factor's sign, say).
    Result<double> own = param.ParseValue(text::Trim(text));
    if (!own.ok() || !std::isfinite(own.value)) return std::nullopt;
    return Snap(own.value, steps);
  }

  std::string number = split.number;
  if (size_t comma = number.find(','); comma != std::string::npos) number[comma] = '.';
  if (factor == 1) {
    Result<double> own = param.ParseValue(number);
    if (own.ok() && std::isfinite(own.value)) return Snap(own.value, steps);
  }
  Result<double> plain = param::ParseNumber(number);
  if (!plain.ok()) return std::nullopt;
  return finiteNormalized(param, steps, plain.value * factor);
}

}  // namespace kestrel::panelkit
