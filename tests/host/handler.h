// A host IComponentHandler (+ IComponentHandler2) that records every call.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "vst3/abi.h"

namespace kestrel::testhost {

class RecordingHandler : public vst3::IComponentHandler {
 public:
  // One recorded call: "beginEdit", "performEdit", "endEdit",
  // "restartComponent", "setDirty", "requestOpenEditor", "startGroupEdit",
  // "finishGroupEdit", or "queryInterface" (id = 2 for IComponentHandler2,
  // 1 for IComponentHandler/FUnknown, 0 for anything else).
  struct Call {
    std::string method;
    uint32_t id = 0;   // parameter id, restart flags, dirty state
    double value = 0;  // performEdit's value
  };

  RecordingHandler();
  RecordingHandler(const RecordingHandler&) = delete;
  RecordingHandler& operator=(const RecordingHandler&) = delete;

  vst3::IComponentHandler* handler() { return this; }

  // False: queryInterface refuses IComponentHandler2.
  bool offerHandler2 = true;
  // What setDirty and the edit calls return.
  vst3::tresult setDirtyResult = vst3::kResultOk;
  vst3::tresult editResult = vst3::kResultOk;

  // Reference count (starts at 1, the test's own reference). Both faces
  // count here.
  uint32_t refs() const { return refs_.load(); }
  // The reference count seen inside the most recent host call.
  uint32_t refsDuringLastCall() const { return refsDuringCall_.load(); }

  std::vector<Call> calls() const;
  // Calls other than queryInterface.
  std::vector<Call> notifications() const;
  void clear();

  // The IComponentHandler2 face.
  struct Handler2Face {
    const vst3::IComponentHandler2Vtbl* lpVtbl;
    RecordingHandler* owner;
  } face2;

  // Internal: used by the table functions.
  void record(const char* method, uint32_t id = 0, double value = 0);
  std::atomic<uint32_t> refs_{1};
  std::atomic<uint32_t> refsDuringCall_{0};

 private:
  mutable std::mutex mu_;
  std::vector<Call> calls_;
};

}  // namespace kestrel::testhost
