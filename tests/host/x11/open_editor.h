// Opening an instance's editor the way a Linux host does: createView("editor"),
// setFrame, attached to a host window, then the first timer ticks, which paint
// and present the first picture.
//
// Thread contract: the test's UI thread, like every call of the test host.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>

#include "testhost.h"
#include "xhost.h"

namespace kestrel::testhost::x11 {

struct OpenedEditor {
  vst3::IPlugView* view = nullptr;  // held (one reference) once created
  xcb_window_t child = 0;           // the editor's window in the parent
  std::string error;                // empty when the editor is open
};

// On error the view, if created, is returned in `view` for the caller to
// release; the caller also owns it after success (removed, then release).
inline OpenedEditor OpenEditor(Instance& instance, PlugFrame& frame, XConnection& x,
                               xcb_window_t parent) {
  OpenedEditor opened;
  opened.view = instance.e().createView(instance.controller(), "editor");
  if (opened.view == nullptr) {
    opened.error = "no view";
    return opened;
  }
  vst3::IPlugView* view = opened.view;
  if (view->lpVtbl->setFrame(view, frame.frame()) != vst3::kResultOk) {
    opened.error = "setFrame refused";
    return opened;
  }
  if (view->lpVtbl->attached(view, reinterpret_cast<void*>(uintptr_t{parent}),
                             vst3::kPlatformTypeX11EmbedWindowID) != vst3::kResultOk) {
    opened.error = "not attached";
    return opened;
  }
  const auto children = x.Children(parent);
  if (children.size() != 1) {
    opened.error = "expected one editor window, found " + std::to_string(children.size());
    return opened;
  }
  opened.child = children.front();
  frame.Tick(2);
  return opened;
}

}  // namespace kestrel::testhost::x11
