/*
 * Connects the panel to a processor living in the same process: a small adapter answers the feed's
 * questions straight from the processor, and the two overloads pair it with the processor's own
 * parameter registry. The adapter keeps a plain reference and holds no state of its own.
 */
#include "crestline/panel/processor_editor.h"

#include "crestline/engine/engine.h"
#include "crestline/panel/editor.h"
#include "crestline/processor.h"
#include "framework/param/parameter.h"

namespace kestrel::crestline::panel {

namespace {

class processorFeed final : public Feed {
 public:
  explicit processorFeed(const Processor& p) : p_(p) {}

  bool Legacy() const override { return p_.Legacy(); }
  uint64_t Display() const override { return p_.Display(); }
  std::optional<std::array<float, 3>> Meters() const override {
    // The guard is held until the three words are read, so they come from one engine even if
    // another is published meanwhile.
    const auto engine = p_.ReadEngine();
    if (!engine) return std::nullopt;
    static_assert(Engine::kMeters == 3);
    return std::array<float, 3>{engine->Meter(0), engine->Meter(1), engine->Meter(2)};
  }

 private:
  const Processor& p_;
};

}  // namespace

std::shared_ptr<const Feed> FeedOf(const Processor& p) {
  return std::make_shared<processorFeed>(p);
}

panelkit::Layout layout(Processor& p) {
  return layout(FeedOf(p), panelkit::RegistrySource(*p.GetParameters()));
}

std::unique_ptr<framework::EditorView> newEditor(Processor& p,
                                                 const framework::EditorContext& context) {
  return newEditor(FeedOf(p), panelkit::RegistrySource(*p.GetParameters()), context);
}

}  // namespace kestrel::crestline::panel
