// The parameter model: one host-visible automation unit with an atomic
// normalised value, its conversions, texts and parsing; the registry that
// keeps an instance's parameters in registration order; the validating
// builder and list (choice) parameters.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace kestrel::param {

extern const Error ErrInvalidNumber;     // "invalid number"
extern const Error ErrUnknownOption;     // "unknown option"
extern const Error ErrMissingName;       // "parameter name must not be empty"
extern const Error ErrInvalidRange;      // "parameter max must be greater than min"
extern const Error ErrInvalidStepCount;  // "invalid step count"
extern const Error ErrNoOptions;         // "choice parameter requires at least one option"
extern const Error ErrDuplicateID;       // "parameter ID already registered"
// The number-syntax error of text parsing ("invalid syntax"); wrapped with the text.
extern const Error ErrSyntax;
// A number too large in magnitude for a 64-bit float ("value out of range").
extern const Error ErrRange;

// Parses the whole text as a 64-bit float (C locale; no blanks, no suffix).
// Failures wrap ErrSyntax or ErrRange: `parsing "6 dB": invalid syntax`.
Result<double> ParseNumber(std::string_view text);

constexpr uint32_t kCanAutomate = 1;
constexpr uint32_t kIsList = 8;
constexpr uint32_t kIsProgramChange = 0x8000;

class Smoother {
 public:
  void SetTarget(double target);
  double Target() const;
  bool Smoothing() const;

  double threshold = 0;

 private:
  std::atomic<uint64_t> target_{0};
  std::atomic<bool> smoothing_{false};
};

class Parameter {
 public:
  uint32_t ID = 0;
  std::string Name;
  std::string ShortName;
  std::string Unit;
  double Min = 0;
  double Max = 1;
  double DefaultValue = 0;
  int32_t StepCount = 0;
  uint32_t Flags = kCanAutomate;
  int32_t UnitID = 0;
  double logarithmicFactor = 0;
  double logarithmicScale = 0;
  std::function<std::string(double plain)> formatFunc;
  std::function<Result<double>(std::string_view text)> parseFunc;
  // An effect's own mapping of a normalised value (already clamped to 0..1,
  // NaN made 0) to the plain value it runs; when set, Denormalize uses it in
  // place of the built-in conversion, and with it the host's plain value and
  // text. Called on any thread that converts; must not block.
  std::function<double(double normalized)> denormalizeFunc;
  std::atomic<Smoother*> smoother{nullptr};

  double Normalize(double plain) const;
  double Denormalize(double normalized) const;
  // Ignores non-finite values; clamps to 0..1; one atomic store.
  void SetNormalized(double v);
  void SetPlain(double plain);
  // One atomic load of the current normalised value.
  double GetNormalized() const;
  // The stored bit pattern of the normalised value (one atomic load; inline,
  // so that an audio routine reading many parameters per call pays no calls).
  uint64_t NormalizedBits() const { return value_.load(); }
  std::string FormatValue(double normalized) const;
  Result<double> ParseValue(std::string_view text) const;

 private:
  friend class Registry;
  std::atomic<uint64_t> value_{0};
  // The change counter of the registry the parameter belongs to (null until
  // it is added); set while the instance is built, before any other thread
  // sees the parameter.
  std::atomic<uint64_t>* changes_ = nullptr;
};

// Parameters are only ever added, while the instance is being built; every
// Add publishes a new immutable view, so lookups (also on the audio thread)
// are one atomic load and a search, without a lock.
class Registry {
 public:
  Registry();
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Adds in order; a duplicate id fails ("%w: %d") and stops there.
  Error Add(std::vector<std::shared_ptr<Parameter>> params);
  Error Add(std::shared_ptr<Parameter> p) { return Add(std::vector{std::move(p)}); }
  Parameter* Get(uint32_t id) const;
  std::pair<Parameter*, bool> GetOK(uint32_t id) const;
  std::pair<double, bool> GetNormalized(uint32_t id) const;
  Parameter* GetByIndex(int32_t index) const;
  int32_t Count() const;
  std::vector<Parameter*> All() const;

  // Any thread. Counts the writes of every registered parameter's value
  // (SetNormalized, also of an unchanged value): each write stores the value
  // first and then increments the count (release), so a reader that loads
  // the count (acquire) and then the values sees every write counted so far.
  // A reader that keeps what it made from the values together with the
  // count it loaded before them knows it is still current while the count
  // stays the same.
  uint64_t Changes() const { return changes_.load(std::memory_order_acquire); }

 private:
  struct view {
    std::vector<std::pair<uint32_t, Parameter*>> byId;  // sorted by id
    std::vector<Parameter*> ordered;                    // registration order
  };
  const view& current() const { return *view_.load(std::memory_order_acquire); }

  std::mutex mu_;  // serialises Add
  std::map<uint32_t, std::shared_ptr<Parameter>> owned_;
  // Every view ever published stays alive until the registry goes, so a
  // reader never holds a freed one; there is one per Add.
  std::vector<std::unique_ptr<view>> views_;
  std::atomic<const view*> view_;
  std::atomic<uint64_t> changes_{0};
};

struct ChoiceOption {
  double Value = 0;
  std::string Name;
  std::vector<std::string> Aliases;
};

class Builder {
 public:
  Builder(uint32_t id, std::string name);
  // A list parameter from named options.
  static Builder Choice(uint32_t id, std::string name, std::vector<ChoiceOption> options);

  // The parameter under construction (the creator sets Min, Max and Unit here).
  Parameter& param() { return *param_; }
  Builder& Steps(int32_t n);
  Builder& Default(double plain);
  // Sets the normalised default, the current value, and validates. The
  // parameter is returned even when the error is set.
  std::pair<std::shared_ptr<Parameter>, Error> TryBuild();

 private:
  std::shared_ptr<Parameter> param_;
  double rawDefault_ = 0;
  std::vector<Error> errors_;
};

}  // namespace kestrel::param
