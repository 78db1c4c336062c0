#include "json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kestrel::tools {

std::string JsonQuote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string Json::Dump() const {
  std::string out;
  dumpTo(out, 0);
  out += '\n';
  return out;
}

void Json::dumpTo(std::string& out, int depth) const {
  auto indent = [&](int d) { out.append(static_cast<size_t>(d) * 2, ' '); };
  switch (kind_) {
    case Kind::Null:
      out += "null";
      break;
    case Kind::Bool:
      out += bool_ ? "true" : "false";
      break;
    case Kind::Int:
      out += std::to_string(int_);
      break;
    case Kind::Number: {
      if (!std::isfinite(num_)) {
        out += "null";
        break;
      }
      char buf[64];
      auto res = std::to_chars(buf, buf + sizeof buf, num_);
      std::string text(buf, res.ptr);
      // Keep it recognisably a number in every JSON reader.
      if (text.find_first_of(".eE") == std::string::npos) text += ".0";
      out += text;
      break;
    }
    case Kind::String:
      out += JsonQuote(str_);
      break;
    case Kind::Array:
      if (items_.empty()) {
        out += "[]";
        break;
      }
      out += "[\n";
      for (size_t i = 0; i < items_.size(); ++i) {
        indent(depth + 1);
        items_[i].dumpTo(out, depth + 1);
        out += i + 1 < items_.size() ? ",\n" : "\n";
      }
      indent(depth);
      out += ']';
      break;
    case Kind::Object:
      if (members_.empty()) {
        out += "{}";
        break;
      }
      out += "{\n";
      for (size_t i = 0; i < members_.size(); ++i) {
        indent(depth + 1);
        out += JsonQuote(members_[i].first);
        out += ": ";
        members_[i].second.dumpTo(out, depth + 1);
        out += i + 1 < members_.size() ? ",\n" : "\n";
      }
      indent(depth);
      out += '}';
      break;
  }
}

}  // namespace kestrel::tools
