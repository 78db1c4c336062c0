/*
 * Defines the kit's shared error values, which the hosted editor returns from attaching, resizing
 * and scaling.
 */
#include "ui/editorkit/errors.h"

namespace kestrel::editorkit {

// Static initialisers in other source files cannot count on these being ready, as the order of
// initialisation between source files is not fixed.
const Error ErrInvalidAttachment = Error::New("editorkit: invalid attachment");
const Error ErrRemovedDuringAttachment = Error::New("editorkit: view removed during attachment");
const Error ErrParentDestroyed = Error::New("editorkit: parent destroyed during attachment");
const Error ErrRemovedDuringTimer = Error::New("editorkit: view removed during timer registration");
const Error ErrInvalidSize = Error::New("editorkit: invalid size");
const Error ErrFixedSize = Error::New("editorkit: the editor has a fixed size");
const Error ErrScaleRange = Error::New("editorkit: scale out of range");
const Error ErrNoScaling = Error::New("editorkit: content scaling not supported");
const Error ErrUnknownParameter = Error::New("editorkit: unknown parameter");

}  // namespace kestrel::editorkit
