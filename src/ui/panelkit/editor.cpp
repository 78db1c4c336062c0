/*
 * Hosts a panel as the editor kit's content and serves as the panel's window while attached.
 * NewEditor builds the panel first and then wraps it for the kit, which forwards events, paints
 * and ticks. Requests from the panel go the other way, through window() to the native window or,
 * for repaints, to the kit. `kit_` is set before the panel is attached and cleared after it is
 * detached, so the panel can reach its window during both calls.
 */
#include "ui/panelkit/editor.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "ui/editorkit/editor.h"
#include "ui/panelkit/host_keys.h"

namespace kestrel::panelkit {

namespace {

// One diagnostic line on standard error, in one write: the prefix, the
// local date and time, the text.
void logLine(const std::string& text) {
  char stamp[32] = "";
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) != nullptr) {
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
  }
  std::string line = "kestrel: " + std::string(stamp) + text + "\n";
  ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
}

// Keyboard and pointer input (any non-empty mask).
constexpr native::InputMask kPanelInput = 6;

}  // namespace

std::unique_ptr<framework::EditorView> NewEditor(const framework::EditorContext& context,
                                                 const Source& source, Layout layout) {
  // Copied before the layout is moved into the panel, because the options below still need it.
  std::string title = layout.Title;
  auto made = Panel::New(context.Parameters.get(), source, std::move(layout));
  if (made.err) {
    logLine(made.err.Message());
    return nullptr;
  }
  editorkit::Options options;
  options.Title = title;
  options.Input = kPanelInput;
  options.Scalable = true;
  options.BackingResolution = true;
  return editorkit::New(context, std::make_unique<PanelEditor>(std::move(made.value)),
                        std::move(options));
}

bool PanelEditor::Event(editorkit::Kit&, const native::Event& event) {
  // A key-down from the native window shows that it delivers keys itself. HostKey then declines
  // the host's keys until the focus leaves; otherwise one stroke would act twice.
  if (event.Kind == native::EventKeyDown) nativeKeys_ = true;
  if (event.Kind == native::EventFocusOut) nativeKeys_ = false;
  return panel_->Event(event);
}

framework::EditorSize PanelEditor::LogicalSize() {
  return {panel_->layout().Width, panel_->layout().Height};
}

void PanelEditor::Paint(editorkit::Frame& frame) {
  editorkit::Image& rgba = frame.RGBA;
  painter::Image image(rgba.Pixels.data(), rgba.Width, rgba.Height, rgba.Stride);
  // The smaller scale keeps the panel inside the frame when the two differ: 2 and 1.5 paint at
  // 1.5.
  panel_->Paint(image, std::min(frame.ScaleX, frame.ScaleY));
}

void PanelEditor::Attached(editorkit::Kit& kit) {
  kit_ = &kit;
  nativeKeys_ = false;
  // The drag is handed to the kit on the first attachment only; later ones must not track it
  // again.
  if (!tracked_) {
    kit.Track(&panel_->drag());
    tracked_ = true;
  }
  panel_->Attach(this);
}

void PanelEditor::Detached(editorkit::Kit&) {
  panel_->Detach();
  kit_ = nullptr;
}

void PanelEditor::Tick(editorkit::Kit&) {
  panel_->Tick();
}

bool PanelEditor::HostKey(editorkit::Kit&, const framework::EditorKey& key, bool down) {
  if (!down || nativeKeys_) return false;
  return panel_->Event(HostKeyEvent(key.Character, key.Code, key.Modifiers));
}

native::Window* PanelEditor::window() {
  // Null before attachment, after detachment and once the native window has closed. Callers then
  // do nothing, and Capture reports false.
  native::Window* w = kit_ != nullptr ? kit_->Window() : nullptr;
  return w != nullptr && !w->Closed() ? w : nullptr;
}

bool PanelEditor::Capture() {
  native::Window* w = window();
  return w != nullptr && w->Capture();
}

void PanelEditor::ReleaseCapture() {
  if (native::Window* w = window()) w->ReleaseCapture();
}

void PanelEditor::Focus() {
  if (native::Window* w = window()) w->Focus();
}

void PanelEditor::Invalidate() {
  if (kit_ != nullptr) kit_->Invalidate();
}

void PanelEditor::RequestClipboardText() {
  if (native::Window* w = window()) w->RequestClipboardText();
}

void PanelEditor::SetClipboardText(const std::string& text) {
  native::Window* w = window();
  if (w == nullptr) return;
  if (Error err = w->SetClipboardText(text)) logLine("panelkit: copy: " + err.Message());
}

}  // namespace kestrel::panelkit
