/*
 * Runs an editor inside a host's window: it opens a native window under the host's parent, paints
 * the content into a pixel frame and translates input to the content's logical coordinates. The
 * host's timer drives tick, which pumps window events into onEvent, lets the content tick and then
 * flushes; a paint happens only when dirty is set. size is what the window has and target what the
 * editor wants, and the two differ while a resize is pending. Remove ends an attachment by moving
 * the window to retired, and reap frees it later.
 */
#include "ui/editorkit/view.h"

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

Options withDefaults(Options o) {
  if (o.Tick.count() <= 0) o.Tick = kDefaultTick;
  if (o.MinScale <= 0) o.MinScale = kDefaultMinScale;
  if (o.MaxScale <= 0) o.MaxScale = kDefaultMaxScale;
  return o;
}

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
    return std::make_unique<resizableView>(std::move(context), std::move(content),
                                           std::move(options));
  }
  return std::make_unique<view>(std::move(context), std::move(content), std::move(options));
}

view::view(framework::EditorContext context, std::unique_ptr<Content> c, Options options)
    : ctx(std::move(context)),
      content(std::move(c)),
      opts(withDefaults(std::move(options))),
      kit(this) {
  // content must not be null. Both sizes start at the logical size, which is scale 1.
  size = target = content->LogicalSize();
}

view::~view() {
  // Remove comes first because it parks the open window in retired, which reap then frees while
  // content and kit still exist.
  Remove();
  reap();
}

bool view::SupportsPlatform(framework::EditorPlatform platform) {
  if (platform != native::kPlatformX11) return false;
  return opts.Platforms.empty() ||
         std::find(opts.Platforms.begin(), opts.Platforms.end(), platform) != opts.Platforms.end();
}

