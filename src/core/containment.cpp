/*
 * Turns the exception being handled, or a plain log line, into text on standard error, building
 * the whole message first and then looping over write until it is out.
 */
#include "core/containment.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>

namespace kestrel {

namespace {

std::string describeCurrent() {
  try {
    // Rethrows the exception being handled to learn its type; with none active this would
    // terminate the process.
    throw;
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

void writeAll(const std::string& s) noexcept {
  size_t off = 0;
  while (off < s.size()) {
    ssize_t n = ::write(STDERR_FILENO, s.data() + off, s.size() - off);
    if (n <= 0) return;
    off += static_cast<size_t>(n);
  }
}

}  // namespace

void logLine(std::string_view line) noexcept {
  try {
    std::string s = "kestrel: ";
    s += line;
    s += '\n';
    writeAll(s);
  } catch (...) {
  }
}

void reportException(const char* function) noexcept {
  try {
    std::string s = "kestrel: panic in ";
    s += function != nullptr ? function : "?";
    s += ": ";
    s += describeCurrent();
    s += '\n';
    writeAll(s);
  } catch (...) {
    static const char kFallback[] = "kestrel: panic (no memory to describe it)\n";
    (void)!::write(STDERR_FILENO, kFallback, sizeof(kFallback) - 1);
  }
  // The handler runs after unwinding, so frames between the throw and the catch are absent; at
  // most 64 are recorded.
  void* frames[64];
  int n = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, n, STDERR_FILENO);
  (void)!::write(STDERR_FILENO, "\n", 1);
}

}  // namespace kestrel
