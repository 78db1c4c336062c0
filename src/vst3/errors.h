// Error kinds of the host ABI layer and the error of a failed host stream call.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.h"
#include "vst3/abi.h"

namespace kestrel::vst3 {

// The fixed kinds, numbered -1 to -7.
extern const Error ErrNotImplemented;   // -1 "not implemented"
extern const Error ErrInvalidArgument;  // -2 "invalid argument"
extern const Error ErrNilStream;        // -3 "nil stream"
extern const Error ErrShortRead;        // -4 "short read"
extern const Error ErrInvalidLength;    // -5 "invalid length"
extern const Error ErrStreamFailure;    // -6 "stream failure"
extern const Error ErrShortWrite;       // -7 "short write"

// The error of kind `kind` (-1 to -7); any other number gives a new error
// with the text "unknown error".
Error ErrorKind(int32_t kind);
// The kind number of `err` (-1 to -7, seen through wrapping), or 0 when it
// is none of them.
int32_t KindOf(const Error& err);

// A host stream call that returned `code`: "vst3: stream <op> failed with
// tresult 0x%08X"; it wraps ErrStreamFailure.
Error StreamError(std::string_view op, tresult code);

}  // namespace kestrel::vst3
