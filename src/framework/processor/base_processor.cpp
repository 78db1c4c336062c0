/*
 * Holds the default parts of an effect: a registry, a bus configuration and hooks for
 * initialisation and activation, where an unset hook counts as success.
 */
#include "framework/bus/configuration.h"
#include "framework/param/parameter.h"
#include "framework/processor/processor.h"

namespace kestrel::framework {

BaseProcessor::BaseProcessor(std::unique_ptr<bus::Configuration> buses)
    : params_(std::make_unique<param::Registry>()),
      buses_(buses ? std::move(buses) : bus::Configuration::Stereo()) {}

BaseProcessor::~BaseProcessor() = default;

bus::Configuration* BaseProcessor::GetBuses() {
  return buses_.get();
}

param::Registry* BaseProcessor::GetParameters() {
  return params_.get();
}

Error BaseProcessor::Initialize(double sampleRate, int32_t maxBlockSize) {
  // Stored first, so the hook can already read sampleRate().
  sampleRate_ = sampleRate;
  if (onInitialize) return onInitialize(sampleRate, maxBlockSize);
  return {};
}

Error BaseProcessor::SetActive(bool active) {
  // On deactivation the reset runs before onSetActive, whatever that returns.
  if (!active && onReset) onReset();
  if (onSetActive) return onSetActive(active);
  return {};
}

}  // namespace kestrel::framework
