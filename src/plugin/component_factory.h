// Makes the core component around a new processor.
#pragma once

#include <memory>

#include "core/error.h"
#include "framework/plugin/processor.h"
#include "plugin/component.h"

namespace kestrel::plugin {

// The framework's component for `processor`, with the factory program state
// attached when the processor offers factory programs. An error means the
// program state could not be built; the processor is then dropped.
Result<std::unique_ptr<Component>> newComponent(std::unique_ptr<framework::Processor> processor);

}  // namespace kestrel::plugin
