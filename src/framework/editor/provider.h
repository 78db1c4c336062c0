// The processor's editor capability: an effect that can show an editor
// builds one per plug view.
#pragma once

#include <memory>

#include "framework/editor/context.h"
#include "framework/editor/editor_view.h"

namespace kestrel::framework {

class EditorProvider {
 public:
  virtual ~EditorProvider() = default;
  // UI thread, inside createView. The new editor, or null when there is none.
  virtual std::unique_ptr<EditorView> CreateEditor(const EditorContext& context) = 0;
};

}  // namespace kestrel::framework
