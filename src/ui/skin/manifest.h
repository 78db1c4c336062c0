// The font store's manifest: which font files a build stages, with their
// SHA-256 digests and sizes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace kestrel::skin {

struct Entry {
  std::string SHA256;  // 64 hexadecimal characters
  int64_t Size = 0;    // bytes
  std::string Store;   // the file's path in the font store
  std::string Staged;  // where a build stages the file
  friend bool operator==(const Entry&, const Entry&) = default;
};

// Reads a manifest: one entry per line as four fields separated by white
// space; empty lines and lines starting with "#" are skipped. Errors name the
// line, counted from 1 over every line of the text.
Result<std::vector<Entry>> ParseManifest(std::string_view text);

// The embedded manifest of the fonts this program carries, parsed on first
// use (any thread; concurrent first uses parse once). It is fixed when the
// program is built, so an error in it throws std::runtime_error.
const std::vector<Entry>& EmbeddedManifest();

}  // namespace kestrel::skin
