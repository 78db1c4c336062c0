// The editor of a panel: a Panel hosted as the editor kit's content, with
// the host's keys turned into the panel's key events.
#pragma once

#include <memory>

#include "framework/editor/context.h"
#include "framework/editor/editor_view.h"
#include "ui/editorkit/content.h"
#include "ui/editorkit/kit.h"
#include "ui/panelkit/layout.h"
#include "ui/panelkit/panel.h"

namespace kestrel::panelkit {

// Builds the panel and its editor view (title from the layout, keyboard
// and pointer input, following the host's content scale). When the panel
// cannot be built the error is written to standard error and the result
// is null: the host gets no editor. UI thread.
std::unique_ptr<framework::EditorView> NewEditor(const framework::EditorContext& context,
                                                 const Source& source, Layout layout);

// The content behind NewEditor; also the panel's Window while attached.
// UI thread only, like everything the editor kit calls.
class PanelEditor : public editorkit::Content,
                    public editorkit::Attacher,
                    public editorkit::Ticker,
                    public editorkit::HostKeys,
                    public Window {
 public:
  explicit PanelEditor(std::unique_ptr<Panel> panel) : panel_(std::move(panel)) {}

  Panel& panel() { return *panel_; }

  // editorkit::Content
  bool Event(editorkit::Kit& kit, const native::Event& event) override;
  framework::EditorSize LogicalSize() override;
  void Paint(editorkit::Frame& frame) override;
  // editorkit::Attacher
  void Attached(editorkit::Kit& kit) override;
  void Detached(editorkit::Kit& kit) override;
  // editorkit::Ticker
  void Tick(editorkit::Kit& kit) override;
  // editorkit::HostKeys: a key-down the native window did not deliver itself.
  bool HostKey(editorkit::Kit& kit, const framework::EditorKey& key, bool down) override;

  // Window
  bool Capture() override;
  void ReleaseCapture() override;
  void Focus() override;
  void Invalidate() override;
  void RequestClipboardText() override;
  void SetClipboardText(const std::string& text) override;

 private:
  native::Window* window();

  std::unique_ptr<Panel> panel_;
  editorkit::Kit* kit_ = nullptr;
  // The native window delivers key events itself, so host keys are its echoes.
  bool nativeKeys_ = false;
  bool tracked_ = false;
};

}  // namespace kestrel::panelkit
