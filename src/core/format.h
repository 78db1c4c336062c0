// Text formatting shared by the core's messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel::fmt {

// A 64-bit float in its shortest exact decimal form: "0.5", "-6", "1e+06",
// "5e-05", "NaN", "+Inf", "-Inf". Exponent form when the decimal exponent is
// below -4 or at least 6 (as the "%v"/"%g" verbs of the messages print it).
std::string Num(double v);

// A text in double quotes with escapes (\" \\ \n \t ..., \xNN for bytes that
// are not valid UTF-8 or are control characters).
std::string Quote(std::string_view s);

// printf-style formatting into a std::string.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kestrel::fmt
