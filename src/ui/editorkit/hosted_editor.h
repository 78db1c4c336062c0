// hostedEditor: the EditorView the editor kit makes (New, editor.h), the
// object a plug view's editor wrapper drives: attach and remove with the
// generation counter, tick, flush, native window events, host input,
// resizing and scaling. Every operation that calls out to the content, the
// host or the native window compares `gen` before and after and stops when
// it changed (the editor was removed or attached again meanwhile).
//
// Thread contract: the host's UI thread; no locks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/editor/context.h"
#include "framework/editor/editor_view.h"
#include "ui/editorkit/content.h"
#include "ui/editorkit/kit.h"
#include "ui/editorkit/options.h"
#include "ui/native/window.h"

namespace kestrel::editorkit {

class hostedEditor : public framework::EditorView,
                     public framework::EditorInput,
                     public framework::ScalableEditor {
 public:
  hostedEditor(framework::EditorContext context, std::unique_ptr<Content> content, Options options);
  ~hostedEditor() override;
  hostedEditor(const hostedEditor&) = delete;
  hostedEditor& operator=(const hostedEditor&) = delete;

  // EditorView.
  Error Attach(framework::EditorPlatform platform, uintptr_t parent) override;
  framework::EditorSize InitialSize() override { return wantedSize; }
  void Remove() override;
  Error Resize(framework::EditorSize size) override;
  bool SupportsPlatform(framework::EditorPlatform platform) override;

  // EditorInput.
  void OnFocus(bool focused) override;
  bool OnKey(const framework::EditorKey& key, bool down) override;
  bool OnWheel(float distance) override;

  // ScalableEditor.
  Error SetScaleFactor(float factor) override;

 protected:
  friend class Kit;

  Error startTimer();
  void tick();
  void flush();
  bool onEvent(native::Window& window, native::Event event);
  void endTrackedDrags();
  // Frees windows closed while one of their calls may still have been
  // running; called only where none can be.
  void reap();

  framework::EditorContext ctx;
  std::unique_ptr<Content> content;
  Options opts;
  Kit kit;

  std::unique_ptr<native::Window> window;
  framework::EditorTimerCancel stop;
  uint64_t gen = 0;
  bool dirty = false;
  double scale = 1;
  framework::EditorSize windowSize;  // the native window's pixel size
  framework::EditorSize wantedSize;  // the size the editor wants (content scale, host resize)
  Frame frame;
  std::vector<ParamDrag*> tracked;
  struct {
    int x = 0;
    int y = 0;
  } pointer;
  std::vector<std::unique_ptr<native::Window>> retired;
};

// A hosted editor the host may resize freely within the options' Constrain.
class resizableHostedEditor final : public hostedEditor, public framework::ResizableEditor {
 public:
  using hostedEditor::hostedEditor;
  framework::EditorSize ConstrainSize(framework::EditorSize size) override;
};

}  // namespace kestrel::editorkit
