// Makes the core component around a new processor.
#pragma once

#include <memory>

#include "core/error.h"
#include "framework/component/instance_core.h"
#include "framework/processor/processor.h"

namespace kestrel::framework {

// The framework's component for `processor`, with the factory program state
// attached when the processor offers factory programs. An error means the
// program state could not be built; the processor is then dropped.
Result<std::unique_ptr<InstanceCore>> newComponent(std::unique_ptr<framework::Processor> processor);

}  // namespace kestrel::framework
