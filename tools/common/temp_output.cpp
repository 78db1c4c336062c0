/*
 * Writes files through a hidden temporary in the destination's folder, and holds the plain file
 * and folder helpers. A TempOutput creates its file and records the path in a global slot table,
 * takes data through WriteAll or its descriptor, and replaces the destination in Commit; destroyed
 * without a commit, it deletes the temporary. The slot table is shared with the signal handler, so
 * it uses fixed buffers and atomic states instead of a lock.
 */
#include "temp_output.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "failure.h"

namespace kestrel::tools {
namespace {

// Temporary files open right now, for the signal handler. Each slot is claimed
// with an atomic flag; the handler only reads paths of fully written slots.
constexpr int kSlots = 16;
// Counts the terminating zero, so the longest path a slot can hold is 4095 characters.
constexpr size_t kPathMax = 4096;
struct Slot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 live
  char path[kPathMax];
};
Slot slots[kSlots];

extern "C" void removeTempFilesOnSignal(int sig) {
  for (auto& s : slots) {
    if (s.state.load() == 2) unlink(s.path);
  }
  // The signal is blocked while its handler runs, so the raised one arrives on return and meets
  // the default action. The process then ends as killed by that signal, which its parent can see.
  signal(sig, SIG_DFL);
  raise(sig);
}

void installHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction sa {};
      sa.sa_handler = removeTempFilesOnSignal;
      sigemptyset(&sa.sa_mask);
      sigaction(sig, &sa, nullptr);
    }
  });
}

// Returns -1 when the path is too long or all slots are taken. The output still works then, but a
// signal will not remove its temporary.
int claimSlot(const std::string& path) {
  if (path.size() >= kPathMax) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (slots[i].state.compare_exchange_strong(expected, 1)) {
      std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
      // Set only after the whole path is copied, since the handler may run between any two steps
      // and must not unlink half a name.
      slots[i].state.store(2);
      return i;
    }
  }
  return -1;
}

void freeSlot(int slot) {
  if (slot >= 0) slots[slot].state.store(0);
}

std::string errnoText() {
  return std::strerror(errno);
}

}  // namespace

TempOutput::TempOutput(std::string destination) : destination_(std::move(destination)) {
  installHandlers();
  std::string dir = ".";
  std::string base = destination_;
  if (auto slash = destination_.rfind('/'); slash != std::string::npos) {
    dir = slash == 0 ? "/" : destination_.substr(0, slash);
    base = destination_.substr(slash + 1);
  }
  if (base.empty()) Fail("cannot write " + destination_ + ": not a file name");
  struct stat st {};
  // Tested up front because otherwise the rename would fail only after all the data had been
  // written.
  if (stat(destination_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    Fail("cannot write " + destination_ + ": is a directory");
  }
  // Staying in the same folder keeps the rename within one file system. The destination
  // "out/a.wav" gives "out/.a.wav.tmp-XXXXXX", whose last six characters mkstemp replaces.
  std::string pattern = (dir == "/" ? "" : dir) + "/." + base + ".tmp-XXXXXX";
  std::string buf = pattern;
  // No signal may land between creating the file and recording its name.
  sigset_t block, previous;
  sigemptyset(&block);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&block, sig);
  pthread_sigmask(SIG_BLOCK, &block, &previous);
  fd_ = mkstemp(buf.data());
  // Saved at once, as the calls before the failure message could change errno.
  int err = errno;
  if (fd_ >= 0) slot_ = claimSlot(buf);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = err;
  if (fd_ < 0) Fail("cannot write " + destination_ + ": " + errnoText());
  temp_ = buf;
  // mkstemp creates mode 0600; give the file the usual permissions.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd_, 0666 & ~mask);
}

TempOutput::~TempOutput() {
  if (fd_ >= 0) close(fd_);
  if (!committed_) unlink(temp_.c_str());
  // Freed last, so a signal during the cleanup still finds the path.
  freeSlot(slot_);
}

int TempOutput::ReleaseFd() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void TempOutput::WriteAll(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd_, p, size);
    // A write may take only part of the data, so the loop moves on by what was accepted; an
    // interrupted call is simply repeated.
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write " + destination_ + ": " + errnoText());
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
}

void TempOutput::Commit() {
  if (fd_ >= 0) {
    // Giving up the descriptor before closing it keeps the destructor from closing it a second
    // time if close reports an error. If it was released earlier, its new holder must have
    // finished writing by now.
    int fd = ReleaseFd();
    if (close(fd) != 0) Fail("cannot write " + destination_ + ": " + errnoText());
  }
  if (rename(temp_.c_str(), destination_.c_str()) != 0) {
    Fail("cannot write " + destination_ + ": " + errnoText());
  }
  committed_ = true;
}

void WriteFileAtomically(const std::string& destination, const void* data, size_t size) {
  TempOutput out(destination);
  out.WriteAll(data, size);
  out.Commit();
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path + ": " + errnoText());
  struct stat st {};
  // Opening a directory for reading can succeed, so it needs a test of its own.
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    Fail("cannot read " + path + ": is a directory");
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) Fail("cannot read " + path + ": read error");
  return ss.str();
}

void MakeFolders(const std::string& dir) {
  std::string path;
  size_t i = 0;
  // For "a/b/c" this makes "a", "a/b" and "a/b/c" in turn. The empty prefix before a leading slash
  // is skipped.
  while (i <= dir.size()) {
    size_t slash = dir.find('/', i);
    if (slash == std::string::npos) slash = dir.size();
    path = dir.substr(0, slash);
    if (!path.empty() && mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
      Fail("cannot create folder " + path + ": " + std::strerror(errno));
    }
    i = slash + 1;
  }
  struct stat st {};
  // EEXIST is also what mkdir reports when a plain file has the name, so the final path is checked
  // here. An empty dir fails here as well.
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) Fail(dir + " is not a folder");
}

}  // namespace kestrel::tools
