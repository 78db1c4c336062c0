// No editor views yet: createView answers null and the bridge gives no view
// handle. The editor layer replaces this file.
#include "hostbridge/bridge.h"
#include "hostbridge/cabi/view_hook.h"

namespace kestrel::cabi {

vst3::IPlugView* createEditorView(EditControllerInterface*, const char*) {
  return nullptr;
}

}  // namespace kestrel::cabi

extern "C" uintptr_t BridgeEditControllerCreateView(uintptr_t, const char*) {
  return 0;
}
