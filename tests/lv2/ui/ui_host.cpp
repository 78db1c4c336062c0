/*
 * Plays the LV2 host for the UI tests: it loads a UI library, finds a descriptor by URI,
 * instantiates the UI with a chosen set of features and drives it through the descriptor and its
 * extension interfaces. Whatever the UI calls back (write, touch, resize) is appended to one list,
 * calls, in order of arrival, and the tests read and clear that list. The callbacks are static
 * functions that get their UIHost back through the controller or feature handle.
 */
#include "ui_host.h"

#include <dlfcn.h>
#include <lv2/atom/atom.h>

#include <cmath>
#include <cstring>

namespace kestrel::lv2test {

UIBinary::UIBinary(const std::string& path) {
  // RTLD_NOW makes an unresolved symbol fail here, with a message, and not in the middle of a
  // test.
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = ::dlerror();
    error_ = why != nullptr ? why : "dlopen failed";
    return;
  }
  entry_ =
      reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(::dlsym(handle_, "lv2ui_descriptor"));
  // The library stays open in this case; Descriptor then answers null for every index, and the
  // destructor still closes the handle.
  if (entry_ == nullptr) error_ = "no lv2ui_descriptor";
}

UIBinary::~UIBinary() {
  // Descriptors and their functions live in the library, so a UIHost using them has to be cleaned
  // up first. The test fixture declares its host after its binary, which destroys them in that
  // order.
  if (handle_ != nullptr) ::dlclose(handle_);
}

const LV2UI_Descriptor* UIBinary::Descriptor(uint32_t index) const {
  return entry_ != nullptr ? entry_(index) : nullptr;
}

const LV2UI_Descriptor* UIBinary::Find(std::string_view uri) const {
  // Relies on the library returning null past its last descriptor; nothing else ends a search for
  // an unknown URI.
  for (uint32_t i = 0;; ++i) {
    const LV2UI_Descriptor* d = Descriptor(i);
    if (d == nullptr) return nullptr;
    if (d->URI != nullptr && uri == d->URI) return d;
  }
}

UIHost::~UIHost() {
  Cleanup();
}

bool UIHost::Instantiate(const LV2UI_Descriptor* descriptor, const char* pluginURI, uint32_t parent,
                         const Offer& offer) {
  // The previous instance must go before descriptor_ is overwritten, since its cleanup is called
  // through its own descriptor.
  Cleanup();
  descriptor_ = descriptor;
  // These structs and the options are members because the UI may keep the pointers after
  // instantiate returns; the feature list itself is only needed during the call.
  touch_ = {this, &UIHost::touch};
  resize_ = {this, &UIHost::resize};
  map_ = {this, &UIHost::map};
  options_.clear();
  if (offer.scale) {
    scale_ = *offer.scale;
    options_.push_back({LV2_OPTIONS_INSTANCE, 0, map(this, LV2_UI__scaleFactor), sizeof(float),
                        map(this, LV2_ATOM__Float), &scale_});
  }
  // A zero key and a null value end the option list, with or without a scale before it.
  options_.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});

  // The window id travels in the data pointer itself, so a parent of 0 arrives as null data.
  const LV2_Feature parentFeature{LV2_UI__parent,
                                  reinterpret_cast<void*>(static_cast<uintptr_t>(parent))};
  const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
  const LV2_Feature resizeFeature{LV2_UI__resize, &resize_};
  const LV2_Feature touchFeature{LV2_UI__touch, &touch_};
  const LV2_Feature mapFeature{LV2_URID__map, &map_};
  const LV2_Feature optionsFeature{LV2_OPTIONS__options, options_.data()};
  std::vector<const LV2_Feature*> features;
  if (offer.parent) features.push_back(&parentFeature);
  if (offer.idle) features.push_back(&idleFeature);
  if (offer.resize) features.push_back(&resizeFeature);
  if (offer.touch) features.push_back(&touchFeature);
  features.push_back(&mapFeature);
  features.push_back(&optionsFeature);
  features.push_back(nullptr);

  widget_ = nullptr;
  handle_ = descriptor->instantiate(descriptor, pluginURI, "/nowhere/",
                                    offer.write ? &UIHost::write : nullptr, this, &widget_,
                                    features.data());
  idle_ = nullptr;
  options_interface_ = nullptr;
  if (handle_ != nullptr && descriptor->extension_data != nullptr) {
    idle_ =
        static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
    options_interface_ = static_cast<const LV2_Options_Interface*>(
        descriptor->extension_data(LV2_OPTIONS__interface));
  }
  return handle_ != nullptr;
}

