/*
 * Holds the registered UI classes in one list, which registration checks and fills and the
 * descriptors read.
 */
#include "lv2/ui/ui_class.h"

#include <deque>
#include <stdexcept>

namespace kestrel::lv2::ui {

namespace {

std::deque<UIClass>& classes() {
  // Local to the function, so the list exists by the first registration, whatever order the static
  // initialisers run in.
  static std::deque<UIClass> list;
  return list;
}

}  // namespace

void RegisterUIClass(UIClass c) {
  if (c.URI.empty() || c.PluginURI.empty() || !c.NewModel) {
    throw std::logic_error("lv2 ui: a UI class needs its URI, its plug-in's URI and a model");
  }
  for (const UIClass& known : classes()) {
    if (known.URI == c.URI) throw std::logic_error("lv2 ui: UI " + c.URI + " registered twice");
  }
  classes().push_back(std::move(c));
}

const std::deque<UIClass>& UIClasses() {
  return classes();
}

}  // namespace kestrel::lv2::ui