Error view::Attach(framework::EditorPlatform platform, uintptr_t parent) {
  reap();
  if (!SupportsPlatform(platform) || parent == 0 || win != nullptr) return ErrInvalidAttachment;
  // Identifies this attachment; a nested Remove raises gen, so g no longer matches.
  const uint64_t g = ++gen;

  native::Options wo;
  wo.Size = nativeSize(size);
  wo.Title = opts.Title;
  wo.Input = opts.Input;
  wo.Handler = [this](native::Window& w, const native::Event& e) { return onEvent(w, e); };
  auto opened = native::Window::Open(platform, parent, std::move(wo));
  if (!opened.ok()) return opened.err;
  win = std::move(opened.value);

  if (Error err = startTimer()) return err;

  // A scale factor set before attaching changes target but not size, so the host is asked now. If
  // it refuses and nothing changed meanwhile, target falls back to the size in use.
  if (target != size) {
    const uint64_t before = gen;
    const EditorSize wanted = target;
    if (ctx.RequestResize(target) && gen == before && target == wanted) target = size;
  }
  if (gen != g) return ErrRemovedDuringAttachment;
  if (win == nullptr || win->Closed() || !win->Alive()) {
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

Error view::startTimer() {
  const uint64_t g = gen;
  auto started = ctx.StartTimer(opts.Tick, [this] { tick(); });
  // The attachment ended while the host was starting the timer, before stop was set, so Remove
  // could not cancel it; that is done here.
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

void view::Remove() {
  if (win == nullptr) return;
  // Members are emptied before the calls out, so a nested Remove finds win null and returns, and
  // the content gets Detached once.
  ++gen;
  std::unique_ptr<native::Window> w = std::move(win);
  framework::EditorTimerCancel cancel = std::move(stop);
  win = nullptr;
  stop = nullptr;
  frame = Frame{};
  if (cancel) cancel();
  if (!w->Closed()) w->Close();
  // The window may be inside one of its own calls (a handler that removed
  // the view during a pump): it is freed later, by reap().
  retired.push_back(std::move(w));
  endTrackedDrags();
  if (auto* a = dynamic_cast<Attacher*>(content.get())) a->Detached(kit);
}

void view::reap() {
  retired.clear();
}

void view::tick() {
  if (win == nullptr) return;
  const uint64_t g = gen;
  win->Pump(kPumpLimit);
  if (gen != g) return;
  if (auto* t = dynamic_cast<Ticker*>(content.get())) {
    t->Tick(kit);
    if (gen != g) return;
  }
  flush();
}

void view::flush() {
  if (!dirty || win == nullptr) return;
  // Cleared before Paint, so an Invalidate made while painting stays set for the next flush.
  dirty = false;
  const native::Size px = opts.BackingResolution ? win->BackingSize() : win->Size();
  if (px.Width <= 0 || px.Height <= 0) return;
  Image& img = frame.RGBA;
  // The buffer is reused while the pixel size holds, so Paint finds the previous picture in it; a
  // new size starts from zeros.
  if (img.Pixels.empty() || img.Width != px.Width || img.Height != px.Height) {
    img.Width = px.Width;
    img.Height = px.Height;
    img.Stride = px.Width * 4;
    img.Pixels.assign(static_cast<size_t>(img.Stride) * static_cast<size_t>(px.Height), 0);
  }
  frame.Logical = content->LogicalSize();
  frame.ScaleX = static_cast<double>(px.Width) / frame.Logical.Width;
  frame.ScaleY = static_cast<double>(px.Height) / frame.Logical.Height;
  const uint64_t g = gen;
  content->Paint(frame);
  if (gen != g) return;
  if (win != nullptr && !win->Closed()) (void)win->Present(frame.RGBA.View());
}

bool view::onEvent(native::Window& w, native::Event e) {
  // Events from a retired window, or sent before Attach has stored the new one, are dropped.
  if (&w != win.get()) return false;
  if (pointerKind(e.Kind)) {
    // Kept in window pixels, before the conversion below, because OnWheel sends them through
    // onEvent again.
    pointer.x = static_cast<int>(e.X);
    pointer.y = static_cast<int>(e.Y);
  }
  const EditorSize ls = content->LogicalSize();
  // With size 800x600 and a logical 400x300, a pointer at (200, 150) reaches the content as (100,
  // 75).
  if (size.Width > 0 && size.Height > 0) {
    e.X = ls.Width * e.X / size.Width;
    e.Y = ls.Height * e.Y / size.Height;
  }
  const uint64_t g = gen;
  if (e.Kind == native::EventFocusOut) endTrackedDrags();
  if (e.Kind == native::EventClosed) {
    content->Event(kit, e);
    if (gen == g) Remove();
    return true;
  }
  const bool used = content->Event(kit, e);
  if (gen == g) flush();
  return used;
}

void view::endTrackedDrags() {
  for (ParamDrag* d : tracked) {
    if (d->endQuietly()) {
      (void)d->Params->EndEdit(d->ID());
      if (win != nullptr) win->ReleaseCapture();
    }
  }
}

void view::OnFocus(bool focused) {
  if (win == nullptr) return;
  native::Event e;
  e.Kind = focused ? native::EventFocusIn : native::EventFocusOut;
  onEvent(*win, e);
}

bool view::OnWheel(float distance) {
  if (win == nullptr) return false;
  native::Event e;
  e.Kind = native::EventWheel;
  e.WheelY = distance;
  e.X = pointer.x;
  e.Y = pointer.y;
  return onEvent(*win, e);
}

bool view::OnKey(const framework::EditorKey& key, bool down) {
  auto* keys = dynamic_cast<HostKeys*>(content.get());
  if (keys == nullptr || win == nullptr) return false;
  const bool used = keys->HostKey(kit, key, down);
  // Host keys bypass onEvent, so a repaint they cause is flushed here.
  flush();
  return used;
}

Error view::Resize(EditorSize s) {
  if (s.Width <= 0 || s.Height <= 0) return ErrInvalidSize;
  if (!opts.Constrain && s != target) return ErrFixedSize;
  // The window goes first: if it fails, size and target keep their old values.
  if (win != nullptr) {
    if (Error err = win->Resize(nativeSize(s))) return err;
  }
  size = s;
  if (opts.Constrain) target = s;
  dirty = true;
  flush();
  return {};
}

Error view::SetScaleFactor(float f) {
  const double factor = f;
  if (!opts.Scalable) return factor == 1 ? Error{} : ErrNoScaling;
  // Written as a negated range test so that NaN is refused too.
  if (!(factor >= opts.MinScale && factor <= opts.MaxScale)) return ErrScaleRange;
  const EditorSize oldTarget = target;
  const double oldScale = scale;
  const uint64_t g = gen;
  const EditorSize ls = content->LogicalSize();
  // A logical 400x300 at factor 1.5 wants 600x450. size stays as it is until Resize is called.
  target = {static_cast<int32_t>(std::lround(ls.Width * factor)),
            static_cast<int32_t>(std::lround(ls.Height * factor))};
  scale = factor;
  if (win == nullptr || target == size) return {};
  const EditorSize wanted = target;
  Error err = ctx.RequestResize(target);
  // Undone only if the refusal is still about this request; a nested call may have set newer
  // values.
  if (err && gen == g && target == wanted && scale == factor) {
    target = oldTarget;
    scale = oldScale;
  }
  return err;
}

uint64_t view::NativeWindow() {
  return win != nullptr ? win->NativeId() : 0;
}

EditorSize resizableView::ConstrainSize(EditorSize s) {
  EditorSize c = opts.Constrain(s);
  // At least 1x1, since Resize rejects zero and negative sizes.
  c.Width = std::max(c.Width, 1);
  c.Height = std::max(c.Height, 1);
  return c;
}

}  // namespace kestrel::editorkit
