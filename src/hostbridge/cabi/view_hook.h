// createView("editor") on the IEditController face. The editor layer provides
// the real view object; until it does, view_stub.cpp answers null.
#pragma once

#include "hostbridge/cabi/instance.h"
#include "vst3/abi.h"

namespace kestrel::cabi {

// A new IPlugView owned by `owner` (called only for the name "editor"), or
// null.
vst3::IPlugView* createEditorView(EditControllerInterface* owner, const char* name);

}  // namespace kestrel::cabi
