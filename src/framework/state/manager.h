// The versioned state stream: every registered parameter value, then an
// optional custom section filled by the effect.
#pragma once

#include <functional>

#include "core/error.h"
#include "core/io.h"

namespace kestrel::param {
class Registry;
}

namespace kestrel::state {

extern const Error ErrNilRegistry;         // "state manager requires a parameter registry"
extern const Error ErrInvalidFormat;       // "invalid state format"
extern const Error ErrUnsupportedVersion;  // "unsupported state version"
extern const Error
    ErrNoCustomLoader;  // "state contains custom data but no custom load function is registered"

constexpr uint32_t kStateVersion = 2;
constexpr uint64_t kMaxCustomLength = 67108864;

struct Manager {
  param::Registry* registry = nullptr;
  std::function<Error(io::Writer&)> customSave;
  std::function<Error(io::Reader&)> customLoad;

  Error Save(io::Writer& writer) const;
  // Reads every entry and the custom section before any parameter changes.
  Error Load(io::Reader& reader) const;
};

}  // namespace kestrel::state
