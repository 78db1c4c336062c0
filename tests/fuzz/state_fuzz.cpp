// Fuzzes the component's setState bytes for both classes: the state stream as
// the host hands it over, and (to reach the program bank's parser at once)
// a valid stream around a fuzzed bank blob. A state that loads must leave
// every parameter finite in 0..1, save again, and load its own save to the
// same bytes; a refused one changes nothing.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "crestline/processor.h"
#include "framework/component/component_factory.h"

namespace {

using kestrel::framework::InstanceCore;

std::unique_ptr<InstanceCore> make(bool legacy) {
  auto made = kestrel::framework::newComponent(kestrel::crestline::newProcessor(legacy));
  if (made.err) std::abort();
  (void)made.value->Initialize(nullptr);
  return std::move(made.value);
}

void put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void put64(std::vector<uint8_t>& v, uint64_t x) {
  for (int i = 0; i < 8; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// A version 2 stream with no parameter entries and `blob` as its custom
// section.
std::vector<uint8_t> aroundBlob(const uint8_t* blob, size_t size) {
  std::vector<uint8_t> v = {'K', 'E', 'S', 'T', 'R', 'L'};
  put32(v, 2);
  put32(v, 0);
  put32(v, 1);
  put64(v, size);
  v.insert(v.end(), blob, blob + size);
  return v;
}

std::vector<double> values(InstanceCore& c) {
  std::vector<double> v;
  for (uint32_t id = 0; id <= 9; ++id) v.push_back(c.GetParamNormalized(id));
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static std::unique_ptr<InstanceCore> classes[2] = {make(false), make(true)};
  const uint8_t mode = data[0];
  InstanceCore& c = *classes[mode & 1];
  const std::vector<uint8_t> bytes =
      (mode & 2) ? aroundBlob(data + 1, size - 1) : std::vector<uint8_t>(data + 1, data + size);

  const auto before = c.GetState();
  if (before.err) std::abort();
  const std::vector<double> old = values(c);
  const bool controller = (mode & 4) != 0;
  const kestrel::Error err = controller ? c.SetComponentState(bytes) : c.SetState(bytes);
  if (err) {
    // Refused whole: the parameters are as they were.
    if (values(c) != old) std::abort();
    return 0;
  }
  for (double v : values(c)) {
    if (!(v >= 0 && v <= 1)) std::abort();
  }
  const auto saved = c.GetState();
  if (saved.err || saved.value.size() != 798) std::abort();
  if (!c.SetState(saved.value).ok()) std::abort();
  const auto again = c.GetState();
  if (again.err || again.value != saved.value) std::abort();
  return 0;
}
