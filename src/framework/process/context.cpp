/*
 * Gives a process context its storage up front and works on the parameter changes collected in it.
 * The constructor fixes the change slots and a sort scratch of equal length, and AttachBusViews
 * builds the per-bus channel lists. SortParameterChanges then orders the filled slots in place,
 * and ApplyParameterChange writes a single change to its parameter in the registry.
 */
#include "framework/process/context.h"

#include <algorithm>

#include "framework/bus/configuration.h"
#include "framework/param/parameter.h"

namespace kestrel::process {

namespace {
constexpr size_t kScratchRoom = 32;
constexpr size_t kEventRoom = 64;
constexpr size_t kQueueRoom = 128;
constexpr int64_t kInsertionSortRun = 32;
}  // namespace

int32_t ChangeSlotsFor(int32_t maxBlockSize) {
  // A block of 1000 gets 1000 slots, 64 gets 128 and 50000 gets 16384.
  return std::clamp(maxBlockSize, 128, 16384);
}

Context::Context(int32_t maxBlockSize, int32_t changeSlots, param::Registry* registry) {
  // A negative size becomes 0 here, as the cast alone would turn it into a huge one.
  const size_t block = maxBlockSize > 0 ? static_cast<size_t>(maxBlockSize) : 0;
  workBuffer.assign(block, 0.0f);
  tempBuffer.assign(block, 0.0f);
  sampleIn.reserve(kScratchRoom);
  sampleOut.reserve(kScratchRoom);
  params = registry;
  const size_t slots = changeSlots > 0 ? static_cast<size_t>(changeSlots) : 0;
  paramChanges.resize(slots);
  sortScratch.resize(slots);
  eventBuffer.Input.Reserve(kQueueRoom);
  eventBuffer.Output.Reserve(kQueueRoom);
  eventScratch.reserve(kEventRoom);
  dispatchScratch.reserve(kEventRoom);
}

int64_t Context::lengthOfChannels() const {
  if (!Input.empty() && !Input.front().empty()) return static_cast<int64_t>(Input.front().size());
  if (!Output.empty()) return static_cast<int64_t>(Output.front().size());
  return 0;
}

void Context::AttachBusViews(const bus::Configuration& config) {
  busViews = std::make_unique<MultiBusView>();
  busViews->Ctx = this;
  // The views keep pointers into config, so it must outlive them and its bus list must stay in
  // place.
  busViews->BusConfig = &config;
  size_t inChannels = 0;
  size_t outChannels = 0;
  for (const bus::Info& info : config.AudioBuses) {
    BusBuffers view;
    view.BusInfo = &info;
    const size_t n = info.ChannelCount > 0 ? static_cast<size_t>(info.ChannelCount) : 0;
    view.Channels.reserve(n);
    if (info.Direction == bus::kInput) {
      busViews->InputBuses.push_back(std::move(view));
      inChannels += n;
    } else if (info.Direction == bus::kOutput) {
      busViews->OutputBuses.push_back(std::move(view));
      outChannels += n;
    }
  }
  Input.reserve(inChannels);
  Output.reserve(outChannels);
  Buses = busViews.get();
}

void Context::SortParameterChanges() {
  // Read once, because another thread may zero the counter meanwhile, and capped so that no index
  // passes the slots.
  const int64_t n = std::min<int64_t>(ChangeCount(), static_cast<int64_t>(paramChanges.size()));
  if (n < 2) return;
  ParameterChange* a = paramChanges.data();
  auto before = [](const ParameterChange& x, const ParameterChange& y) {
    return x.SampleOffset < y.SampleOffset;
  };
  // Insertion sort of short runs, then bottom-up merges through the scratch
  // array; both keep equal offsets in arrival order.
  for (int64_t lo = 0; lo < n; lo += kInsertionSortRun) {
    const int64_t hi = std::min(lo + kInsertionSortRun, n);
    for (int64_t i = lo + 1; i < hi; ++i) {
      ParameterChange v = a[i];
      int64_t j = i;
      // The strict comparison stops at an equal offset, which keeps arrival order.
      while (j > lo && before(v, a[j - 1])) {
        a[j] = a[j - 1];
        --j;
      }
      a[j] = v;
    }
  }
  ParameterChange* src = a;
  ParameterChange* dst = sortScratch.data();
  // With n = 100 the passes use widths 32 and 64; the last run is cut at n.
  for (int64_t width = kInsertionSortRun; width < n; width *= 2) {
    for (int64_t lo = 0; lo < n; lo += 2 * width) {
      const int64_t mid = std::min(lo + width, n);
      const int64_t hi = std::min(lo + 2 * width, n);
      int64_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) dst[k++] = before(src[j], src[i]) ? src[j++] : src[i++];
      while (i < mid) dst[k++] = src[i++];
      while (j < hi) dst[k++] = src[j++];
    }
    std::swap(src, dst);
  }
  // An odd number of passes leaves the result in the scratch: n = 50 takes one pass and is copied
  // back.
  if (src != a) std::copy(src, src + n, a);
}

void Context::ApplyParameterChange(const ParameterChange& change) const {
  if (params == nullptr) return;
  if (param::Parameter* p = params->Get(change.ParamID)) p->SetNormalized(change.Value);
}

}  // namespace kestrel::process
