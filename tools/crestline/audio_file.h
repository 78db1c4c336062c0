// Reading any file libsndfile reads and writing 32-bit float WAV, block by
// block, with the output going through a temporary file beside its
// destination.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../common/temp_output.h"

namespace kestrel::tools {

class AudioReader {
 public:
  // Throws Failure with "cannot read PATH: <reason>".
  explicit AudioReader(const std::string& path);
  ~AudioReader();
  AudioReader(const AudioReader&) = delete;
  AudioReader& operator=(const AudioReader&) = delete;

  int channels() const { return info_.channels; }
  double sampleRate() const { return info_.samplerate; }
  int64_t frames() const { return info_.frames; }

  // Reads up to `frames` interleaved frames into `out` (resized as needed);
  // returns the number read, 0 at the end.
  int64_t Read(std::vector<float>& out, int64_t frames);

 private:
  std::string path_;
  SF_INFO info_{};
  SNDFILE* file_ = nullptr;
};

class AudioWriter {
 public:
  // `expectedFrames` picks RF64 (the 64-bit WAV) when a plain WAV could not
  // hold that many frames.
  AudioWriter(const std::string& path, int channels, int sampleRate, int64_t expectedFrames = 0);
  ~AudioWriter();
  AudioWriter(const AudioWriter&) = delete;
  AudioWriter& operator=(const AudioWriter&) = delete;

  void Write(const float* interleaved, int64_t frames);
  // "32-bit float WAV" or "32-bit float RF64".
  const char* formatName() const { return rf64_ ? "32-bit float RF64" : "32-bit float WAV"; }
  // Finishes the file and moves it to its destination.
  void Commit();

 private:
  std::unique_ptr<TempOutput> temp_;
  SNDFILE* file_ = nullptr;
  int channels_ = 0;
  bool rf64_ = false;
};

}  // namespace kestrel::tools
