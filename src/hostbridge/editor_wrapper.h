// editorWrapper: the core object behind one plug view, as componentWrapper
// is behind one instance. It owns the editor (the framework's EditorView),
// keeps the attach state and the size agreed with the host, runs the
// editor's timers through the host's run loop, and answers every
// BridgePlugView function (bridge_plug_view.cpp) by asking the editor, whose
// optional capabilities (EditorInput, ResizableEditor, ScalableEditor) it
// looks up at call time.
//
// Thread contract: the host's UI thread; nothing here locks.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "framework/editor/context.h"
#include "framework/editor/editor_view.h"
#include "hostbridge/registry.h"
#include "vst3/abi.h"

namespace kestrel::cabi {
struct PlugView;
}

namespace kestrel::hostbridge {

enum class editorAttachment : uint8_t { detached = 0, attaching = 1, attached = 2, removing = 3 };

// One running host timer.
struct editorTimer {
  // Unregisters the host timer and deletes its tick handle.
  std::function<void()> stop;
};

// Host rectangle <-> editor size. A rectangle whose sides do not fit 32 bits
// is refused; a size below 1 or reaching past 2147483647 has no rectangle.
std::optional<framework::EditorSize> rectSize(const vst3::ViewRect& rect);
std::optional<vst3::ViewRect> sizeRect(int32_t left, int32_t top, framework::EditorSize size);

class editorWrapper : public std::enable_shared_from_this<editorWrapper> {
 public:
  editorWrapper(Handle component, cabi::PlugView* plugView)
      : component(component), plugView(plugView) {}
  ~editorWrapper();
  editorWrapper(const editorWrapper&) = delete;
  editorWrapper& operator=(const editorWrapper&) = delete;

  // The context for this wrapper's editor: parameters of the instance and
  // this wrapper's resize, timer and dirty services.
  framework::EditorContext makeContext();

  vst3::tresult supportsPlatform(const char* type);
  vst3::tresult attach(uintptr_t parent, const char* type);
  vst3::tresult remove();
  vst3::tresult getSize(vst3::ViewRect* rect) const;
  vst3::tresult resize(const vst3::ViewRect* rect);
  vst3::tresult canResize();
  vst3::tresult constrainSize(vst3::ViewRect* rect);
  vst3::tresult wheel(float distance);
  vst3::tresult key(const framework::EditorKey& key, bool down);
  vst3::tresult focus(bool focused);
  vst3::tresult scale(float factor);
  // The host released the plug view.
  void destroy();

  // The editor's services.
  Error requestResize(framework::EditorSize size);
  Result<framework::EditorTimerCancel> startTimer(std::chrono::nanoseconds period,
                                                  framework::EditorTick tick);

  std::unique_ptr<framework::EditorView> editor;
  Handle component;           // for tracing host calls
  cabi::PlugView* plugView;   // null once the host has released the plug view
  vst3::ViewRect hostRect{};  // the size last agreed with the host
  editorAttachment attachment = editorAttachment::detached;
  std::map<uint64_t, editorTimer> timers;  // by tick handle

 private:
  void trace(const char* method);
  void stopTimers();
  void cancelTimer(uint64_t tick);
  // The editor's input capability while attached, else null.
  framework::EditorInput* input();
};

}  // namespace kestrel::hostbridge
