/*
 * Starts programs with posix_spawn, moves audio through libsndfile and parses JSON by recursive
 * descent. RunProgram sends the child's output to files in a TempDir of its own, waits, and reads
 * them back before the folder goes. StartProgram and WaitProgram split that into two steps joined
 * by the process id, with the output discarded. Audio, JSON and TempDir errors throw, while the
 * process functions report trouble in their return values.
 */
#include "support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Handed to each child, so a variable the test changes with setenv, such as DISPLAY, takes effect
// in the next program started.
extern char** environ;

namespace kestrel::tools::test {

// A file that cannot be opened gives an empty string, just as an empty file does; use FileExists
// to tell them apart.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr ? base : "/tmp") + "/crestline-tool-test-XXXXXX";
  // mkdtemp writes the name it chose over the X's in place, so pattern holds the real path only
  // after this call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // rmdir takes only an empty folder, so the entries go first. unlink removes files and links, not
  // subfolders.
  for (const auto& name : List()) unlink((path_ + "/" + name).c_str());
  rmdir(path_.c_str());
}

// The order is whatever readdir gives, not sorted. A folder that cannot be opened counts as empty.
std::vector<std::string> TempDir::List() const {
  std::vector<std::string> out;
  if (DIR* d = opendir(path_.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") out.push_back(n);
    }
    closedir(d);
  }
  return out;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
  TempDir dir;
  // Files rather than pipes: a child that writes a lot cannot block on a full pipe while the
  // parent sits in waitpid.
  std::string outPath = dir / "stdout", errPath = dir / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<char*> argv;
  // By convention argv[0] is the program itself, and the list must end with a null pointer. The
  // pointers lead into the caller's strings, which outlive the spawn.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  RunResult r;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number instead of setting errno. exitCode keeps its initial -1
  // here, which no program that ran can give.
  if (rc != 0) {
    r.err = "spawn failed: " + std::string(std::strerror(rc));
    return r;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // The shell's convention for a child ended by a signal: SIGKILL, number 9, gives 137.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  return r;
}

int StartProgram(const std::string& program, const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The caller owes each started process one WaitProgram; until then it stays a zombie after it
  // exits.
  return rc == 0 ? pid : -1;
}

int WaitProgram(int pid) {
  int status = 0;
  // Fails when the process was already waited for, since its status can be collected only once.
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void WriteAudio(const std::string& path, const Audio& audio, int format) {
  SF_INFO info{};
  info.channels = audio.channels;
  info.samplerate = audio.rate;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (f == nullptr) throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
  // Samples from -1 to 1 are scaled to the full range when the format stores integers.
  sf_command(f, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  // Counts whole frames, not samples: 200 samples in 2 channels are 100 frames.
  sf_writef_float(f, audio.samples.data(), audio.frames());
  sf_close(f);
}

Audio ReadAudio(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (f == nullptr) throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
  Audio a;
  a.channels = info.channels;
  a.rate = info.samplerate;
  a.samples.resize(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(f, a.samples.data(), info.frames);
  sf_close(f);
  return a;
}

// --- JSON -------------------------------------------------------------------

namespace {

// Works with a single cursor, i_, that only moves forward. The text is held by reference and must
// outlive the parser.
class Parser {
 public:
  explicit Parser(const std::string& t) : t_(t) {}

  JsonValue Document() {
    JsonValue v = value();
    ws();
    if (i_ != t_.size()) fail("trailing text");
    return v;
  }

 private:
  [[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(i_));
  }
  void ws() {
    while (i_ < t_.size() && std::strchr(" \t\r\n", t_[i_]) != nullptr) ++i_;
  }
  // Skips white space even when the character does not match, which is harmless between tokens.
  // str() must not use it inside a string, where spaces count.
  bool take(char c) {
    ws();
    if (i_ < t_.size() && t_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!take(c)) fail(std::string("expected '") + c + "'");
  }
  // Does not check what follows the word: "truex" passes here and fails at the x in the caller.
  bool word(const char* w) {
    size_t n = std::strlen(w);
    if (t_.compare(i_, n, w) == 0) {
      i_ += n;
      return true;
    }
    return false;
  }
  std::string str() {
    expect('"');
    std::string out;
    while (true) {
      if (i_ >= t_.size()) fail("unterminated string");
      char c = t_[i_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= t_.size()) fail("bad escape");
      char e = t_[i_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          if (i_ + 4 > t_.size()) fail("bad \\u escape");
          unsigned v = std::stoul(t_.substr(i_, 4), nullptr, 16);
          i_ += 4;
          if (v < 0x80)
            out += static_cast<char>(v);
          else
            out += '?';
          break;
        }
        default:
          fail("bad escape");
      }
    }
  }
  JsonValue value() {
    ws();
    JsonValue v;
    if (i_ >= t_.size()) fail("unexpected end");
    char c = t_[i_];
    if (c == '{') {
      ++i_;
      v.kind = JsonValue::Object;
      // The empty object is settled before the loop, which demands a member on each round. So a
      // comma before the closing brace is an error; arrays work the same way.
      if (take('}')) return v;
      do {
        ws();
        std::string k = str();
        expect(':');
        // A repeated key keeps its last value.
        v.object[k] = value();
      } while (take(','));
      expect('}');
    } else if (c == '[') {
      ++i_;
      v.kind = JsonValue::Array;
      if (take(']')) return v;
      do {
        v.array.push_back(value());
      } while (take(','));
      expect(']');
    } else if (c == '"') {
      v.kind = JsonValue::String;
      v.string = str();
    } else if (word("true")) {
      v.kind = JsonValue::Bool;
      v.boolean = true;
    } else if (word("false")) {
      v.kind = JsonValue::Bool;
    } else if (word("null")) {
      v.kind = JsonValue::Null;
    } else {
      size_t start = i_;
      if (t_[i_] == '-') ++i_;
      // Requires a digit after the optional minus, so a lone "-" or an unknown word stops here and
      // never reaches stod.
      if (i_ >= t_.size() || !std::isdigit(static_cast<unsigned char>(t_[i_]))) fail("bad value");
      while (i_ < t_.size() && std::strchr("0123456789.eE+-", t_[i_]) != nullptr) ++i_;
      v.kind = JsonValue::Number;
      v.number = std::stod(t_.substr(start, i_ - start));
    }
    return v;
  }

  const std::string& t_;
  size_t i_ = 0;
};

}  // namespace

// Throws rather than adding an empty entry, so a misspelt key shows up in the test. A value that
// is not an object has no keys and throws too.
const JsonValue& JsonValue::operator[](const std::string& key) const {
  auto it = object.find(key);
  if (it == object.end()) throw std::runtime_error("JSON: no key \"" + key + "\"");
  return it->second;
}

JsonValue JsonValue::Parse(const std::string& text) {
  return Parser(text).Document();
}

}  // namespace kestrel::tools::test
