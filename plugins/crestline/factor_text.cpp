/*
 * Reads a factor written as a number with an optional times sign after it.
 */
#include "crestline/factor_text.h"

#include "core/text.h"
#include "framework/param/parameter.h"

namespace kestrel::crestline {

Result<double> ParseFactorText(std::string_view text) {
  std::string_view number = text;
  for (std::string_view sign :
       {std::string_view("\u00D7"), std::string_view("x"), std::string_view("X")}) {
    // A lone "x" goes to ParseNumber unchanged; "4 x" becomes "4", and "4xx" loses just one sign.
    if (number.size() > sign.size() && number.ends_with(sign)) {
      number.remove_suffix(sign.size());
      while (!number.empty() && text::IsBlank(number.back())) number.remove_suffix(1);
      break;
    }
  }
  return param::ParseNumber(number);
}

}  // namespace kestrel::crestline
