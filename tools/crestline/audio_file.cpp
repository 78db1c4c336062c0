/*
 * Reads and writes float audio through libsndfile and reports failures through Fail with the
 * file's path. A reader hands out interleaved frames in pieces of the caller's size. A writer
 * sends its samples to the descriptor of a temporary output, and Commit must be the last call: it
 * closes the sound file first and commits the temporary output after that.
 */
#include "audio_file.h"

#include <sys/stat.h>

#include "../common/failure.h"

namespace kestrel::tools {

AudioReader::AudioReader(const std::string& path) : path_(path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) Fail("cannot read " + path + ": no such file");
  if (S_ISDIR(st.st_mode)) Fail("cannot read " + path + ": is a directory");
  file_ = sf_open(path.c_str(), SFM_READ, &info_);
  if (file_ == nullptr) Fail("cannot read " + path + ": " + sf_strerror(nullptr));
  if (info_.samplerate <= 0) Fail("cannot read " + path + ": invalid sample rate");
}

AudioReader::~AudioReader() {
  if (file_ != nullptr) sf_close(file_);
}

int64_t AudioReader::Read(std::vector<float>& out, int64_t frames) {
  out.resize(static_cast<size_t>(frames * info_.channels));
  sf_count_t n = sf_readf_float(file_, out.data(), frames);
  if (n < 0) Fail("cannot read " + path_ + ": " + sf_strerror(file_));
  int err = sf_error(file_);
  // Zero frames without an error is the end of the file. out keeps the requested size after a
  // short read, so callers must go by the returned count.
  if (n == 0 && err != SF_ERR_NO_ERROR) Fail("cannot read " + path_ + ": " + sf_strerror(file_));
  return n;
}

AudioWriter::AudioWriter(const std::string& path, int channels, int sampleRate,
                         int64_t expectedFrames)
    : temp_(std::make_unique<TempOutput>(path)), channels_(channels) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = sampleRate;
  // A RIFF WAV counts its bytes in 32 bits.
  const bool large = expectedFrames * channels * 4 > int64_t(0xFFFFFFFF) - 4096;
  // Four bytes a sample, with 4096 bytes kept back for headers: a stereo file turns to RF64 above
  // 536870399 frames.
  info.format = (large ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SF_FORMAT_FLOAT;
  rf64_ = large;
  if (!sf_format_check(&info)) Fail("cannot write " + path + ": unsupported format");
  file_ = sf_open_fd(temp_->fd(), SFM_WRITE, &info, SF_TRUE);
  if (file_ == nullptr) Fail("cannot write " + path + ": " + sf_strerror(nullptr));
  temp_->ReleaseFd();  // libsndfile closes it
  // Values beyond ±1 are written as they are (no normalisation or clipping).
  sf_command(file_, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
}

AudioWriter::~AudioWriter() {
  if (file_ != nullptr) sf_close(file_);
}

void AudioWriter::Write(const float* interleaved, int64_t frames) {
  if (frames <= 0) return;
  sf_count_t n = sf_writef_float(file_, interleaved, frames);
  if (n != frames) Fail("cannot write " + temp_->destination() + ": " + sf_strerror(file_));
}

void AudioWriter::Commit() {
  int err = sf_close(file_);
  // Cleared before the error check, so that the destructor can't close the handle a second time if
  // Fail throws.
  file_ = nullptr;
  if (err != 0) Fail("cannot write " + temp_->destination() + ": " + sf_error_number(err));
  temp_->Commit();
}

}  // namespace kestrel::tools