void UIHost::Cleanup() {
  if (handle_ != nullptr) descriptor_->cleanup(handle_);
  handle_ = nullptr;
  idle_ = nullptr;
  options_interface_ = nullptr;
}

int UIHost::Idle() {
  // Without an instance this is -1, which a caller waiting for a nonzero result also takes as
  // closed.
  if (handle_ == nullptr || idle_ == nullptr) return -1;
  return idle_->idle(handle_);
}

int UIHost::set(LV2_URID key, LV2_URID type, float value) {
  if (handle_ == nullptr || options_interface_ == nullptr) return -1;
  const LV2_Options_Option options[] = {
      {LV2_OPTIONS_INSTANCE, 0, key, sizeof value, type, &value},
      {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
  };
  // The option points at a local value, so the UI has to read it before set returns.
  return static_cast<int>(options_interface_->set(handle_, options));
}

int UIHost::SetScale(float factor, bool asInt) {
  // asInt changes only the type label: the four bytes are still those of the float.
  return set(map(this, LV2_UI__scaleFactor), map(this, asInt ? LV2_ATOM__Int : LV2_ATOM__Float),
             factor);
}

int UIHost::SetUnknownOption() {
  return set(map(this, "http://example.org/unknown"), map(this, LV2_ATOM__Float), 1);
}

float UIHost::Scale() {
  if (handle_ == nullptr || options_interface_ == nullptr) return NAN;
  LV2_Options_Option options[] = {
      {LV2_OPTIONS_INSTANCE, 0, map(this, LV2_UI__scaleFactor), 0, 0, nullptr},
      {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
  };
  if (options_interface_->get(handle_, options) != 0 || options[0].size != sizeof(float) ||
      options[0].type != map(this, LV2_ATOM__Float) || options[0].value == nullptr) {
    // NAN equals nothing, so a test comparing the scale fails when no proper float came back.
    return NAN;
  }
  float factor = 0;
  std::memcpy(&factor, options[0].value, sizeof factor);
  return factor;
}

void UIHost::PortEvent(uint32_t port, float value) {
  PortEvent(port, sizeof value, 0, &value);
}

void UIHost::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
  if (handle_ != nullptr) descriptor_->port_event(handle_, port, size, format, buffer);
}

void UIHost::write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                   const void* buffer) {
  HostCall c{HostCall::Write};
  c.port = port;
  c.size = size;
  c.protocol = protocol;
  // A write of another size is still recorded, with c.value left at its initial value, so the test
  // can see the wrong size.
  if (size == sizeof(float) && buffer != nullptr) std::memcpy(&c.value, buffer, sizeof c.value);
  static_cast<UIHost*>(controller)->calls.push_back(c);
}

void UIHost::touch(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
  HostCall c{HostCall::Touch};
  c.port = port;
  c.grabbed = grabbed;
  static_cast<UIHost*>(handle)->calls.push_back(c);
}

int UIHost::resize(LV2UI_Feature_Handle handle, int width, int height) {
  HostCall c{HostCall::Resize};
  c.width = width;
  c.height = height;
  static_cast<UIHost*>(handle)->calls.push_back(c);
  return 0;
}

LV2_URID UIHost::map(LV2_URID_Map_Handle handle, const char* uri) {
  auto& urids = static_cast<UIHost*>(handle)->urids_;
  // Ids count from 1, as 0 means no URID: the first URI gets 1, the second 2. For a known URI
  // emplace inserts nothing and the old id is returned, so ids stay the same across instances of
  // this host.
  auto [it, added] = urids.emplace(uri, static_cast<LV2_URID>(urids.size() + 1));
  return it->second;
}

}  // namespace kestrel::lv2test
