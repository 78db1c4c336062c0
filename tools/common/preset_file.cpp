/*
 * Converts a Preset to the bytes of a .vstpreset file and back, with small helpers for recognising
 * and naming such files. EncodePreset works out where the chunk list will start before it writes
 * anything, because the header comes first and must already hold that offset. DecodePreset goes
 * the other way: it checks the header, follows the offset to the list and copies out the chunks it
 * knows, testing each range before it reads there. Integers are little-endian on both sides. The
 * program name passes through a minimal XML text that is searched for one element, not parsed.
 */
#include "preset_file.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

#include "failure.h"

namespace kestrel::tools {
namespace {

constexpr char kHeaderId[] = "VST3";
constexpr int32_t kFormatVersion = 1;
// The sum is 4 + 4 + 32 + 8 bytes, so the list offset itself sits at byte 40.
constexpr size_t kHeaderSize = 48;  // id, version, 32-digit class id, list offset
constexpr size_t kEntrySize = 20;   // chunk id, offset, size

// Shifting the unsigned value keeps negative numbers well defined and makes the output independent
// of the host's byte order.
void putInt32(std::string& out, int32_t v) {
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}
void putInt64(std::string& out, int64_t v) {
  for (int i = 0; i < 8; ++i)
    out += static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
}
// Reads from the highest byte down, so the bytes 01 02 give 0x0201. It does no range check: the
// caller must know that at + bytes lies within the string.
uint64_t getLittle(const std::string& b, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

std::string escapeXml(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string unescapeXml(const std::string& s) {
  static const std::pair<const char*, char> entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  // A single pass never looks at its own output again, so "&amp;lt;" becomes the text "&lt;" and
  // not "<". An ampersand that starts none of the five entities is copied as it stands.
  for (size_t i = 0; i < s.size();) {
    bool replaced = false;
    for (const auto& [text, c] : entities) {
      size_t n = std::strlen(text);
      if (s.compare(i, n, text) == 0) {
        out += c;
        i += n;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += s[i++];
  }
  return out;
}

std::string infoXml(const std::string& programName) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<PresetInfo>\n  <Program>" +
         escapeXml(programName) + "</Program>\n</PresetInfo>\n";
}

// The program name of an Info chunk, or empty when it has none we can read.
std::string programFromXml(const std::string& xml) {
  const std::string open = "<Program>", close = "</Program>";
  size_t a = xml.find(open);
  if (a == std::string::npos) return {};
  a += open.size();
  size_t b = xml.find(close, a);
  return b == std::string::npos ? std::string() : unescapeXml(xml.substr(a, b - a));
}

}  // namespace

bool LooksLikePreset(const std::string& bytes) {
  // With fewer than four bytes the comparison covers what there is and comes out unequal, so short
  // input needs no separate test.
  return bytes.compare(0, 4, kHeaderId) == 0;
}

bool IsPresetPath(const std::string& path) {
  const std::string ext = ".vstpreset";
  // The name must be longer than the extension, so ".vstpreset" alone does not count. The
  // comparison is case-sensitive.
  return path.size() > ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0;
}

std::string PresetFileName(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    // strchr also finds the terminating zero of its list, so a zero byte inside the name becomes
    // '_' too.
    if (std::strchr("\\*?/:<>|", c) != nullptr) c = '_';
  }
  return out;
}

std::string EncodePreset(const Preset& preset) {
  struct Chunk {
    const char* id;
    std::string bytes;
  };
  std::vector<Chunk> chunks = {{"Comp", preset.componentState}};
  if (preset.controllerState) chunks.push_back({"Cont", *preset.controllerState});
  if (!preset.programName.empty()) chunks.push_back({"Info", infoXml(preset.programName)});

  std::string out(kHeaderId, 4);
  putInt32(out, kFormatVersion);
  std::string cid = preset.classId;
  // The header has room for exactly 32 digits: a shorter id is padded with '0' and a longer one is
  // cut, which keeps the following offset at byte 40.
  cid.resize(32, '0');
  out += cid;
  // Chunks of 100 and 20 bytes put the list at 48 + 100 + 20 = 168. The sum must cover the same
  // chunks the loop below writes.
  size_t listAt = kHeaderSize;
  for (const auto& c : chunks) listAt += c.bytes.size();
  putInt64(out, static_cast<int64_t>(listAt));
  std::vector<std::pair<size_t, size_t>> places;
  for (const auto& c : chunks) {
    places.emplace_back(out.size(), c.bytes.size());
    out += c.bytes;
  }
  out += "List";
  putInt32(out, static_cast<int32_t>(chunks.size()));
  for (size_t i = 0; i < chunks.size(); ++i) {
    out.append(chunks[i].id, 4);
    putInt64(out, static_cast<int64_t>(places[i].first));
    putInt64(out, static_cast<int64_t>(places[i].second));
  }
  return out;
}

Preset DecodePreset(const std::string& b, const std::string& source) {
  // The checks below rely on Fail throwing: the code after each refuse call assumes that its
  // condition did not hold.
  auto refuse = [&](const std::string& why) -> void {
    Fail(source + " is not a usable preset file: " + why);
  };
  if (b.size() < kHeaderSize || !LooksLikePreset(b)) refuse("no VST3 preset header");
  const auto version = static_cast<int32_t>(getLittle(b, 4, 4));
  if (version != kFormatVersion) refuse("format version " + std::to_string(version) + ", not 1");
  Preset p;
  p.classId = b.substr(8, 32);
  for (char c : p.classId) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) refuse("the class id is not 32 hex digits");
  }
  for (char& c : p.classId) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const uint64_t listAt = getLittle(b, 40, 8);
  // The order matters: only once listAt is known not to exceed the size can the unsigned
  // subtraction not wrap. The 8 bytes are the "List" id and the count.
  if (listAt < kHeaderSize || listAt > b.size() || b.size() - listAt < 8) {
    refuse("the chunk list lies outside the file");
  }
  if (b.compare(listAt, 4, "List") != 0) refuse("the chunk list is damaged");
  const auto count = static_cast<int32_t>(getLittle(b, listAt + 4, 4));
  // Dividing the space left avoids a product that could overflow. A 216-byte file with its list at
  // 168 has 40 bytes for entries, so a count above 2 is refused.
  if (count < 0 || static_cast<uint64_t>(count) > (b.size() - listAt - 8) / kEntrySize) {
    refuse("the chunk list is damaged");
  }
  bool haveComponent = false;
  for (int32_t i = 0; i < count; ++i) {
    const size_t e = listAt + 8 + kEntrySize * static_cast<size_t>(i);
    const std::string id = b.substr(e, 4);
    const uint64_t at = getLittle(b, e + 4, 8), size = getLittle(b, e + 12, 8);
    // Chunks live in the data area between the header and the list.
    if (at < kHeaderSize || at > listAt || size > listAt - at) {
      refuse("chunk \"" + id + "\" points outside the file");
    }
    std::string bytes = b.substr(at, size);
    // When an id occurs twice the later entry replaces the earlier one. Unknown ids are skipped,
    // though their ranges have been checked like the others.
    if (id == "Comp") {
      p.componentState = std::move(bytes);
      haveComponent = true;
    } else if (id == "Cont") {
      p.controllerState = std::move(bytes);
    } else if (id == "Info") {
      p.programName = programFromXml(bytes);
    }
  }
  // A flag is used because an empty component state is valid; only a missing chunk is refused.
  if (!haveComponent) refuse("it has no component state (\"Comp\" chunk)");
  return p;
}

}  // namespace kestrel::tools
