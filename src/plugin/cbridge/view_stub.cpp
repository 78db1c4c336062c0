// No editor views yet: createView answers null and the bridge gives no view
// handle. The editor layer replaces this file.
#include "plugin/bridge.h"
#include "plugin/cbridge/view_hook.h"

namespace kestrel::cbridge {

vst3::IPlugView* createEditorView(EditControllerInterface*, const char*) {
  return nullptr;
}

}  // namespace kestrel::cbridge

extern "C" uintptr_t BridgeEditControllerCreateView(uintptr_t, const char*) {
  return 0;
}
