// The editor kit's error values.
#pragma once

#include "core/error.h"

namespace kestrel::editorkit {

extern const Error ErrInvalidAttachment;        // "editorkit: invalid attachment"
extern const Error ErrRemovedDuringAttachment;  // "editorkit: view removed during attachment"
extern const Error ErrParentDestroyed;          // "editorkit: parent destroyed during attachment"
extern const Error ErrRemovedDuringTimer;  // "editorkit: view removed during timer registration"
extern const Error ErrInvalidSize;         // "editorkit: invalid size"
extern const Error ErrFixedSize;           // "editorkit: the editor has a fixed size"
extern const Error ErrScaleRange;          // "editorkit: scale out of range"
extern const Error ErrNoScaling;           // "editorkit: content scaling not supported"
extern const Error ErrUnknownParameter;    // "editorkit: unknown parameter"

}  // namespace kestrel::editorkit
