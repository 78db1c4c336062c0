#include "crestline/lv2/plugins.h"

#include "crestline/class_info.h"
#include "crestline/engine/engine.h"
#include "crestline/processor.h"
#include "crestline/tables.h"

namespace kestrel::crestline {

namespace {

// The meter words the panel's lamps read: peak magnitudes after the input
// gain and after each stage, so up to the input's peak times 2 (+6 dB).
struct meter {
  const char* symbol;
  const char* name;
};
constexpr meter kMeters[Engine::kMeters] = {
    {"meter_input", "Input Peak"},
    {"meter_stage1", "Stage 1 Peak"},
    {"meter_stage2", "Stage 2 Peak"},
};

// The three meter words of one activated engine: the guard taken at
// activation keeps it alive until the next activation, so a run reads the
// words with three loads and no guard of its own.
class meterReader final : public lv2::OutputReader {
 public:
  explicit meterReader(const Processor& processor) : engine_(processor.ReadEngine()) {}
  void Read(float* const* ports) override {
    for (int k = 0; k < Engine::kMeters; ++k) {
      if (ports[k] != nullptr) *ports[k] = engine_ ? engine_->Meter(k) : 0.0f;
    }
  }

 private:
  Published<Engine>::Guard engine_;
};

lv2::PluginClass pluginOf(const ClipperClass& c, const char* uri) {
  lv2::PluginClass p;
  p.URI = uri;
  p.Info = ClassInfo(c);
  const bool legacy = c.legacy;
  p.NewProcessor = [legacy] { return newProcessor(legacy); };
  for (const ParameterRow& row : controls) p.Symbols.emplace_back(row.symbol);
  // The legacy class keeps no peaks (its panel has no lamps).
  if (!legacy) {
    for (const meter& m : kMeters) p.Outputs.push_back({m.symbol, m.name, 0, 2});
    p.NewOutputReader = [](framework::Processor& processor) -> std::unique_ptr<lv2::OutputReader> {
      return std::make_unique<meterReader>(static_cast<const Processor&>(processor));
    };
  }
  return p;
}

}  // namespace

std::vector<lv2::PluginClass> Lv2Plugins() {
  return {pluginOf(kClipperClasses[0], kClipperURI),
          pluginOf(kClipperClasses[1], kLegacyClipperURI)};
}

}  // namespace kestrel::crestline
