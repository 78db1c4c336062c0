// The editor kit: turns a painted content into the EditorView the plug view
// hosts. It opens the native window on attach, drives everything from the
// host's timer (pump the window, tick the content, repaint what changed),
// converts pointer positions from window pixels to the content's logical
// units, and paints the content into an RGBA frame of the window's pixel
// size.
//
// Thread contract: UI thread; every entry runs inside a host call or tick.
#pragma once

#include <memory>

#include "framework/editor/context.h"
#include "framework/editor/editor_view.h"
#include "ui/editorkit/content.h"
#include "ui/editorkit/errors.h"
#include "ui/editorkit/kit.h"
#include "ui/editorkit/options.h"
#include "ui/editorkit/param_drag.h"

namespace kestrel::editorkit {

// The hosted editor for `content`: freely resizable (ResizableEditor) when the
// options' Constrain is set; every one offers EditorInput and
// ScalableEditor.
std::unique_ptr<framework::EditorView> New(framework::EditorContext context,
                                           std::unique_ptr<Content> content, Options options);

}  // namespace kestrel::editorkit
