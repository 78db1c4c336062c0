/*
 * Gives each error its message once, so that port edits, timer starts and resize requests return a
 * shared value instead of building one per failure.
 */
#include "lv2/ui/errors.h"

namespace kestrel::lv2::ui {

const Error ErrUnknownParameter = Error::New("lv2 ui: no control input port for this parameter");
const Error ErrNotFinite = Error::New("lv2 ui: the value is not finite");
const Error ErrInvalidSize = Error::New("lv2 ui: invalid size");
const Error ErrInvalidTimer = Error::New("lv2 ui: a timer needs a tick and a period");
const Error ErrClosed = Error::New("lv2 ui: the UI is closed");

}  // namespace kestrel::lv2::ui
