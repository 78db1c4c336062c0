// The clipper's editor: the panel kit's layout of six knobs and the Hard
// Clip button, painted by the studio skin.
#pragma once

#include <memory>

#include "framework/editor/context.h"
#include "framework/editor/editor_view.h"
#include "ui/panelkit/layout.h"

namespace kestrel::crestline {
class Processor;
}

namespace kestrel::crestline::panel {

inline constexpr int kPanelWidth = 804;
inline constexpr int kPanelHeight = 488;

// The layout with a new studio skin for `p`. UI thread.
panelkit::Layout layout(Processor& p);

// UI thread, inside createView: the editor view, or null when the panel kit
// refuses the layout (the reason goes to the standard error stream).
std::unique_ptr<framework::EditorView> newEditor(Processor& p,
                                                 const framework::EditorContext& context);

}  // namespace kestrel::crestline::panel
