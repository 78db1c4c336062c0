/*
 * Turns the host's untyped feature array into one struct, and picks a usable scale factor out of
 * an option list. The struct holds the host's own pointers, not copies of what they point at. The
 * option readers build on each other: MapOptionKeys fetches the URIDs, IsScaleFactor compares key
 * and context, ScaleFactorOf also checks the value, and ScaleFactor walks a whole list with it.
 */
#include "lv2/ui/host_features.h"

#include <lv2/atom/atom.h>

#include <cmath>
#include <cstring>
#include <string_view>

namespace kestrel::lv2::ui {

HostFeatures ReadFeatures(const LV2_Feature* const* features) {
  HostFeatures f;
  if (features == nullptr) return f;
  for (const LV2_Feature* const* it = features; *it != nullptr; ++it) {
    const LV2_Feature& feature = **it;
    if (feature.URI == nullptr) continue;
    const std::string_view uri = feature.URI;
    if (uri == LV2_UI__parent) {
      f.Parent = true;
      // The window id travels in the data pointer itself, so it is cast and not dereferenced.
      f.Window = reinterpret_cast<uintptr_t>(feature.data);
    } else if (uri == LV2_UI__idleInterface) {
      f.Idle = true;
    } else if (uri == LV2_UI__resize) {
      const auto* resize = static_cast<const LV2UI_Resize*>(feature.data);
      if (resize != nullptr && resize->ui_resize != nullptr) f.Resize = resize;
    } else if (uri == LV2_UI__touch) {
      const auto* touch = static_cast<const LV2UI_Touch*>(feature.data);
      if (touch != nullptr && touch->touch != nullptr) f.Touch = touch;
    } else if (uri == LV2_URID__map) {
      const auto* map = static_cast<const LV2_URID_Map*>(feature.data);
      if (map != nullptr && map->map != nullptr) f.Map = map;
    } else if (uri == LV2_OPTIONS__options) {
      f.Options = static_cast<const LV2_Options_Option*>(feature.data);
    }
  }
  return f;
}

OptionKeys MapOptionKeys(const LV2_URID_Map* map) {
  if (map == nullptr) return {};
  return {map->map(map->handle, LV2_UI__scaleFactor), map->map(map->handle, LV2_ATOM__Float)};
}

bool IsScaleFactor(const LV2_Options_Option& option, const OptionKeys& keys) {
  // Without urid:map the key is 0, and an option with key 0 and a value would otherwise match it.
  return keys.ScaleFactor != 0 && option.key == keys.ScaleFactor &&
         option.context == LV2_OPTIONS_INSTANCE;
}

std::optional<float> ScaleFactorOf(const LV2_Options_Option& option, const OptionKeys& keys) {
  if (!IsScaleFactor(option, keys) || option.type != keys.Float || option.size != sizeof(float) ||
      option.value == nullptr) {
    return std::nullopt;
  }
  float factor = 0;
  std::memcpy(&factor, option.value, sizeof factor);
  // NaN needs isfinite, because NaN <= 0 is false and would pass the second test alone.
  if (!std::isfinite(factor) || factor <= 0) return std::nullopt;
  return factor;
}

std::optional<float> ScaleFactor(const LV2_Options_Option* options, const OptionKeys& keys) {
  if (options == nullptr) return std::nullopt;
  for (const LV2_Options_Option* o = options; o->key != 0 || o->value != nullptr; ++o) {
    if (auto factor = ScaleFactorOf(*o, keys)) return factor;
  }
  return std::nullopt;
}

}  // namespace kestrel::lv2::ui
