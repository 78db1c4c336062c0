// Helpers for the tests that drive the built tools as a user does: run a
// program and capture its output, write and read audio files, parse JSON.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kestrel::tools::test {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs `program` with `args` (no shell), capturing standard output and error.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args);

// Starts `program` with its output discarded; returns the process id.
int StartProgram(const std::string& program, const std::vector<std::string>& args);
// Waits for a started program; returns its exit code, or 128 + the signal.
int WaitProgram(int pid);

// A fresh empty folder under the test temporary folder, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Names of the entries in the folder.
  std::vector<std::string> List() const;

 private:
  std::string path_;
};

struct Audio {
  int channels = 0;
  int rate = 0;
  std::vector<float> samples;  // interleaved
  long frames() const { return channels > 0 ? long(samples.size()) / channels : 0; }
};

// format: libsndfile major|subtype, e.g. SF_FORMAT_WAV | SF_FORMAT_FLOAT.
void WriteAudio(const std::string& path, const Audio& audio, int format);
Audio ReadAudio(const std::string& path);
bool FileExists(const std::string& path);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// A parsed JSON value; Parse throws std::runtime_error on malformed text.
struct JsonValue {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<JsonValue> array;
  std::map<std::string, JsonValue> object;

  const JsonValue& operator[](const std::string& key) const;
  const JsonValue& operator[](size_t index) const { return array.at(index); }
  static JsonValue Parse(const std::string& text);
};

}  // namespace kestrel::tools::test
