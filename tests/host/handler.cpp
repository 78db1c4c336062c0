/*
 * Logs the calls a plug-in makes on its component handler and answers them with results the test
 * can set. Two function tables, one per interface, lead back to the same RecordingHandler, which
 * holds the shared atomic reference count. Calls pass through record, which appends to a
 * mutex-guarded log that readers receive as a copy; addRef and release only change the count.
 */
#include "handler.h"

namespace kestrel::testhost {

using namespace vst3;

namespace {

RecordingHandler* self(void* s) {
  return static_cast<RecordingHandler*>(static_cast<IComponentHandler*>(s));
}
RecordingHandler* owner2(void* s) {
  return static_cast<RecordingHandler::Handler2Face*>(s)->owner;
}

// Each query with a non-null obj is logged before its outcome is known, so a refused
// IComponentHandler2 still shows up with id 2.
tresult qiOf(RecordingHandler* h, const char* iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (iidEquals(iid, kFUnknownIID) || iidEquals(iid, kIComponentHandlerIID)) {
    h->record("queryInterface", 1);
    h->refs_++;
    *obj = static_cast<IComponentHandler*>(h);
    return kResultOk;
  }
  if (iidEquals(iid, kIComponentHandler2IID)) {
    h->record("queryInterface", 2);
    if (!h->offerHandler2) {
      *obj = nullptr;
      return kNoInterface;
    }
    h->refs_++;
    *obj = &h->face2;
    return kResultOk;
  }
  h->record("queryInterface", 0);
  *obj = nullptr;
  return kNoInterface;
}

tresult qi(void* s, const char* iid, void** obj) {
  return qiOf(self(s), iid, obj);
}
uint32_t addRef(void* s) {
  return ++self(s)->refs_;
}
// Reaching zero frees nothing here; the count is there to be inspected.
uint32_t release(void* s) {
  return --self(s)->refs_;
}
tresult beginEdit(void* s, ParamID id) {
  self(s)->record("beginEdit", id);
  return self(s)->editResult;
}
tresult performEdit(void* s, ParamID id, ParamValue v) {
  self(s)->record("performEdit", id, v);
  return self(s)->editResult;
}
tresult endEdit(void* s, ParamID id) {
  self(s)->record("endEdit", id);
  return self(s)->editResult;
}
tresult restartComponent(void* s, int32_t flags) {
  // The cast keeps the bits, so flags of -1 are logged as id 4294967295.
  self(s)->record("restartComponent", static_cast<uint32_t>(flags));
  return kResultOk;
}

tresult qi2(void* s, const char* iid, void** obj) {
  return qiOf(owner2(s), iid, obj);
}
uint32_t addRef2(void* s) {
  return ++owner2(s)->refs_;
}
uint32_t release2(void* s) {
  return --owner2(s)->refs_;
}
tresult setDirty(void* s, TBool state) {
  owner2(s)->record("setDirty", state);
  return owner2(s)->setDirtyResult;
}
tresult requestOpenEditor(void* s, const char*) {
  owner2(s)->record("requestOpenEditor");
  return kResultOk;
}
tresult startGroupEdit(void* s) {
  owner2(s)->record("startGroupEdit");
  return kResultOk;
}
tresult finishGroupEdit(void* s) {
  owner2(s)->record("finishGroupEdit");
  return kResultOk;
}

const IComponentHandlerVtbl kTable = {qi,          addRef,  release,         beginEdit,
                                      performEdit, endEdit, restartComponent};
const IComponentHandler2Vtbl kTable2 = {
    qi2, addRef2, release2, setDirty, requestOpenEditor, startGroupEdit, finishGroupEdit};

}  // namespace

RecordingHandler::RecordingHandler() : IComponentHandler{&kTable}, face2{&kTable2, this} {}

void RecordingHandler::record(const char* method, uint32_t id, double value) {
  // Sampled before a query adds its own reference: with a count of 1, a successful queryInterface
  // records 1 and leaves 2.
  refsDuringCall_ = refs_.load();
  std::lock_guard<std::mutex> lock(mu_);
  calls_.push_back(Call{method, id, value});
}

std::vector<RecordingHandler::Call> RecordingHandler::calls() const {
  std::lock_guard<std::mutex> lock(mu_);
  return calls_;
}

std::vector<RecordingHandler::Call> RecordingHandler::notifications() const {
  std::vector<Call> out;
  // calls() locks and returns a copy, so the filter runs without the lock. Holding mu_ here as
  // well would deadlock, since std::mutex is not recursive.
  for (auto& c : calls()) {
    if (c.method != "queryInterface") out.push_back(c);
  }
  return out;
}

// Empties the log only; the reference count and its last sample stay as they are.
void RecordingHandler::clear() {
  std::lock_guard<std::mutex> lock(mu_);
  calls_.clear();
}

}  // namespace kestrel::testhost
