// The audio thread is real-time safe: thousands of process calls through the
// loaded modules (and runs of the LV2 binary), with parameter automation,
// notes in and out and program changes, make no heap allocation and no call
// that can block or touch the system: no mutex, reader/writer lock, semaphore or condition
// variable, no sleep or yield, no file and no thread call. Every such function is interposed here
// (the test exports its definitions, so the dlopened module binds to them), counted while a process
// call runs, and forwarded to libc. The test host's own objects are set up (and the output list
// reserved) before counting starts.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lv2/core/lv2.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "block.h"
#include "fw_module.h"
#include "module.h"
#include "process.h"
#include "queues.h"
#include "test_processor.h"

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {

enum Kind { kAlloc, kLock, kWait, kSleep, kFile, kThread, kKinds };
const char* const kKindNames[kKinds] = {"allocation", "lock", "wait", "sleep", "file", "thread"};

std::atomic<bool> counting{false};
std::array<std::atomic<long>, kKinds> calls{};
// The first function of each kind seen while counting.
std::array<std::atomic<const char*>, kKinds> firstSeen{};

inline void count(Kind k, const char* name) {
  if (!counting.load(std::memory_order_relaxed)) return;
  calls[k].fetch_add(1, std::memory_order_relaxed);
  const char* none = nullptr;
  firstSeen[k].compare_exchange_strong(none, name);
}

template <typename Fn>
Fn next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

#define KESTREL_FORWARD(kind, ret, name, params, args) \
  extern "C" ret name params {                         \
    count(kind, #name);                                \
    static auto real = next<ret(*) params>(#name);     \
    return real args;                                  \
  }

extern "C" void* malloc(size_t n) {
  count(kAlloc, "malloc");
  return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t m) {
  count(kAlloc, "calloc");
  return __libc_calloc(n, m);
}
extern "C" void* realloc(void* p, size_t n) {
  count(kAlloc, "realloc");
  return __libc_realloc(p, n);
}

KESTREL_FORWARD(kLock, int, pthread_mutex_lock, (pthread_mutex_t * m), (m))
KESTREL_FORWARD(kLock, int, pthread_mutex_trylock, (pthread_mutex_t * m), (m))
KESTREL_FORWARD(kLock, int, pthread_mutex_timedlock, (pthread_mutex_t * m, const timespec* t),
                (m, t))
KESTREL_FORWARD(kLock, int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
KESTREL_FORWARD(kLock, int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
KESTREL_FORWARD(kLock, int, pthread_rwlock_tryrdlock, (pthread_rwlock_t * l), (l))
KESTREL_FORWARD(kLock, int, pthread_rwlock_trywrlock, (pthread_rwlock_t * l), (l))
KESTREL_FORWARD(kLock, int, pthread_rwlock_timedrdlock, (pthread_rwlock_t * l, const timespec* t),
                (l, t))
KESTREL_FORWARD(kLock, int, pthread_rwlock_timedwrlock, (pthread_rwlock_t * l, const timespec* t),
                (l, t))
KESTREL_FORWARD(kLock, int, pthread_spin_lock, (pthread_spinlock_t * l), (l))
KESTREL_FORWARD(kWait, int, sem_wait, (sem_t * s), (s))
KESTREL_FORWARD(kWait, int, sem_trywait, (sem_t * s), (s))
KESTREL_FORWARD(kWait, int, sem_timedwait, (sem_t * s, const timespec* t), (s, t))
KESTREL_FORWARD(kWait, int, sem_post, (sem_t * s), (s))
KESTREL_FORWARD(kWait, int, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
KESTREL_FORWARD(kWait, int, pthread_cond_timedwait,
                (pthread_cond_t * c, pthread_mutex_t* m, const timespec* t), (c, m, t))
KESTREL_FORWARD(kWait, int, pthread_cond_signal, (pthread_cond_t * c), (c))
KESTREL_FORWARD(kWait, int, pthread_cond_broadcast, (pthread_cond_t * c), (c))
KESTREL_FORWARD(kSleep, int, nanosleep, (const timespec* t, timespec* r), (t, r))
KESTREL_FORWARD(kSleep, int, clock_nanosleep, (clockid_t c, int f, const timespec* t, timespec* r),
                (c, f, t, r))
KESTREL_FORWARD(kSleep, int, usleep, (useconds_t u), (u))
KESTREL_FORWARD(kSleep, unsigned, sleep, (unsigned s), (s))
KESTREL_FORWARD(kSleep, int, sched_yield, (), ())
KESTREL_FORWARD(kFile, FILE*, fopen, (const char* p, const char* m), (p, m))
KESTREL_FORWARD(kFile, int, close, (int fd), (fd))
KESTREL_FORWARD(kFile, ssize_t, read, (int fd, void* b, size_t n), (fd, b, n))
KESTREL_FORWARD(kFile, ssize_t, write, (int fd, const void* b, size_t n), (fd, b, n))
KESTREL_FORWARD(kFile, int, fflush, (FILE * f), (f))
KESTREL_FORWARD(kThread, int, pthread_create,
                (pthread_t * t, const pthread_attr_t* a, void* (*f)(void*), void* p), (t, a, f, p))
KESTREL_FORWARD(kThread, int, pthread_join, (pthread_t t, void** r), (t, r))
KESTREL_FORWARD(kThread, int, pthread_detach, (pthread_t t), (t))

// open and openat take a mode only with O_CREAT (and O_TMPFILE).
extern "C" int open(const char* path, int flags, ...) {
  count(kFile, "open");
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list ap;
    va_start(ap, flags);
    mode = static_cast<mode_t>(va_arg(ap, int));
    va_end(ap);
  }
  static auto real = next<int (*)(const char*, int, ...)>("open");
  return real(path, flags, mode);
}
extern "C" int openat(int dir, const char* path, int flags, ...) {
  count(kFile, "openat");
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list ap;
    va_start(ap, flags);
    mode = static_cast<mode_t>(va_arg(ap, int));
    va_end(ap);
  }
  static auto real = next<int (*)(int, const char*, int, ...)>("openat");
  return real(dir, path, flags, mode);
}

using namespace fwhost;
using kestrel::testhost::EventList;
using kestrel::testhost::ParameterChanges;
using kestrel::testhost::ProcessBuffers;

namespace {

// Counts what `fn` (a batch of process calls) does; the names of the first
// function of each kind seen go into the failure message.
template <typename Fn>
std::string countedRun(Fn&& fn) {
  long before[kKinds];
  for (int k = 0; k < kKinds; ++k) {
    before[k] = calls[k].load();
    firstSeen[k].store(nullptr);
  }
  fn();
  std::string found;
  for (int k = 0; k < kKinds; ++k) {
    const long n = calls[k].load() - before[k];
    if (n == 0) continue;
    const char* name = firstSeen[k].load();
    found += std::string(kKindNames[k]) + " calls: " + std::to_string(n) +
             " (first: " + (name ? name : "?") + ") ";
  }
  return found;
}

// One process call, counted.
inline tresult counted(IAudioProcessor* audio, ProcessData* data) {
  counting.store(true);
  const tresult r = audio->lpVtbl->process(audio, data);
  counting.store(false);
  return r;
}

}  // namespace

TEST(ModuleRealtime, ProcessCallsWithNotesAndAutomationAreRealtimeSafe) {
  fwInstance inst("FwPlugin Notes");
  ASSERT_TRUE(inst.complete());
  ASSERT_TRUE(inst.Start(48000, 256));

  noteBlock b(256);
  EventList& in = b.in;
  EventList& out = b.out;
  out.Reserve(4096);
  for (int k = 0; k < 16; ++k) {
    in.AddNoteOn(k * 15, static_cast<int16_t>(k % 16), static_cast<int16_t>(40 + k), 0.7f);
    in.AddNoteOff(k * 15 + 7, static_cast<int16_t>(k % 16), static_cast<int16_t>(40 + k), 0.2f);
  }
  ParameterChanges& pc = b.changes;
  for (int k = 0; k < 40; ++k) pc.Add(fwtest::kGain, k * 6, (k % 10) / 10.0);
  pc.Add(fwtest::kSteps, 0, 0.5).Add(128, 0.25);
  pc.Add(fwtest::kMode, 200, 1.0).Add(300, 0.0);  // the second point is beyond the block
  b.context = ProcessContext{};
  b.context.state = kPlaying | kTempoValid | kProjectTimeMusicValid;
  b.context.tempo = 120;
  b.withContext = true;
  ProcessData* data = b.data();
  // The face is looked up once: the measured calls are the process calls only.
  IAudioProcessor* audio = inst.audio();

  ASSERT_EQ(audio->lpVtbl->process(audio, data), kResultOk);  // the first call may grow lists
  ASSERT_GT(out.events.size(), 0u);
  const std::string found = countedRun([&] {
    for (int i = 0; i < 5000; ++i) {
      out.events.clear();
      ASSERT_EQ(counted(audio, data), kResultOk);
    }
  });
  EXPECT_EQ(found, "");
  EXPECT_EQ(out.events.size(), 32u);

  // The counters see the module's own calls: setupProcessing builds a new
  // context inside the module (allocating, under the component's mutex).
  ProcessSetup setup{kRealtime, kSample32, 256, 48000};
  const std::string setupCalls = countedRun([&] {
    counting.store(true);
    inst.a().setupProcessing(audio, &setup);
    counting.store(false);
  });
  EXPECT_NE(setupCalls.find("allocation"), std::string::npos) << setupCalls;
  EXPECT_NE(setupCalls.find("lock"), std::string::npos) << setupCalls;
}

// The product, both classes: automation of all nine controls at many
// offsets, program changes from automation in the block and from the
// controller between blocks (applied by the next process call).
TEST(ModuleRealtime, CrestlineAutomationAndProgramChangesAreRealtimeSafe) {
  static auto* crestline = new kestrel::testhost::Module(kestrel::testhost::CrestlineModulePath());
  ASSERT_TRUE(crestline->ok()) << crestline->error();
  for (int32_t cls = 0; cls < 2; ++cls) {
    kestrel::testhost::Instance inst(*crestline, cls);
    ASSERT_TRUE(inst.ok());
    ASSERT_TRUE(inst.Start(44100, 512));
    ProcessBuffers buf(2, 2, 512);
    for (int i = 0; i < 512; ++i) {
      buf.in[0][i] = static_cast<float>(((i * 37) % 200) / 100.0 - 1.0);
      buf.in[1][i] = -buf.in[0][i];
    }
    ParameterChanges automation, programs;
    for (uint32_t id = 0; id < 9; ++id) {
      for (int k = 0; k < 8; ++k) automation.Add(id, k * 64 + int(id), ((k + id) % 7) / 6.0);
    }
    programs.Add(9, 100, 5 / 8.0).Add(300, 8 / 8.0);
    IAudioProcessor* audio = inst.audio();
    IEditController* controller = inst.controller();
    buf.inputChanges = automation.changes();
    ProcessData* withAutomation = buf.data();
    ASSERT_EQ(audio->lpVtbl->process(audio, withAutomation), kResultOk);
    const std::string found = countedRun([&] {
      for (int i = 0; i < 300; ++i) {
        buf.inputChanges = i % 3 == 0 ? programs.changes() : automation.changes();
        ASSERT_EQ(counted(audio, buf.data()), kResultOk);
        if (i % 3 == 2) {
          // A selection from the controller, taken by the next block.
          controller->lpVtbl->setParamNormalized(controller, 9, ((i / 3) % 9) / 8.0);
        }
      }
    });
    EXPECT_EQ(found, "") << "class " << cls;
  }
}

// The LV2 binary's run, both classes: every control port moved between runs,
// runs of 1 to 9000 frames (longer than a chunk), in place and with each
// output in the other channel's input buffer, meters read after each run.
TEST(ModuleRealtime, Lv2RunIsRealtimeSafe) {
  using DescriptorFn = const LV2_Descriptor* (*)(uint32_t);
  static void* dl = dlopen(KESTREL_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(dl, nullptr) << dlerror();
  const auto entry = reinterpret_cast<DescriptorFn>(dlsym(dl, "lv2_descriptor"));
  ASSERT_NE(entry, nullptr);
  const LV2_Feature* const none[] = {nullptr};
  for (uint32_t cls = 0; cls < 2; ++cls) {
    const LV2_Descriptor* d = entry(cls);
    ASSERT_NE(d, nullptr);
    LV2_Handle h = d->instantiate(d, 44100, "/", none);
    ASSERT_NE(h, nullptr);
    std::array<float, 9> controls = {0, 4, 6, 99.5f, 1, 0, 99.8f, 0, 0};
    std::array<float, 3> meters{};
    std::vector<float> l(9000), r(9000);
    for (size_t i = 0; i < l.size(); ++i) {
      l[i] = static_cast<float>(((i * 37) % 200) / 100.0 - 1.0);
      r[i] = -l[i];
    }
    for (uint32_t c = 0; c < 9; ++c) d->connect_port(h, c, &controls[c]);
    for (uint32_t m = 0; m < (cls == 0 ? 3u : 0u); ++m) d->connect_port(h, 13 + m, &meters[m]);
    d->activate(h);
    const uint32_t lengths[] = {1, 32, 512, 9000, 7};
    const std::string found = countedRun([&] {
      for (int i = 0; i < 300; ++i) {
        const bool crossed = i % 2 == 1;
        d->connect_port(h, 9, l.data());
        d->connect_port(h, 10, r.data());
        d->connect_port(h, 11, crossed ? r.data() : l.data());
        d->connect_port(h, 12, crossed ? l.data() : r.data());
        const uint32_t id = static_cast<uint32_t>(i) % 9;
        controls[id] = id == 0 || id == 7   ? static_cast<float>(i % 13) - 6.f
                       : id == 1 || id == 4 ? static_cast<float>(1 + i % 16)
                       : id == 2 || id == 5 ? static_cast<float>(i % 65)
                       : id == 8            ? static_cast<float>(i % 2)
                                            : static_cast<float>(i % 101);
        counting.store(true);
        d->run(h, lengths[i % 5]);
        counting.store(false);
      }
    });
    EXPECT_EQ(found, "") << "class " << cls;
    d->deactivate(h);
    d->cleanup(h);
  }
}
