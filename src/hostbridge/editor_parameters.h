// The parameter access a plug view gives its editor: the instance's
// parameters, found by the instance handle at each call. An edit changes the
// parameter inside the plug-in first (the controller's setParamNormalized)
// and then tells the host's component handler, within the same call.
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>
#include <utility>

#include "framework/editor/context.h"
#include "hostbridge/registry.h"

namespace kestrel::param {
class Parameter;
}

namespace kestrel::hostbridge {

class wrapperParameters final : public framework::EditorParameters {
 public:
  explicit wrapperParameters(Handle component) : component_(component) {}

  std::pair<double, bool> Normalized(uint32_t id) override;
  Error BeginEdit(uint32_t id) override;
  Error PerformEdit(uint32_t id, double value) override;
  Error EndEdit(uint32_t id) override;

 private:
  // The parameter `id` of a live framework component (and its entry), or
  // null.
  param::Parameter* find(uint32_t id, componentWrapper** entry) const;

  Handle component_;
};

}  // namespace kestrel::hostbridge
