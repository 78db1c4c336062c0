// The clipper's class descriptors: the current class and its legacy variant.
#pragma once

#include <memory>
#include <string>

#include "crestline/class_info.h"
#include "framework/plugin/plugin_info.h"

namespace kestrel::crestline {

class crestlineClipper final : public framework::Plugin {
 public:
  crestlineClipper(std::string id, std::string name, std::string vendor, bool legacy)
      : id_(std::move(id)), name_(std::move(name)), vendor_(std::move(vendor)), legacy_(legacy) {}

  framework::Info GetInfo() const override;
  std::unique_ptr<framework::Processor> CreateProcessor() const override;

  bool Legacy() const { return legacy_; }

 private:
  std::string id_;
  std::string name_;
  std::string vendor_;
  bool legacy_;
};

// "Crestline" by "Tessel Audio Project".
std::shared_ptr<const crestlineClipper> currentClipper();
// "Crestline (2008)" by "Tessel Audio Packages", with the older filters.
std::shared_ptr<const crestlineClipper> legacyClipper();

// The product the module registers at load: both classes, in that order.
framework::Product clipperProduct();

}  // namespace kestrel::crestline
