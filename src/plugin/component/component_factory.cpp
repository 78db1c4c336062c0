/*
 * Wraps a processor in a componentImpl and hands it out as a Component only once its factory
 * programs have been attached without an error.
 */
#include "plugin/component_factory.h"

#include "plugin/component/component_impl.h"

namespace kestrel::plugin {

Result<std::unique_ptr<Component>> newComponent(std::unique_ptr<framework::Processor> processor) {
  if (processor == nullptr) return ErrNoProcessor;
  auto component = std::make_unique<componentImpl>(std::move(processor));
  if (Error err = component->attachFactoryPrograms()) return err;
  return std::unique_ptr<Component>(std::move(component));
}

}  // namespace kestrel::plugin
