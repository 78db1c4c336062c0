#include "crestline/classes.h"

#include "build_version.h"
#include "crestline/panel/processor_editor.h"
#include "crestline/processor.h"

namespace kestrel::crestline {

hostbridge::Info crestlineClipper::GetInfo() const {
  return hostbridge::Info{id_, name_, kBuildVersion, vendor_, "Fx|Distortion"};
}

std::unique_ptr<framework::Processor> crestlineClipper::CreateProcessor() const {
  return newProcessor(legacy_, [](Processor& p, const framework::EditorContext& context) {
    return panel::newEditor(p, context);
  });
}

std::shared_ptr<const crestlineClipper> currentClipper() {
  return std::make_shared<const crestlineClipper>(kClipperID, "Crestline", "Tessel Audio Project",
                                                  false);
}

std::shared_ptr<const crestlineClipper> legacyClipper() {
  return std::make_shared<const crestlineClipper>(kLegacyClipperID, "Crestline (2008)",
                                                  "Tessel Audio Packages", true);
}

hostbridge::Product clipperProduct() {
  return hostbridge::Product{
      "Crestline", {"Tessel Audio Project", "", ""}, {currentClipper(), legacyClipper()}};
}

}  // namespace kestrel::crestline
