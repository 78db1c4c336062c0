/*
 * Turns the rows of kClipperClasses into plug-in descriptors and gathers them into one product.
 * The legacy flag copied from a row is what tells newProcessor which variant to create.
 */
#include "crestline/classes.h"

#include "crestline/panel/processor_editor.h"
#include "crestline/processor.h"

namespace kestrel::crestline {

framework::Info crestlineClipper::GetInfo() const {
  return ClassInfo(id_, name_, vendor_);
}

std::unique_ptr<framework::Processor> crestlineClipper::CreateProcessor() const {
  // The lambda captures nothing, so it holds no reference to this descriptor.
  return newProcessor(legacy_, [](Processor& p, const framework::EditorContext& context) {
    return panel::newEditor(p, context);
  });
}

namespace {

std::shared_ptr<const crestlineClipper> clipperOf(const ClipperClass& c) {
  // Each call makes a new descriptor, so repeated calls return distinct objects with equal
  // contents.
  return std::make_shared<const crestlineClipper>(std::string(c.id), std::string(c.name),
                                                  std::string(c.vendor), c.legacy);
}

}  // namespace

std::shared_ptr<const crestlineClipper> currentClipper() {
  return clipperOf(kClipperClasses[0]);
}

std::shared_ptr<const crestlineClipper> legacyClipper() {
  return clipperOf(kClipperClasses[1]);
}

framework::Product clipperProduct() {
  return framework::Product{
      "Crestline", {"Tessel Audio Project", "", ""}, {currentClipper(), legacyClipper()}};
}

}  // namespace kestrel::crestline
