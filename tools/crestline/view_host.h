// The host side of a plug-in editor for the snapshot command: an IPlugFrame
// that also answers IRunLoop (as Linux hosts do), whose timers the tool fires
// itself, and one editor session that opens a view through createView,
// scales it, attaches it to a window and closes it again, in the order a
// host does.
//
// Thread contract: one thread, the tool's main thread plays the host's UI
// thread for every call here and every call the plug-in makes back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vst3/abi.h"

namespace kestrel::tools {

// IPlugFrame + IRunLoop. A resizeView request is answered inside the call:
// `onResize` (the host's window follows) and then the view's onSize. The
// frame outlives the views it is given; one that still holds references or
// timers when the frame goes is reported on the standard error stream.
class ViewFrame {
 public:
  ViewFrame();
  ~ViewFrame();
  ViewFrame(const ViewFrame&) = delete;
  ViewFrame& operator=(const ViewFrame&) = delete;

  vst3::IPlugFrame* frame() { return reinterpret_cast<vst3::IPlugFrame*>(&frameFace_); }

  // Called with the new size before the view's onSize; false refuses the resize.
  std::function<bool(int32_t width, int32_t height)> onResize;

  // Calls onTimer of every registered timer once.
  void Tick();

  // For the interface tables.
  struct FrameFace {
    const vst3::IPlugFrameVtbl* lpVtbl;
    ViewFrame* owner;
  };
  struct LoopFace {
    const vst3::IRunLoopVtbl* lpVtbl;
    ViewFrame* owner;
  };
  vst3::tresult query(const char* iid, void** obj);
  vst3::tresult resizeView(vst3::IPlugView* view, vst3::ViewRect* rect);
  vst3::tresult registerTimer(vst3::ITimerHandler* handler);
  vst3::tresult unregisterTimer(vst3::ITimerHandler* handler);
  uint32_t refs = 0;  // taken by the plug-in, on either face

 private:
  FrameFace frameFace_;
  LoopFace loopFace_;
  std::vector<vst3::ITimerHandler*> timers_;  // each holds one reference
};

// One editor of an edit controller, from createView("editor") to its release.
class EditorSession {
 public:
  // `className` names the class in the messages. Throws Failure when the
  // controller has no editor or the editor cannot be embedded in an X11 window.
  EditorSession(vst3::IEditController* controller, const std::string& className, ViewFrame& frame);
  ~EditorSession();
  EditorSession(const EditorSession&) = delete;
  EditorSession& operator=(const EditorSession&) = delete;

  // The size the view reports (getSize).
  vst3::ViewRect Size() const;
  // setContentScaleFactor; throws Failure when the editor cannot scale or
  // refuses the factor.
  void SetContentScale(double scale);
  // attached(parent, "X11EmbedWindowID"); throws Failure when it fails.
  void Attach(uint32_t parentWindow);
  // removed(), when attached.
  void Remove();

 private:
  std::string className_;
  vst3::IPlugView* view_ = nullptr;
  bool attached_ = false;
};

}  // namespace kestrel::tools
