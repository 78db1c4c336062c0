// The LV2 UI bridge's error values.
#pragma once

#include "core/error.h"

namespace kestrel::lv2::ui {

extern const Error ErrUnknownParameter;  // "lv2 ui: no control input port for this parameter"
extern const Error ErrNotFinite;         // "lv2 ui: the value is not finite"
extern const Error ErrInvalidSize;       // "lv2 ui: invalid size"
extern const Error ErrInvalidTimer;      // "lv2 ui: a timer needs a tick and a period"
extern const Error ErrClosed;            // "lv2 ui: the UI is closed"

}  // namespace kestrel::lv2::ui
