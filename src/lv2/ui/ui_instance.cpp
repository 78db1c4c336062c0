/*
 * Runs one UI from instantiate to cleanup. New builds the model, port state and editor, attaches
 * the editor to the host's window and settles its size; afterwards port events feed the port
 * state, idle calls run the timers and options change the scale. The editor's own requests come
 * back through the callbacks of makeContext, which capture this. A resize request goes through
 * requestResize to applySize and tellHostSize, except during Attach, when it waits in pending_.
 */
#include "lv2/ui/ui_instance.h"

#include <cstring>
#include <utility>

#include "lv2/ui/errors.h"

namespace kestrel::lv2::ui {

namespace {

// The editor contract's name for an X11 parent window.
constexpr std::string_view kX11Parent = "X11EmbedWindowID";

const Error ErrNoParent = Error::New("lv2 ui: the host gives no parent window (ui:parent)");
const Error ErrNoIdle = Error::New("lv2 ui: the host offers no ui:idleInterface");
const Error ErrNoModel = Error::New("lv2 ui: the product made no model");
const Error ErrNoEditor = Error::New("lv2 ui: the product made no editor");
const Error ErrNoWindow = Error::New("lv2 ui: the editor names no window");
const Error ErrNotScalable = Error::New("lv2 ui: the editor does not scale");

}  // namespace

// model_ is declared first and so initialised first, which lets ports_ read the registry of the
// model just moved in.
UIInstance::UIInstance(const UIClass& cls, std::unique_ptr<UIModel> model,
                       const HostFeatures& features, HostPorts host)
    : model_(std::move(model)),
      ports_(model_->Parameters(), cls.ControlInputs, cls.Outputs),
      host_(host),
      resize_(features.Resize),
      keys_(MapOptionKeys(features.Map)) {}

Result<std::unique_ptr<UIInstance>> UIInstance::New(const UIClass& cls,
                                                    const HostFeatures& features, HostPorts host) {
  if (!features.Parent || features.Window == 0) return ErrNoParent;
  if (!features.Idle) return ErrNoIdle;
  std::unique_ptr<UIModel> model = cls.NewModel ? cls.NewModel() : nullptr;
  if (!model) return ErrNoModel;
  // An early return from here on destroys ui, and the destructor then calls Remove on the editor
  // if one was made, even when Attach failed.
  std::unique_ptr<UIInstance> ui(new UIInstance(cls, std::move(model), features, host));

  ui->view_ = ui->model_->NewEditor(ui->makeContext(), ui->ports_);
  if (!ui->view_) return ErrNoEditor;
  if (const std::optional<float> factor = ScaleFactor(features.Options, ui->keys_)) {
    // Before the attach, so that the window opens at its scaled size; a
    // factor the editor refuses leaves it at its own.
    (void)ui->applyScale(*factor);
  }
  ui->size_ = ui->view_->InitialSize();

  ui->attaching_ = true;
  Error attached = ui->view_->Attach(kX11Parent, features.Window);
  ui->attaching_ = false;
  if (attached) return attached;
  if (ui->pending_) {
    const framework::EditorSize size = *ui->pending_;
    ui->pending_.reset();
    if (Error err = ui->applySize(size)) return err;
  }
  if (ui->Window() == 0) return ErrNoWindow;
  ui->tellHostSize();
  return ui;
}

// Remove runs while the ports, the host's functions and the timers are still there, since the
// editor may end a gesture or cancel a timer on its way out. Clearing the timers last drops the
// ticks it left running.
UIInstance::~UIInstance() {
  if (view_) view_->Remove();
  view_.reset();
  timers_.Clear();
}

framework::EditorContext UIInstance::makeContext() {
  // The instance destroys its editor before anything the context points at.
  framework::EditorContext ctx;
  // Shared ownership keeps the PortParameters object alive but not the ports_ it refers to, so no
  // copy may be used after the instance is gone.
  ctx.Parameters = std::make_shared<PortParameters>(ports_, host_);
  ctx.resize = [this](framework::EditorSize size) { return requestResize(size); };
  ctx.startTimer = [this](std::chrono::nanoseconds period, framework::EditorTick tick) {
    return startTimer(period, std::move(tick));
  };
  // No markDirty: an LV2 host saves the port values it was written.
  return ctx;
}

uint64_t UIInstance::Window() {
  auto* native = dynamic_cast<framework::NativeWindowEditor*>(view_.get());
  return native != nullptr ? native->NativeWindow() : 0;
}

void UIInstance::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
  if (format != 0 || size != sizeof(float) || buffer == nullptr) return;
  float value = 0;
  std::memcpy(&value, buffer, sizeof value);
  if (ports_.Input(port) != nullptr) {
    ports_.Received(port, value);
  } else {
    ports_.ReceivedOutput(port, value);
  }
}

