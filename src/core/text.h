// ASCII text helpers for the product's own words (units, option names, list
// entries). They look at ASCII only, whatever locale the host has set: a
// host in a Turkish locale still matches "ON" to "on".
#pragma once

#include <string>
#include <string_view>

namespace kestrel::text {

// Space, tab, line feed, vertical tab, form feed or carriage return.
bool IsBlank(char c);
// `s` without its leading and trailing blanks.
std::string_view Trim(std::string_view s);
// `s` with the ASCII capitals A..Z made small; other bytes as they are.
std::string Lower(std::string_view s);
// Equal after Lower.
bool EqualFold(std::string_view a, std::string_view b);

}  // namespace kestrel::text
