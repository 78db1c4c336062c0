// The editor of a processor in this process (the VST3 path): the panel's Feed
// read from the processor, and the panel made with its parameter registry.
#pragma once

#include <memory>

#include "crestline/panel/feed.h"
#include "framework/editor/context.h"
#include "framework/editor/editor_view.h"
#include "ui/panelkit/layout.h"

namespace kestrel::crestline {
class Processor;
}

namespace kestrel::crestline::panel {

// The Feed of `p`, which outlives it (the editor view belongs to its
// instance): its class, its display word and its current engine's meters
// (read with a guard that keeps the engine alive; no lock, no wait).
std::shared_ptr<const Feed> FeedOf(const Processor& p);

// UI thread. The layout for `p`'s feed and parameters.
panelkit::Layout layout(Processor& p);

// UI thread, inside createView: the editor view, or null when the panel kit
// refuses the layout (the reason goes to the standard error stream).
std::unique_ptr<framework::EditorView> newEditor(Processor& p,
                                                 const framework::EditorContext& context);

}  // namespace kestrel::crestline::panel
