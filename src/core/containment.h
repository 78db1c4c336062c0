// Exception containment for the C entry points of the plug-in formats (the
// VST3 bridge functions, the LV2 UI's descriptors): an exception that escapes
// the core is written to standard error as "kestrel: panic in <name>: <what>",
// followed by a stack trace, and the function returns its fixed fallback.
#pragma once

#include <exception>
#include <string_view>

namespace kestrel {

// Writes the containment block for the exception being handled (call from a
// catch block only).
void reportException(const char* function) noexcept;

// Runs `body`; an exception is reported and `fallback` returned.
template <typename R, typename F>
R contained(const char* function, R fallback, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    reportException(function);
    return fallback;
  }
}

// The same for functions without a result.
template <typename F>
void containedVoid(const char* function, F&& body) noexcept {
  try {
    body();
  } catch (...) {
    reportException(function);
  }
}

// Writes "kestrel: <line>\n" to standard error in one write.
void logLine(std::string_view line) noexcept;

}  // namespace kestrel
