// The values one UI instance knows of its plug-in's ports: the parameters
// (the control inputs, in plain values on the ports and normalised in the
// registry), which of them changed last, and the control outputs the host
// reports. The host's port events and the user's edits write it; the editor
// reads it.
//
// Thread contract: UI thread only (the host's UI thread, inside its UI
// calls).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace kestrel::param {
class Parameter;
class Registry;
}  // namespace kestrel::param

namespace kestrel::lv2::ui {

class PortState {
 public:
  // Ports 0 .. controlInputs-1 are the parameters of `parameters` with those
  // ids; `outputs` the control output ports followed.
  PortState(param::Registry& parameters, uint32_t controlInputs,
            const std::vector<uint32_t>& outputs);

  // The parameter changed last, by the user or by the host, and the number
  // of changes so far (0 before the first; a change is a new value, an echo
  // of the value already there is none).
  struct Change {
    uint64_t Count = 0;
    uint32_t ID = 0;
  };
  Change LastChange() const { return last_; }

  // The value the host sent last for the control output `port`; 0 before the
  // first, and for a port that is not one of the outputs.
  float Output(uint32_t port) const;

  // The control input's parameter, or null when `port` is none.
  param::Parameter* Input(uint32_t port) const;
  // The host's value of the control input `port` (plain). Returns whether
  // it changed the parameter. A value equal to the one last sent or received
  // changes nothing, so the host's echo of an edit is no change; nor does
  // any value while the user holds the port (the host's echoes of a drag
  // may come late, and would pull the knob back).
  bool Received(uint32_t port, float plain);
  // The user set the parameter of `port` to `normalized`, which went out as
  // `plain`.
  void Sent(uint32_t port, double normalized, float plain);
  // The user's gesture on `port` began (true) or ended.
  void Hold(uint32_t port, bool held);
  // The host's value of an output port; false for a port that is not one.
  bool ReceivedOutput(uint32_t port, float value);

 private:
  void changed(uint32_t id);

  // By control input port: its parameter; whether a value was sent or
  // received yet, and the last one as a float (the port protocol's type);
  // whether the user holds it.
  std::vector<param::Parameter*> inputs_;
  std::vector<bool> known_;
  std::vector<float> onPort_;
  std::vector<bool> held_;
  std::map<uint32_t, float> outputs_;
  Change last_;
};

}  // namespace kestrel::lv2::ui
