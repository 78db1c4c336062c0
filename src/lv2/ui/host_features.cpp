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

std::optional<float> ScaleFactor(const HostFeatures& features) {
  if (features.Map == nullptr || features.Options == nullptr) return std::nullopt;
  const LV2_URID key = features.Map->map(features.Map->handle, LV2_UI__scaleFactor);
  const LV2_URID type = features.Map->map(features.Map->handle, LV2_ATOM__Float);
  if (key == 0) return std::nullopt;
  for (const LV2_Options_Option* o = features.Options; o->key != 0 || o->value != nullptr; ++o) {
    if (o->context != LV2_OPTIONS_INSTANCE || o->key != key || o->type != type ||
        o->size != sizeof(float) || o->value == nullptr) {
      continue;
    }
    float factor = 0;
    std::memcpy(&factor, o->value, sizeof factor);
    if (std::isfinite(factor) && factor > 0) return factor;
  }
  return std::nullopt;
}

}  // namespace kestrel::lv2::ui
