// A test host for LV2 UI binaries: loads one with dlopen, finds its
// descriptors through lv2ui_descriptor, and plays the host of an instance
// (a parent window, the features it chooses to offer, the write function,
// ui:touch and ui:resize), recording every call the UI makes in order.
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::lv2test {

class UIBinary {
 public:
  // Loads the binary; error() says why when it could not.
  explicit UIBinary(const std::string& path);
  ~UIBinary();
  UIBinary(const UIBinary&) = delete;
  UIBinary& operator=(const UIBinary&) = delete;

  bool ok() const { return entry_ != nullptr; }
  const std::string& error() const { return error_; }
  const LV2UI_Descriptor* Descriptor(uint32_t index) const;
  // The descriptor with this URI, or null.
  const LV2UI_Descriptor* Find(std::string_view uri) const;

 private:
  void* handle_ = nullptr;
  const LV2UI_Descriptor* (*entry_)(uint32_t) = nullptr;
  std::string error_;
};

// One call of the UI into its host.
struct HostCall {
  enum Kind { Write, Touch, Resize } kind;
  uint32_t port = 0;          // Write, Touch
  uint32_t size = 0;          // Write: buffer size
  uint32_t protocol = 0;      // Write
  float value = 0;            // Write: the float, when size is 4
  bool grabbed = false;       // Touch
  int width = 0, height = 0;  // Resize
};

// What a host offers an instance.
struct Offer {
  bool parent = true;
  bool idle = true;
  bool resize = true;
  bool touch = true;
  bool write = true;
  std::optional<float> scale;  // the ui:scaleFactor option (with urid:map)
};

class UIHost {
 public:
  UIHost() = default;
  ~UIHost();
  UIHost(const UIHost&) = delete;
  UIHost& operator=(const UIHost&) = delete;

  // instantiate with the features of `offer` and `parent` as ui:parent;
  // true when the UI gave a handle. Cleans up an earlier instance first.
  bool Instantiate(const LV2UI_Descriptor* descriptor, const char* pluginURI, uint32_t parent,
                   const Offer& offer = {});
  // cleanup, when there is an instance.
  void Cleanup();

  LV2UI_Handle handle() const { return handle_; }
  uint32_t widget() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(widget_)); }
  // The UI's idle(); -1 without an instance or idle interface.
  int Idle();
  // Through the UI's opts:interface (-1 without it): sets the ui:scaleFactor
  // (an atom:Float, or a 4-byte atom:Int when `asInt`), or an option of a
  // key the UI does not know.
  int SetScale(float factor, bool asInt = false);
  int SetUnknownOption();
  // The ui:scaleFactor the UI reports (NaN when it gives none).
  float Scale();
  void PortEvent(uint32_t port, float value);
  void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);

  std::vector<HostCall> calls;

 private:
  static void write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                    const void* buffer);
  static void touch(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed);
  static int resize(LV2UI_Feature_Handle handle, int width, int height);
  static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri);

  const LV2UI_Descriptor* descriptor_ = nullptr;
  LV2UI_Handle handle_ = nullptr;
  LV2UI_Widget widget_ = nullptr;
  const LV2UI_Idle_Interface* idle_ = nullptr;
  const LV2_Options_Interface* options_interface_ = nullptr;
  int set(LV2_URID key, LV2_URID type, float value);
  std::map<std::string, LV2_URID> urids_;
  float scale_ = 1;
  LV2UI_Touch touch_{};
  LV2UI_Resize resize_{};
  LV2_URID_Map map_{};
  std::vector<LV2_Options_Option> options_;
};

}  // namespace kestrel::lv2test
