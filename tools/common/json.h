// A small JSON value tree and a pretty printer, enough for the tools' reports
// and moduleinfo.json. Object keys keep their insertion order.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestrel::tools {

class Json {
 public:
  enum class Kind { Null, Bool, Int, Number, String, Array, Object };

  Json() = default;
  Json(bool b) : kind_(Kind::Bool), bool_(b) {}                     // NOLINT
  Json(int v) : kind_(Kind::Int), int_(v) {}                        // NOLINT
  Json(int64_t v) : kind_(Kind::Int), int_(v) {}                    // NOLINT
  Json(uint32_t v) : kind_(Kind::Int), int_(v) {}                   // NOLINT
  Json(double v) : kind_(Kind::Number), num_(v) {}                  // NOLINT
  Json(const char* s) : kind_(Kind::String), str_(s) {}             // NOLINT
  Json(std::string s) : kind_(Kind::String), str_(std::move(s)) {}  // NOLINT

  static Json Array() {
    Json j;
    j.kind_ = Kind::Array;
    return j;
  }
  static Json Object() {
    Json j;
    j.kind_ = Kind::Object;
    return j;
  }

  // Appends to an array.
  Json& Push(Json v) {
    items_.push_back(std::move(v));
    return items_.back();
  }
  // Adds a member to an object.
  Json& Set(std::string key, Json v) {
    members_.emplace_back(std::move(key), std::move(v));
    return members_.back().second;
  }

  // Pretty text with two-blank indentation and a final line feed.
  std::string Dump() const;

 private:
  void dumpTo(std::string& out, int depth) const;

  Kind kind_ = Kind::Null;
  bool bool_ = false;
  int64_t int_ = 0;
  double num_ = 0;
  std::string str_;
  std::vector<Json> items_;
  std::vector<std::pair<std::string, Json>> members_;
};

// A JSON string literal for s (UTF-8 kept; control characters escaped).
std::string JsonQuote(const std::string& s);

}  // namespace kestrel::tools
