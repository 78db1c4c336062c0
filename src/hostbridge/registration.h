// The VST3 factory's registration: a product's classes become the factory's
// class list and its vendor information the factory's.
#pragma once

#include <memory>
#include <vector>

#include "core/error.h"
#include "framework/plugin/plugin_info.h"

namespace kestrel::hostbridge {

// Registers the product's classes and factory information.
Error Register(const framework::Product& product);
// Register(product); a failure is reported on standard error and aborts.
void MustRegister(const framework::Product& product);

// Publishes the class list (replacing an earlier one whole) or fails.
Error RegisterClasses(const std::vector<std::shared_ptr<const framework::Plugin>>& plugins);

}  // namespace kestrel::hostbridge
