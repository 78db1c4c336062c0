// The tools' JSON documents (report.json, info --json, moduleinfo.json):
// nlohmann's JSON with members in the order they were added.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace kestrel::tools {

using Json = nlohmann::ordered_json;

// Pretty text with two-blank indentation and a final line feed, as
// nlohmann's dump(2) lays it out, except for the numbers with a fraction:
// the shortest text that reads back as the same double, correctly rounded
// (std::to_chars; nlohmann's Grisu2 may end a 17-digit number one off, as in
// 3001.8630981445313 for ...312), with ".0" after a whole one; null when not
// finite. Bytes that are not UTF-8 are written as U+FFFD.
std::string Dump(const Json& json);

}  // namespace kestrel::tools
