// What each registered class supplies to the factory.
#pragma once

#include <memory>
#include <string>

#include "core/error.h"
#include "framework/processor/processor.h"

namespace kestrel::hostbridge {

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

  Error Register() const;
  // Register(); a failure is reported on standard error and aborts.
  void MustRegister() const;
};

// Publishes the class list (replacing an earlier one whole) or fails.
Error RegisterClasses(const std::vector<std::shared_ptr<const Plugin>>& plugins);

}  // namespace kestrel::hostbridge
