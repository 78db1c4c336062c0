/*
 * Turns manifest text into entries, and does so once for the embedded copy. ParseManifest takes
 * one line at a time, splits it at blanks and returns an error at the first bad line, so a caller
 * gets the entries of the whole text or none. EmbeddedManifest runs it on the built-in bytes and
 * turns an error into an exception.
 */
#include "ui/skin/manifest.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "core/format.h"
#include "core/text.h"
#include "ui/skin/font_files.h"

namespace kestrel::skin {
namespace {

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !blank(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// A decimal signed 64-bit integer: an optional sign and digits, nothing else.
Result<int64_t> parseSize(std::string_view text) {
  // strtoll needs a terminated string, hence the copy. Reading s[0] relies on fields() returning
  // no empty field.
  const std::string s(text);
  size_t digits = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  bool ok = s.size() > digits;
  for (size_t i = digits; ok && i < s.size(); ++i) ok = s[i] >= '0' && s[i] <= '9';
  const std::string quoted = fmt::Quote(text);
  if (!ok) return Error::New("parsing " + quoted + ": invalid syntax");
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would look
  // like a failure here.
  errno = 0;
  const long long v = std::strtoll(s.c_str(), nullptr, 10);
  if (errno == ERANGE) return Error::New("parsing " + quoted + ": value out of range");
  return static_cast<int64_t>(v);
}

}  // namespace

Result<std::vector<Entry>> ParseManifest(std::string_view text) {
  std::vector<Entry> entries;
  int number = 0;
  while (true) {
    const size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    ++number;
    const std::string_view line = text::Trim(raw);
    if (!line.empty() && line.front() != '#') {
      const std::vector<std::string_view> f = fields(line);
      if (f.size() != 4 || f[0].size() != 64) {
        return Error::New(fmt::Printf(
            "fontstore: manifest line %d: want SHA-256, size, store path and staged path", number));
      }
      Result<int64_t> size = parseSize(f[1]);
      if (!size.ok()) {
        return Error::Wrap(
            fmt::Printf("fontstore: manifest line %d: %s", number, size.err.Message().c_str()),
            size.err);
      }
      entries.push_back({std::string(f[0]), size.value, std::string(f[2]), std::string(f[3])});
    }
    // Text that ends in a newline yields one more, empty line, which is skipped like other empty
    // lines.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return entries;
}

const std::vector<Entry>& EmbeddedManifest() {
  static std::once_flag once;
  static std::vector<Entry> entries;
  // An exception leaves the flag unset, so the next call parses again.
  std::call_once(once, [] {
    std::span<const unsigned char> bytes = fontfiles::Find("manifest.txt");
    Result<std::vector<Entry>> r =
        ParseManifest({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    if (!r.ok()) throw std::runtime_error(r.err.Message());
    entries = std::move(r.value);
  });
  return entries;
}

}  // namespace kestrel::skin
