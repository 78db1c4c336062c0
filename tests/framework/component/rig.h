// A component made around one of the test processors, driven directly.
#pragma once

#include <memory>
#include <stdexcept>

#include "block.h"
#include "framework/component/component_factory.h"
#include "framework/component/component_impl.h"
#include "queues.h"
#include "test_processor.h"

namespace fwhost {

using namespace kestrel::vst3;

// P defaults to the program processor and is built with true when the caller passes none. comp is
// the only owner held here; proc and impl are plain pointers for direct access and must not be
// deleted or used after comp is gone.
template <typename P = fwtest::programProcessor>
struct rig {
  explicit rig(std::unique_ptr<P> p = std::make_unique<P>(true)) {
    // Taken before the move, because p no longer holds the processor afterwards.
    proc = p.get();
    auto made = kestrel::framework::newComponent(std::move(p));
    if (made.err) throw std::runtime_error(made.err.Message());
    comp = std::move(made.value);
    impl = static_cast<kestrel::framework::componentImpl*>(comp.get());
  }
  // Results are discarded, so a refused step does not stop the later ones.
  void start(double rate = 48000, int32_t maxBlock = 512) {
    (void)comp->Initialize(nullptr);
    kestrel::framework::ProcessSetup setup{kRealtime, kSample32, maxBlock, rate};
    (void)comp->SetupProcessing(&setup);
    (void)comp->SetActive(true);
    (void)comp->SetProcessing(true);
  }
  P* proc = nullptr;
  std::unique_ptr<kestrel::framework::InstanceCore> comp;
  kestrel::framework::componentImpl* impl = nullptr;
};

}  // namespace fwhost
