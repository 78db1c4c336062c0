// The tools report a failure by throwing Failure with a one-line message;
// each tool's main() catches it, prints "<tool>: <message>" and exits non-zero.
#pragma once

#include <stdexcept>
#include <string>

namespace kestrel::tools {

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

[[noreturn]] inline void Fail(const std::string& message) {
  throw Failure(message);
}

}  // namespace kestrel::tools
