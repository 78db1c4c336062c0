// The features a host hands a UI's instantiate, as this bridge uses them:
// the parent window (ui:parent), the idle interface's announcement
// (ui:idleInterface), the size notification (ui:resize), gestures
// (ui:touch), and the options (the ui:scaleFactor, read with urid:map).
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <optional>

namespace kestrel::lv2::ui {

struct HostFeatures {
  bool Parent = false;   // ui:parent was given
  uintptr_t Window = 0;  // its data: the parent's X window id
  bool Idle = false;     // ui:idleInterface was given
  const LV2UI_Resize* Resize = nullptr;
  const LV2UI_Touch* Touch = nullptr;
  const LV2_URID_Map* Map = nullptr;
  const LV2_Options_Option* Options = nullptr;
};

// Reads a null-terminated feature array (null reads as empty); a feature
// without the data it needs counts as not given (a ui:resize or ui:touch
// without its function, a urid:map without map).
HostFeatures ReadFeatures(const LV2_Feature* const* features);

// The URIDs the options are read with; 0 without urid:map.
struct OptionKeys {
  LV2_URID ScaleFactor = 0;  // ui:scaleFactor
  LV2_URID Float = 0;        // atom:Float
};
OptionKeys MapOptionKeys(const LV2_URID_Map* map);

// The option is the instance's ui:scaleFactor (whatever its value).
bool IsScaleFactor(const LV2_Options_Option& option, const OptionKeys& keys);
// Its value when it is a positive finite atom:Float, else nullopt.
std::optional<float> ScaleFactorOf(const LV2_Options_Option& option, const OptionKeys& keys);
// The first ui:scaleFactor with such a value in a list of options (ended by
// an option with key 0 and no value; null reads as empty).
std::optional<float> ScaleFactor(const LV2_Options_Option* options, const OptionKeys& keys);

}  // namespace kestrel::lv2::ui
