// Fuzzes the parameters' text parser (getParamValueByString) for both
// classes and every parameter id the first byte names: a text that parses
// gives a finite value in 0..1, and the text shown for that value parses
// again.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "crestline/processor.h"
#include "framework/component/component_factory.h"

namespace {

std::unique_ptr<kestrel::framework::InstanceCore> make(bool legacy) {
  auto made = kestrel::framework::newComponent(kestrel::crestline::newProcessor(legacy));
  if (made.err) std::abort();
  (void)made.value->Initialize(nullptr);
  return std::move(made.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static std::unique_ptr<kestrel::framework::InstanceCore> classes[2] = {make(false), make(true)};
  auto& c = *classes[data[0] & 1];
  const uint32_t id = (data[0] >> 1) % 12;  // 10 and 11 do not exist
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto parsed = c.GetParamValueByString(id, text);
  if (parsed.err) return 0;
  if (id > 9 || !(parsed.value >= 0 && parsed.value <= 1)) std::abort();
  const auto shown = c.GetParamStringByValue(id, parsed.value);
  if (shown.err) std::abort();
  const auto back = c.GetParamValueByString(id, shown.value);
  if (back.err || !(back.value >= 0 && back.value <= 1)) std::abort();
  return 0;
}
