/*
 * Builds immutable error nodes held by shared pointers. Copies of an Error share one node and so
 * compare equal. Combined errors keep the originals in a list, which the identity search descends
 * recursively.
 */
#include "core/error.h"

namespace kestrel {

namespace {
// An empty Error has no node, so the accessors return references to these instead.
const std::string kEmpty;
const std::vector<Error> kNone;
}  // namespace

Error Error::New(std::string message) {
  return Error(std::make_shared<const Node>(Node{std::move(message), {}}));
}

Error Error::Wrap(std::string message, Error inner) {
  std::vector<Error> wrapped;
  if (inner) wrapped.push_back(std::move(inner));
  return Error(std::make_shared<const Node>(Node{std::move(message), std::move(wrapped)}));
}

Error Error::Context(std::string_view context, const Error& inner) {
  std::string message(context);
  message += ": ";
  message += inner.Message();
  return Wrap(std::move(message), inner);
}

Error Error::Join(std::vector<Error> errors) {
  std::vector<Error> kept;
  std::string message;
  for (auto& e : errors) {
    if (!e) continue;
    if (!kept.empty()) message += '\n';
    // Skipped successes add no line feed: success, a, success, b gives a, line feed, b. The
    // message is read before the move empties e.
    message += e.Message();
    kept.push_back(std::move(e));
  }
  if (kept.empty()) return {};
  return Error(std::make_shared<const Node>(Node{std::move(message), std::move(kept)}));
}

const std::string& Error::Message() const {
  return node_ ? node_->message : kEmpty;
}

const std::vector<Error>& Error::Wrapped() const {
  return node_ ? node_->wrapped : kNone;
}

bool Error::Is(const Error& target) const {
  // With either side empty, the answer is true only when both are.
  if (!node_ || !target.node_) return node_ == target.node_;
  if (node_ == target.node_) return true;
  for (const auto& w : node_->wrapped) {
    if (w.Is(target)) return true;
  }
  return false;
}

}  // namespace kestrel
