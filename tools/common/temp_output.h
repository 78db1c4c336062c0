// Output files are written to a temporary file beside their destination and
// renamed over it only on success, so a failed or interrupted run never leaves
// a half-written file at the destination. SIGINT, SIGTERM and SIGHUP remove
// the temporary files still open before the process ends.
#pragma once

#include <string>

namespace kestrel::tools {

class TempOutput {
 public:
  // Creates the temporary file next to `destination`; throws Failure when the
  // folder cannot be written.
  explicit TempOutput(std::string destination);
  ~TempOutput();
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;

  // Descriptor of the temporary file (owned by this object unless released).
  int fd() const { return fd_; }
  // Hands the descriptor to someone who closes it (e.g. libsndfile).
  int ReleaseFd();
  const std::string& path() const { return temp_; }
  const std::string& destination() const { return destination_; }

  // Writes all bytes to the descriptor; throws Failure on error.
  void WriteAll(const void* data, size_t size);
  // Closes the descriptor (if still held) and renames the file over the
  // destination; throws Failure when that fails (the temporary is removed).
  void Commit();

 private:
  std::string destination_;
  std::string temp_;
  int fd_ = -1;
  int slot_ = -1;
  bool committed_ = false;
};

// Writes `size` bytes to `destination` through a TempOutput.
void WriteFileAtomically(const std::string& destination, const void* data, size_t size);

// Creates `dir` and its missing parents; throws Failure when that fails or
// `dir` is not a folder.
void MakeFolders(const std::string& dir);

// Reads a whole file; throws Failure with a clear message when it cannot.
std::string ReadWholeFile(const std::string& path);

}  // namespace kestrel::tools