int UIInstance::Idle() {
  // Checked before and after the ticks, since the window may go while one of them runs.
  if (Window() == 0) return 1;
  timers_.RunDue(IdleTimers::Clock::now());
  return Window() == 0 ? 1 : 0;
}

uint32_t UIInstance::GetOptions(LV2_Options_Option* options) {
  uint32_t status = LV2_OPTIONS_SUCCESS;
  for (LV2_Options_Option* o = options; o != nullptr && (o->key != 0 || o->value != nullptr); ++o) {
    if (!IsScaleFactor(*o, keys_)) {
      status |= LV2_OPTIONS_ERR_BAD_KEY;
      continue;
    }
    // The option points at scale_ itself, so what the host reads is valid only as long as the
    // instance and follows later changes.
    o->size = sizeof scale_;
    o->type = keys_.Float;
    o->value = &scale_;
  }
  return status;
}

uint32_t UIInstance::SetOptions(const LV2_Options_Option* options) {
  uint32_t status = LV2_OPTIONS_SUCCESS;
  for (const LV2_Options_Option* o = options; o != nullptr && (o->key != 0 || o->value != nullptr);
       ++o) {
    if (!IsScaleFactor(*o, keys_)) {
      status |= LV2_OPTIONS_ERR_BAD_KEY;
    } else if (const std::optional<float> factor = ScaleFactorOf(*o, keys_);
               !factor || applyScale(*factor)) {
      status |= LV2_OPTIONS_ERR_BAD_VALUE;
    }
  }
  return status;
}

Error UIInstance::applyScale(float factor) {
  auto* scalable = dynamic_cast<framework::ScalableEditor*>(view_.get());
  if (scalable == nullptr) return ErrNotScalable;
  // The editor asks for its new size (requestResize) from inside this call.
  if (Error err = scalable->SetScaleFactor(factor)) return err;
  // Set only once the editor has accepted the factor, so GetOptions does not report a refused one.
  scale_ = factor;
  return {};
}

Error UIInstance::requestResize(framework::EditorSize size) {
  if (size.Width <= 0 || size.Height <= 0) return ErrInvalidSize;
  if (attaching_) {
    // Only the last request survives: 400x300 followed by 500x375 during the attach leaves 500x375
    // to apply.
    pending_ = size;
    return {};
  }
  if (Error err = applySize(size)) return err;
  tellHostSize();
  return {};
}

Error UIInstance::applySize(framework::EditorSize size) {
  // view_ is still null while NewEditor runs, so a resize requested from inside it gets ErrClosed.
  if (!view_) return ErrClosed;
  if (Error err = view_->Resize(size)) return err;
  size_ = size;
  return {};
}

void UIInstance::tellHostSize() {
  // The host's answer changes nothing here: the window has its size, and a
  // host that keeps its own sees the child window's.
  if (resize_ != nullptr) (void)resize_->ui_resize(resize_->handle, size_.Width, size_.Height);
}

Result<framework::EditorTimerCancel> UIInstance::startTimer(std::chrono::nanoseconds period,
                                                            framework::EditorTick tick) {
  using R = Result<framework::EditorTimerCancel>;
  if (!tick || period.count() <= 0) return R(ErrInvalidTimer);
  const uint64_t handle = timers_.Start(period, std::move(tick), IdleTimers::Clock::now());
  // The cancel function holds the handle, not the timer, so calling it twice does nothing more; it
  // needs the instance alive.
  return R(framework::EditorTimerCancel([this, handle] { timers_.Cancel(handle); }));
}

}  // namespace kestrel::lv2::ui
