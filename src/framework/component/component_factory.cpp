/*
 * Refuses a null processor, wraps any other in a componentImpl and attaches its factory programs
 * before the caller receives it as an InstanceCore.
 */
#include "framework/component/component_factory.h"

#include "framework/component/component_impl.h"

namespace kestrel::framework {

Result<std::unique_ptr<InstanceCore>> newComponent(
    std::unique_ptr<framework::Processor> processor) {
  if (processor == nullptr) return ErrNoProcessor;
  auto component = std::make_unique<componentImpl>(std::move(processor));
  if (Error err = component->attachFactoryPrograms()) return err;
  return std::unique_ptr<InstanceCore>(std::move(component));
}

}  // namespace kestrel::framework
