/*
 * Writes a JSON tree as text in one recursive walk: containers with members are laid out here,
 * finite floats go through std::to_chars, and the library's own dump handles the rest.
 */
#include "json.h"

#include <charconv>
#include <cmath>

namespace kestrel::tools {
namespace {

// nlohmann's default handler throws on invalid UTF-8, so both dump calls pass this one.
constexpr auto kReplace = Json::error_handler_t::replace;

void dumpTo(std::string& out, const Json& j, int depth) {
  const bool array = j.is_array();
  if ((array || j.is_object()) && !j.empty()) {
    out += array ? "[\n" : "{\n";
    size_t left = j.size();
    for (auto it = j.begin(); it != j.end(); ++it) {
      out.append(static_cast<size_t>(depth + 1) * 2, ' ');
      if (!array) out += Json(it.key()).dump(-1, ' ', false, kReplace) + ": ";
      dumpTo(out, it.value(), depth + 1);
      out += --left > 0 ? ",\n" : "\n";
    }
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += array ? ']' : '}';
  } else if (j.is_number_float() && std::isfinite(j.get<double>())) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, j.get<double>());
    const std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
    out += text;
    // 3.0 leaves to_chars as "3" and becomes "3.0", so it reads back as a float; "1e+22" has an e
    // and stays as it is.
    if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
  } else {
    // null, true/false, integers, strings (escaped), empty containers, and
    // non-finite numbers as null.
    out += j.dump(-1, ' ', false, kReplace);
  }
}

}  // namespace

std::string Dump(const Json& json) {
  std::string out;
  dumpTo(out, json, 0);
  out += '\n';
  return out;
}

}  // namespace kestrel::tools
