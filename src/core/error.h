// Errors as values. An Error is either empty (success) or a message that may
// wrap other errors. A caller tests which error is inside with Is(), which
// walks the wrapped chain comparing identity, so sentinel errors defined once
// (extern const Error ErrX = Error::New("...")) stay recognisable however
// deeply they are wrapped.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrel {

class Error {
 public:
  Error() = default;

  // A new distinct error with a fixed message.
  static Error New(std::string message);
  // An error whose message is `message` and which wraps `inner` (Is() sees
  // through it). Typically message = context + ": " + inner.Message().
  static Error Wrap(std::string message, Error inner);
  // Convenience: "<context>: <inner message>", wrapping inner.
  static Error Context(std::string_view context, const Error& inner);
  // Several errors in one: messages joined by line feeds; Is() matches any.
  static Error Join(std::vector<Error> errors);

  explicit operator bool() const { return node_ != nullptr; }
  bool ok() const { return node_ == nullptr; }
  // The message; empty for success.
  const std::string& Message() const;
  // The directly wrapped errors (empty when none).
  const std::vector<Error>& Wrapped() const;

  // Identity, not text: true when this error is `target` or wraps it.
  bool Is(const Error& target) const;
  bool operator==(const Error& other) const { return node_ == other.node_; }

 private:
  struct Node {
    std::string message;
    std::vector<Error> wrapped;
  };
  explicit Error(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

// Result of an operation that yields a value or an error.
template <typename T>
struct Result {
  T value{};
  Error err;

  Result() = default;
  Result(T v) : value(std::move(v)) {}    // NOLINT(google-explicit-constructor)
  Result(Error e) : err(std::move(e)) {}  // NOLINT(google-explicit-constructor)
  Result(T v, Error e) : value(std::move(v)), err(std::move(e)) {}

  bool ok() const { return err.ok(); }
};

}  // namespace kestrel
