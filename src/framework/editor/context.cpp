/*
 * Forwards editor requests to the callbacks held in the context, answering "not implemented" where
 * one is empty, because calling an empty std::function would throw std::bad_function_call.
 */
#include "framework/editor/context.h"

#include "vst3/errors.h"

namespace kestrel::framework {

Error EditorContext::RequestResize(EditorSize size) const {
  if (!resize) return vst3::ErrNotImplemented;
  return resize(size);
}

Result<EditorTimerCancel> EditorContext::StartTimer(std::chrono::nanoseconds period,
                                                    EditorTick tick) const {
  if (!startTimer) return Result<EditorTimerCancel>(vst3::ErrNotImplemented);
  return startTimer(period, std::move(tick));
}

Error EditorContext::MarkDirty() const {
  if (!markDirty) return vst3::ErrNotImplemented;
  return markDirty();
}

}  // namespace kestrel::framework
