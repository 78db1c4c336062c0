// The clipper's editor: the panel kit's layout of the table's knobs and the
// Hard Clip button, painted by the studio skin from what a Feed reports.
#pragma once

#include <memory>

#include "crestline/panel/feed.h"
#include "framework/editor/context.h"
#include "framework/editor/editor_view.h"
#include "ui/panelkit/layout.h"

namespace kestrel::crestline::panel {

inline constexpr int kPanelWidth = 804;
inline constexpr int kPanelHeight = 488;

// UI thread. The layout with a new studio skin that reads `feed`; the knobs
// start from the values of `source` (read here only).
panelkit::Layout layout(std::shared_ptr<const Feed> feed, const panelkit::Source& source);

// UI thread: the editor view, or null when the panel kit refuses the layout
// (the reason goes to the standard error stream). `source` holds the
// parameters the panel shows (for instance a registry from
// NewParameterRegistry) and outlives the view; edits go to
// context.Parameters.
std::unique_ptr<framework::EditorView> newEditor(std::shared_ptr<const Feed> feed,
                                                 const panelkit::Source& source,
                                                 const framework::EditorContext& context);

}  // namespace kestrel::crestline::panel
