#include "vst3/errors.h"

#include <string>

#include "core/format.h"

namespace kestrel::vst3 {

const Error ErrNotImplemented = Error::New("not implemented");
const Error ErrInvalidArgument = Error::New("invalid argument");
const Error ErrNilStream = Error::New("nil stream");
const Error ErrShortRead = Error::New("short read");
const Error ErrInvalidLength = Error::New("invalid length");
const Error ErrStreamFailure = Error::New("stream failure");
const Error ErrShortWrite = Error::New("short write");

namespace {
const Error* const kKinds[] = {&ErrNotImplemented, &ErrInvalidArgument, &ErrNilStream,
                               &ErrShortRead,      &ErrInvalidLength,   &ErrStreamFailure,
                               &ErrShortWrite};
}  // namespace

Error ErrorKind(int32_t kind) {
  if (kind <= -1 && kind >= -7) return *kKinds[-kind - 1];
  return Error::New("unknown error");
}

int32_t KindOf(const Error& err) {
  if (!err) return 0;
  for (int32_t i = 0; i < 7; ++i) {
    if (err.Is(*kKinds[i])) return -(i + 1);
  }
  return 0;
}

Error StreamError(std::string_view op, tresult code) {
  std::string op_s(op);
  return Error::Wrap(fmt::Printf("vst3: stream %s failed with tresult 0x%08X", op_s.c_str(),
                                 static_cast<unsigned>(static_cast<uint32_t>(code))),
                     ErrStreamFailure);
}

}  // namespace kestrel::vst3
