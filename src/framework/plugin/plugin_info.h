// What a product tells every plug-in format about itself: each class's
// description and processor maker, and the vendor information. The formats'
// registrations (the VST3 factory, the LV2 descriptors) read these; nothing
// here knows a format.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "framework/processor/processor.h"

namespace kestrel::framework {

struct Info {
  std::string ID;
  std::string Name;
  std::string Version;
  std::string Vendor;
  std::string Category;

  // "plugin ID cannot be empty" for an empty ID.
  Error ValidateUID() const;
  // MD5 of ID with the version-4 and variant bits set.
  std::array<uint8_t, 16> generateDeterministicUID() const;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual Info GetInfo() const = 0;
  // A new processor for one instance, or null.
  virtual std::unique_ptr<framework::Processor> CreateProcessor() const = 0;
};

struct FactoryInfo {
  std::string Vendor;
  std::string URL;
  std::string Email;
};

// The effect's registration request.
struct Product {
  std::string Name;
  FactoryInfo Factory;
  std::vector<std::shared_ptr<const Plugin>> Classes;
};

}  // namespace kestrel::framework
