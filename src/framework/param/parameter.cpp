/*
 * Converts parameter values between plain units and 0..1, and builds and registers the parameters
 * that hold them. A Builder collects settings and errors until TryBuild checks them together;
 * Registry::Add then takes shared ownership and publishes the parameter for lookup. Writes end in
 * SetNormalized, which stores the value atomically, bumps the registry's change counter and passes
 * the plain value to a smoother if there is one. Lookups here take no lock: they read a published
 * view that Add replaces rather than edits.
 */
#include "framework/param/parameter.h"

#include <locale.h>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "core/format.h"
#include "core/text.h"

namespace kestrel::param {

const Error ErrInvalidNumber = Error::New("invalid number");
const Error ErrUnknownOption = Error::New("unknown option");
const Error ErrMissingName = Error::New("parameter name must not be empty");
const Error ErrInvalidRange = Error::New("parameter max must be greater than min");
const Error ErrInvalidStepCount = Error::New("invalid step count");
const Error ErrNoOptions = Error::New("choice parameter requires at least one option");
const Error ErrDuplicateID = Error::New("parameter ID already registered");
const Error ErrSyntax = Error::New("invalid syntax");
const Error ErrRange = Error::New("value out of range");

namespace {

// Below this a logarithmic factor counts as zero.
constexpr double kEpsilon = 2.220446049250313e-16;

// NaN fails both comparisons and comes back unchanged, so Denormalize and SetNormalized deal with
// it before clamping.
double clamp01(double v) {
  if (v < 0) return 0;
  if (v > 1) return 1;
  return v;
}

bool finite(double v) {
  return std::isfinite(v);
}

// A number in the C locale, whatever locale the host has set.
locale_t cLocale() {
  // Created once, on first use, and kept for the life of the process. If newlocale fails the
  // handle is null and ParseNumber falls back to plain strtod.
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

Error numberError(std::string_view text, const Error& kind) {
  return Error::Wrap("parsing " + fmt::Quote(text) + ": " + kind.Message(), kind);
}

}  // namespace

// Accepts whatever strtod does, including "inf" and "nan", so a successful result may still not be
// finite.
Result<double> ParseNumber(std::string_view text) {
  // The whole text must be the number: no blanks around it, no suffix.
  if (text.empty() || text::IsBlank(text.front())) return numberError(text, ErrSyntax);
  std::string s(text);  // NUL-terminated copy; an embedded NUL fails the full-match check
  char* end = nullptr;
  errno = 0;
  locale_t loc = cLocale();
  double v = loc ? strtod_l(s.c_str(), &end, loc) : std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size()) return numberError(text, ErrSyntax);
  // Only overflow is refused: "1e999" sets ERANGE and gives infinity. Underflow can set ERANGE
  // too, but its tiny or zero result is kept.
  if (errno == ERANGE && std::isinf(v)) return numberError(text, ErrRange);
  return v;
}

// ---- Smoother ----

void Smoother::SetTarget(double target) {
  if (!finite(target)) return;
  double stored = std::bit_cast<double>(target_.load());
  // The comparison is with the last accepted target, so a run of small changes is not lost: it
  // takes effect once the sum reaches the threshold.
  if (std::fabs(target - stored) < threshold) return;
  // Stored before the flag, so a thread that sees smoothing_ set by this call also finds the new
  // target.
  target_.store(std::bit_cast<uint64_t>(target));
  smoothing_.store(true);
}

double Smoother::Target() const {
  return std::bit_cast<double>(target_.load());
}

bool Smoother::Smoothing() const {
  return smoothing_.load();
}

// ---- Parameter ----

double Parameter::Normalize(double plain) const {
  if (std::isnan(plain)) return 0;
  // Steps are one plain unit wide: with Min 0 and StepCount 4, plain 3 gives 0.75, which
  // Denormalize turns back into 3.
  if (StepCount > 0) return clamp01((plain - Min) / static_cast<double>(StepCount));
  if (Max <= Min) return 0;
  double u = clamp01((plain - Min) / (Max - Min));
  if (logarithmicFactor > kEpsilon && u > 0 && u < 1) {
    // Denormalize inverts this when logarithmicScale is log1p(logarithmicFactor). With factor 99
    // over 0..1100, plain 100 gives u = 1/11, and ln 10 / ln 100 = 0.5.
    return std::log1p(u * logarithmicFactor) / logarithmicScale;
  }
  return u;
}

double Parameter::Denormalize(double n) const {
  if (std::isnan(n)) n = 0;
  n = clamp01(n);
  if (denormalizeFunc) return denormalizeFunc(n);
  if (StepCount > 0) return std::round(static_cast<double>(StepCount) * n) + Min;
  if (logarithmicFactor <= 0) return n * (Max - Min) + Min;
  // Both ends return exactly, free of rounding in expm1 and the scaling; the min below keeps
  // values near the top from passing Max.
  if (n == 0) return Min;
  if (n == 1) return Max;
  double u = n;
  if (logarithmicFactor > kEpsilon)
    u = clamp01(std::expm1(n * logarithmicScale) / logarithmicFactor);
  return std::min(u * (Max - Min) + Min, Max);
}

void Parameter::SetNormalized(double v) {
  if (!finite(v)) return;
  v = clamp01(v);
  value_.exchange(std::bit_cast<uint64_t>(v));
  // After the value: see Registry::Changes.
  if (changes_ != nullptr) changes_->fetch_add(1, std::memory_order_release);
  // The smoother works in plain units, hence the conversion.
  if (Smoother* s = smoother.load()) s->SetTarget(Denormalize(v));
}

void Parameter::SetPlain(double plain) {
  // Checked here because Normalize would turn NaN into 0 and infinity into an end of the range,
  // overwriting the current value.
  if (!finite(plain)) return;
  SetNormalized(Normalize(plain));
}

double Parameter::GetNormalized() const {
  return std::bit_cast<double>(value_.load());
}

std::string Parameter::FormatValue(double normalized) const {
  double plain = Denormalize(normalized);
  if (formatFunc) return formatFunc(plain);
  return StepCount > 0 ? fmt::Printf("%.0f", plain) : fmt::Printf("%.2f", plain);
}

// Text outside the range is clamped, not refused: "150" on a linear 0..100 parameter gives 1.
Result<double> Parameter::ParseValue(std::string_view text) const {
  if (parseFunc) {
    Result<double> r = parseFunc(text);
    if (!r.ok()) return r.err;
    return Normalize(r.value);
  }
  Result<double> r = ParseNumber(text);
  if (!r.ok()) return r.err;
  return Normalize(r.value);
}

// ---- Registry ----

Registry::Registry() {
  // An empty view is published first, so lookups and the copy in Add have one to read before
  // anything is registered.
  views_.push_back(std::make_unique<view>());
  view_.store(views_.back().get(), std::memory_order_release);
}

Registry::~Registry() = default;

// Copies the current view, extends the copy and publishes it with a release store; mu_ only
// serialises writers. Replaced views stay in views_, so a reader still using one is unaffected,
// but each call keeps another full copy, which favours adding parameters in one batch.
Error Registry::Add(std::vector<std::shared_ptr<Parameter>> params) {
  std::lock_guard lock(mu_);
  auto next = std::make_unique<view>(current());
  Error err;
  for (auto& p : params) {
    if (!p) continue;
    // Catches repeats within the batch too, as owned_ grows in this loop. For IDs 1, 2, 1, 3 the
    // first two are registered and 3 is never reached.
    if (owned_.count(p->ID)) {
      err = Error::Wrap(fmt::Printf("%s: %u", ErrDuplicateID.Message().c_str(), p->ID),
                        ErrDuplicateID);
      break;
    }
    // Points into this registry, which must therefore outlive any later write to the parameter.
    p->changes_ = &changes_;
    next->ordered.push_back(p.get());
    auto pos = std::lower_bound(next->byId.begin(), next->byId.end(), p->ID,
                                [](const auto& e, uint32_t id) { return e.first < id; });
    next->byId.insert(pos, {p->ID, p.get()});
    // Comes last because the move empties p. owned_ keeps the parameter alive for the raw pointers
    // in the views.
    owned_.emplace(p->ID, std::move(p));
  }
  // Parameters added before a duplicate stay registered.
  views_.push_back(std::move(next));
  view_.store(views_.back().get(), std::memory_order_release);
  return err;
}

Parameter* Registry::Get(uint32_t id) const {
  return GetOK(id).first;
}

std::pair<Parameter*, bool> Registry::GetOK(uint32_t id) const {
  const auto& byId = current().byId;
  auto it = std::lower_bound(byId.begin(), byId.end(), id,
                             [](const auto& e, uint32_t key) { return e.first < key; });
  // lower_bound gives the first ID not below the key: among 1, 4, 9 a search for 5 stops at 9, so
  // equality must be checked.
  if (it == byId.end() || it->first != id) return {nullptr, false};
  return {it->second, true};
}

std::pair<double, bool> Registry::GetNormalized(uint32_t id) const {
  Parameter* p = Get(id);
  if (!p) return {0, false};
  return {p->GetNormalized(), true};
}

Parameter* Registry::GetByIndex(int32_t index) const {
  const auto& ordered = current().ordered;
  if (index < 0 || static_cast<size_t>(index) >= ordered.size()) return nullptr;
  return ordered[static_cast<size_t>(index)];
}

int32_t Registry::Count() const {
  return static_cast<int32_t>(current().ordered.size());
}

std::vector<Parameter*> Registry::All() const {
  return current().ordered;
}

// ---- Builder ----

Builder::Builder(uint32_t id, std::string name) : param_(std::make_shared<Parameter>()) {
  param_->ID = id;
  param_->ShortName = name;
  param_->Name = std::move(name);
  param_->Min = 0;
  param_->Max = 1;
  param_->Flags = kCanAutomate;
}

// A negative count leaves StepCount alone and is recorded, so the call chain goes on and TryBuild
// reports it.
Builder& Builder::Steps(int32_t n) {
  if (n < 0) {
    errors_.push_back(
        Error::Wrap(fmt::Printf("step count %d: %s", n, ErrInvalidStepCount.Message().c_str()),
                    ErrInvalidStepCount));
    return *this;
  }
  param_->StepCount = n;
  return *this;
}

Builder& Builder::Default(double plain) {
  if (!finite(plain)) {
    errors_.push_back(Error::Wrap(
        "default value " + fmt::Num(plain) + ": " + ErrInvalidNumber.Message(), ErrInvalidNumber));
    return *this;
  }
  // Kept in plain units, since the range may still change before TryBuild normalises it.
  rawDefault_ = plain;
  return *this;
}

// Returns the parameter even when checks fail, so callers must look at the error. Each call hands
// out the same object and resets it to its default.
std::pair<std::shared_ptr<Parameter>, Error> Builder::TryBuild() {
  Parameter& p = *param_;
  p.DefaultValue = p.Normalize(rawDefault_);
  p.SetNormalized(p.DefaultValue);

  std::vector<Error> errs = errors_;
  const std::string name = fmt::Quote(p.Name);
  auto wrap = [](std::string context, const Error& kind) {
    return Error::Wrap(std::move(context) + ": " + kind.Message(), kind);
  };
  if (p.Name.empty()) errs.push_back(ErrMissingName);
  // Written as a negation so that a NaN bound is refused as well.
  if (!(p.Min < p.Max)) {
    errs.push_back(
        wrap(name + ": min " + fmt::Num(p.Min) + ", max " + fmt::Num(p.Max), ErrInvalidRange));
  }
  // Normalize and Denormalize assume unit steps, so 0..10 needs StepCount 10; 5 is an error.
  if (p.StepCount > 0 && static_cast<double>(p.StepCount) != p.Max - p.Min) {
    errs.push_back(wrap(name + ": range " + fmt::Num(p.Min) + ".." + fmt::Num(p.Max) +
                            " does not span " + std::to_string(p.StepCount) + " steps",
                        ErrInvalidStepCount));
  }
  if (p.logarithmicFactor > 0) {
    if (p.StepCount > 0) {
      errs.push_back(wrap(name + ": logarithmic normalization requires a continuous parameter",
                          ErrInvalidStepCount));
    }
    // Finite bounds can still overflow: -1e308..1e308 has an infinite span.
    if (!finite(p.Max - p.Min)) {
      errs.push_back(
          wrap(name + ": logarithmic normalization requires a finite range span", ErrInvalidRange));
    }
  }
  return {param_, Error::Join(std::move(errs))};
}

// TryBuild's step check applies here too: options valued 0, 1, 2 pass, while 0 and 10 span ten
// units with one step and fail.
Builder Builder::Choice(uint32_t id, std::string name, std::vector<ChoiceOption> options) {
  Builder b(id, name);
  Parameter& p = b.param();
  // Must return before front() and back(), which are undefined on an empty vector.
  if (options.empty()) {
    p.formatFunc = [](double) { return std::string(); };
    b.errors_.push_back(
        Error::Wrap(fmt::Quote(name) + ": " + ErrNoOptions.Message(), ErrNoOptions));
    return b;
  }
  p.Min = options.front().Value;
  p.Max = options.back().Value;
  b.Steps(static_cast<int32_t>(options.size() - 1));
  b.Default(options.front().Value);
  p.Flags |= kIsList;

  // Shared by both lambdas, so the list lives as long as either function or a copy of it.
  auto opts = std::make_shared<const std::vector<ChoiceOption>>(std::move(options));
  p.formatFunc = [opts](double plain) -> std::string {
    for (const auto& o : *opts) {
      if (o.Value == plain) return o.Name;
    }
    // Truncation toward zero; anything that is no index of the list is unknown.
    if (plain > -1 && plain < static_cast<double>(opts->size())) {
      return (*opts)[static_cast<size_t>(static_cast<int64_t>(plain))].Name;
    }
    return "Unknown";
  };
  p.parseFunc = [opts](std::string_view text) -> Result<double> {
    const std::string trimmed = text::Lower(text::Trim(text));
    // The first match in list order wins, so an earlier option's alias beats a later option's
    // name.
    for (const auto& o : *opts) {
      if (text::EqualFold(o.Name, text)) return o.Value;
      for (const auto& alias : o.Aliases) {
        if (text::Lower(alias) == trimmed) return o.Value;
      }
    }
    return Error::Wrap(ErrUnknownOption.Message() + ": " + std::string(text), ErrUnknownOption);
  };
  return b;
}

}  // namespace kestrel::param
