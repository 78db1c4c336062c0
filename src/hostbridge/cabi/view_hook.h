// createView("editor") on the IEditController face (cabi/plug_view.cpp).
#pragma once

#include "hostbridge/cabi/instance.h"
#include "vst3/abi.h"

namespace kestrel::cabi {

// A new IPlugView owned by `owner` (called only for the name "editor"), or
// null when the instance has no editor.
vst3::IPlugView* createPlugView(EditControllerInterface* owner, const char* name);

}  // namespace kestrel::cabi
