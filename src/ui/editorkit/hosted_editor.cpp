/*
 * Runs one content inside a native child window, driven by host calls and a host timer. Events are
 * converted to logical units and passed to the content; flush then paints and presents a frame if
 * dirty is set. Calls to the host or the content may re-enter the editor and even remove it.
 * Remove therefore increments gen, and callers compare gen with an earlier copy before they go on.
 * Two sizes are kept: windowSize is what the window has, wantedSize what the editor asks the host
 * for.
 */
#include "ui/editorkit/hosted_editor.h"

#include <algorithm>
#include <cmath>

#include "ui/editorkit/editor.h"
#include "ui/editorkit/errors.h"

namespace kestrel::editorkit {

using framework::EditorSize;

namespace {

constexpr std::chrono::nanoseconds kDefaultTick = std::chrono::milliseconds(16);
constexpr double kDefaultMinScale = 0.5;
constexpr double kDefaultMaxScale = 8;
constexpr int kPumpLimit = 256;

// Zero or negative settings count as unset, so a caller can fill in only the options it needs.
Options withDefaults(Options o) {
  if (o.Tick.count() <= 0) o.Tick = kDefaultTick;
  if (o.MinScale <= 0) o.MinScale = kDefaultMinScale;
  if (o.MaxScale <= 0) o.MaxScale = kDefaultMaxScale;
  return o;
}

// Tells which events carry a pointer position; others must not overwrite the remembered one.
bool pointerKind(native::EventKind kind) {
  switch (kind) {
    case native::EventPress:
    case native::EventRelease:
    case native::EventMove:
    case native::EventEnter:
    case native::EventLeave:
    case native::EventWheel:
      return true;
    default:
      return false;
  }
}

native::Size nativeSize(EditorSize s) {
  return {s.Width, s.Height};
}

}  // namespace

std::unique_ptr<framework::EditorView> New(framework::EditorContext context,
                                           std::unique_ptr<Content> content, Options options) {
  if (options.Constrain) {
    return std::make_unique<resizableHostedEditor>(std::move(context), std::move(content),
                                                   std::move(options));
  }
  return std::make_unique<hostedEditor>(std::move(context), std::move(content), std::move(options));
}

hostedEditor::hostedEditor(framework::EditorContext context, std::unique_ptr<Content> c,
                           Options options)
    : ctx(std::move(context)),
      content(std::move(c)),
      opts(withDefaults(std::move(options))),
      kit(this) {
  windowSize = wantedSize = content->LogicalSize();
}

// Remove only retires the window; reap then frees it, along with any retired earlier.
hostedEditor::~hostedEditor() {
  Remove();
  reap();
}

bool hostedEditor::SupportsPlatform(framework::EditorPlatform platform) {
  if (platform != native::kPlatformX11) return false;
  return opts.Platforms.empty() ||
         std::find(opts.Platforms.begin(), opts.Platforms.end(), platform) != opts.Platforms.end();
}

Error hostedEditor::Attach(framework::EditorPlatform platform, uintptr_t parent) {
  reap();
  if (!SupportsPlatform(platform) || parent == 0 || window != nullptr) return ErrInvalidAttachment;
  const uint64_t g = ++gen;

  native::Options wo;
  wo.Size = nativeSize(windowSize);
  wo.Title = opts.Title;
  wo.Input = opts.Input;
  wo.Handler = [this](native::Window& w, const native::Event& e) { return onEvent(w, e); };
  auto opened = native::Window::Open(platform, parent, std::move(wo));
  if (!opened.ok()) return opened.err;
  window = std::move(opened.value);

  if (Error err = startTimer()) return err;

  // The sizes differ when SetScaleFactor ran before there was a window. A refused request falls
  // back to the real size, but only if nothing changed either value during the call.
  if (wantedSize != windowSize) {
    const uint64_t before = gen;
    const EditorSize wanted = wantedSize;
    if (!ctx.RequestResize(wantedSize).ok() && gen == before && wantedSize == wanted)
      wantedSize = windowSize;
  }
  if (gen != g) return ErrRemovedDuringAttachment;
  if (window == nullptr || window->Closed() || !window->Alive()) {
    Remove();
    return ErrParentDestroyed;
  }
  if (auto* a = dynamic_cast<Attacher*>(content.get())) {
    a->Attached(kit);
    if (gen != g) return ErrRemovedDuringAttachment;
  }
  dirty = true;
  flush();
  return {};
}

Error hostedEditor::startTimer() {
  const uint64_t g = gen;
  auto started = ctx.StartTimer(opts.Tick, [this] { tick(); });
  // The editor was removed inside StartTimer. Remove could not cancel this timer because stop was
  // not set yet, so it is cancelled here.
  if (gen != g) {
    if (started.ok() && started.value) started.value();
    return ErrRemovedDuringTimer;
  }
  if (!started.ok()) {
    Remove();
    return started.err;
  }
  stop = std::move(started.value);
  return {};
}

void hostedEditor::Remove() {
  if (window == nullptr) return;
  ++gen;
  // The members are emptied before any outside call, so a nested Remove finds no window and
  // returns at once.
  std::unique_ptr<native::Window> w = std::move(window);
  framework::EditorTimerCancel cancel = std::move(stop);
  window = nullptr;
  stop = nullptr;
  frame = Frame{};
  if (cancel) cancel();
  if (!w->Closed()) w->Close();
  // The window may be inside one of its own calls (a handler that removed
  // the editor during a pump): it is freed later, by reap().
  retired.push_back(std::move(w));
  // Runs with window already null, so edits are ended but no capture is released on the closed
  // window.
  endTrackedDrags();
  if (auto* a = dynamic_cast<Attacher*>(content.get())) a->Detached(kit);
}

void hostedEditor::reap() {
  retired.clear();
}

void hostedEditor::tick() {
  if (window == nullptr) return;
  const uint64_t g = gen;
  window->Pump(kPumpLimit);
  if (gen != g) return;
  if (auto* t = dynamic_cast<Ticker*>(content.get())) {
    t->Tick(kit);
    if (gen != g) return;
  }
  flush();
}

void hostedEditor::flush() {
  if (!dirty || window == nullptr) return;
  // Cleared before painting, so a change marked during Paint is kept for the next flush.
  dirty = false;
  const native::Size px = opts.BackingResolution ? window->BackingSize() : window->Size();
  if (px.Width <= 0 || px.Height <= 0) return;
  Image& img = frame.RGBA;
  if (img.Pixels.empty() || img.Width != px.Width || img.Height != px.Height) {
    img.Width = px.Width;
    img.Height = px.Height;
    img.Stride = px.Width * 4;
    img.Pixels.assign(static_cast<size_t>(img.Stride) * static_cast<size_t>(px.Height), 0);
  }
  frame.Logical = content->LogicalSize();
  // A window 600 pixels wide showing 400 logical units gives a scale of 1.5.
  frame.ScaleX = static_cast<double>(px.Width) / frame.Logical.Width;
  frame.ScaleY = static_cast<double>(px.Height) / frame.Logical.Height;
  const uint64_t g = gen;
  content->Paint(frame);
  // Paint may have removed the editor, which also resets the frame.
  if (gen != g) return;
  if (window != nullptr && !window->Closed()) (void)window->Present(frame.RGBA.View());
}

bool hostedEditor::onEvent(native::Window& w, native::Event e) {
  // A retired window can still deliver events; they are ignored.
  if (&w != window.get()) return false;
  if (pointerKind(e.Kind)) {
    // Stored before the conversion, in window pixels, because OnWheel sends this position through
    // onEvent again and it must be converted only once.
    pointer.x = static_cast<int>(e.X);
    pointer.y = static_cast<int>(e.Y);
  }
  const EditorSize ls = content->LogicalSize();
  if (windowSize.Width > 0 && windowSize.Height > 0) {
    // In a window 600 wide with a logical width of 400, X = 300 becomes 200.
    e.X = ls.Width * e.X / windowSize.Width;
    e.Y = ls.Height * e.Y / windowSize.Height;
  }
  const uint64_t g = gen;
  if (e.Kind == native::EventFocusOut) endTrackedDrags();
  // The content hears of the closing first; the editor then removes itself unless the content
  // already did so.
  if (e.Kind == native::EventClosed) {
    content->Event(kit, e);
    if (gen == g) Remove();
    return true;
  }
  const bool used = content->Event(kit, e);
  if (gen == g) flush();
  return used;
}

void hostedEditor::endTrackedDrags() {
  for (ParamDrag* d : tracked) {
    // Only drags for which endQuietly returns true get an EndEdit.
    if (d->endQuietly()) {
      (void)d->Params->EndEdit(d->ID());
      if (window != nullptr) window->ReleaseCapture();
    }
  }
}

void hostedEditor::OnFocus(bool focused) {
  if (window == nullptr) return;
  native::Event e;
  e.Kind = focused ? native::EventFocusIn : native::EventFocusOut;
  onEvent(*window, e);
}

// The host gives no position with the wheel, so the last known pointer position is used.
bool hostedEditor::OnWheel(float distance) {
  if (window == nullptr) return false;
  native::Event e;
  e.Kind = native::EventWheel;
  e.WheelY = distance;
  e.X = pointer.x;
  e.Y = pointer.y;
  return onEvent(*window, e);
}

bool hostedEditor::OnKey(const framework::EditorKey& key, bool down) {
  auto* keys = dynamic_cast<HostKeys*>(content.get());
  if (keys == nullptr || window == nullptr) return false;
  const bool used = keys->HostKey(kit, key, down);
  flush();
  return used;
}

Error hostedEditor::Resize(EditorSize s) {
  if (s.Width <= 0 || s.Height <= 0) return ErrInvalidSize;
  // An editor without Constrain accepts just the size it asked for, for example after a scale
  // change.
  if (!opts.Constrain && s != wantedSize) return ErrFixedSize;
  if (window != nullptr) {
    // The window goes first: if it refuses, the stored sizes stay as they were.
    if (Error err = window->Resize(nativeSize(s))) return err;
  }
  windowSize = s;
  if (opts.Constrain) wantedSize = s;
  dirty = true;
  flush();
  return {};
}

Error hostedEditor::SetScaleFactor(float f) {
  const double factor = f;
  if (!opts.Scalable) return factor == 1 ? Error{} : ErrNoScaling;
  // The negated test also refuses NaN.
  if (!(factor >= opts.MinScale && factor <= opts.MaxScale)) return ErrScaleRange;
  const EditorSize oldWanted = wantedSize;
  const double oldScale = scale;
  const uint64_t g = gen;
  const EditorSize ls = content->LogicalSize();
  // Set before the host is asked, because the host may call Resize from within RequestResize and a
  // fixed editor compares with wantedSize. A 400 x 300 content at 1.25 asks for 500 x 375.
  wantedSize = {static_cast<int32_t>(std::lround(ls.Width * factor)),
                static_cast<int32_t>(std::lround(ls.Height * factor))};
  scale = factor;
  // Without a window the new size is only remembered; Attach requests it later.
  if (window == nullptr || wantedSize == windowSize) return {};
  const EditorSize wanted = wantedSize;
  Error err = ctx.RequestResize(wantedSize);
  // Rolls back only if this call's values are still in place, so a nested call's newer result is
  // not overwritten.
  if (!err.ok() && gen == g && wantedSize == wanted && scale == factor) {
    wantedSize = oldWanted;
    scale = oldScale;
  }
  return err;
}

EditorSize resizableHostedEditor::ConstrainSize(EditorSize s) {
  EditorSize c = opts.Constrain(s);
  // Resize refuses sides below 1, so the callback's answer is raised to that minimum.
  c.Width = std::max(c.Width, 1);
  c.Height = std::max(c.Height, 1);
  return c;
}

}  // namespace kestrel::editorkit
