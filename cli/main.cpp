// morwick-fix: repairs a captured call read from standard input or a file and
// writes the result to standard output, as the desktop app would leave it on
// the clipboard.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "cli/input_encoding.h"
#include "engine/pipeline.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr int kExitIncomplete = 1;  // a value is missing, or the log or the capture does not show them
constexpr int kExitUsage = 64;
constexpr int kExitNoInput = 66;
constexpr int kExitCannotWrite = 74;  // standard output did not take it all

constexpr std::string_view kUsage =
    "usage: morwick-fix [--trace] [FILE]\n"
    "Repairs a parameterised call copied from a driver log or server trace\n"
    "and writes the plain statement to standard output. Input that begins\n"
    "with a UTF-16 byte-order mark is read as UTF-16; the output is UTF-8.\n"
    "\n"
    "  FILE       read from FILE instead of standard input (- for standard input)\n"
    "  --trace    write the layout's debug lines to standard error\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "\n"
    "Exit status: 0 repaired, 1 a value was missing (the repair went on),\n"
    "64 usage error, 66 the input could not be read, 74 standard output could\n"
    "not be written.\n";

// Messages on standard error: if even that fails there is nobody left to tell.
void Write(std::FILE* to, std::string_view text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), to);
}

void SayError(std::string_view what, int error) {
  Write(stderr, "morwick-fix: ");
  Write(stderr, what);
  Write(stderr, ": ");
  Write(stderr, std::strerror(error));
  Write(stderr, "\n");
}

// Everything meant for standard output goes through here, so that a result
// only part of which arrived is never reported as a success.
class Output {
 public:
  void Put(std::string_view text) {
    if (error_ != 0 || text.empty()) return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) Fail();
  }

  // Hands the buffered rest to the system and says whether all of it went.
  bool Finish() {
    if (error_ == 0) {
      errno = 0;
      if (std::fflush(stdout) != 0 || std::ferror(stdout)) Fail();
    }
    if (error_ != 0) SayError("cannot write standard output", error_);
    return error_ == 0;
  }

 private:
  void Fail() { error_ = errno != 0 ? errno : EIO; }

  int error_ = 0;
};

// Ends the program after `code`, unless standard output failed on the way.
int Finish(Output& out, int code) { return out.Finish() ? code : kExitCannotWrite; }

class FilterHost : public morwick::RepairHost {
 public:
  explicit FilterHost(bool trace) : trace_(trace) {}

  void ShowMessage(std::string_view text) override {
    Write(stderr, text);
    Write(stderr, "\n");
  }

  // There is nobody to ask: a filter answers Ignore, and the repair's
  // outcome says so in the exit status.
  void Stop(std::string_view text) override {
    Write(stderr, text);
    Write(stderr, "\n");
  }

  // Debug lines only with --trace.
  bool WantsDebugLines() const override { return trace_; }

  void DebugOutput(std::string_view line) override {
    Write(stderr, line);
    if (line.empty() || line.back() != '\n') Write(stderr, "\n");
  }

 private:
  bool trace_;
};

// Returns 0, or the error that stopped the reading.
int ReadAll(std::FILE* from, std::string& into) {
  char chunk[1 << 16];
  std::size_t got;
  errno = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, from)) > 0) into.append(chunk, got);
  if (!std::ferror(from)) return 0;
  return errno != 0 ? errno : EIO;
}

// The exit status for each way a repair can end: a result with a value
// missing, asked about or not shown by the log or the capture, is
// incomplete, so a script never mistakes it for a whole repair.
int ExitStatus(morwick::RepairStatus status) {
  switch (status) {
    case morwick::RepairStatus::kRepaired:
    case morwick::RepairStatus::kNothingToFix:
      return 0;
    case morwick::RepairStatus::kValueMissing:
    case morwick::RepairStatus::kValuesHidden:
      return kExitIncomplete;
  }
  return kExitIncomplete;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // The bytes go through as they are: no CR LF translation either way.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
#ifdef SIGPIPE
  // A reader that goes away early (| head) is a failed write to report, not
  // a reason to die without a word.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  Output out;
  bool trace = false;
  const char* path = nullptr;
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsDone && arg == "--") {
      optionsDone = true;
    } else if (!optionsDone && arg == "--help") {
      out.Put(kUsage);
      return Finish(out, 0);
    } else if (!optionsDone && arg == "--version") {
      out.Put("morwick-fix 2.1.0\n");
      return Finish(out, 0);
    } else if (!optionsDone && arg == "--trace") {
      trace = true;
    } else if (!optionsDone && arg.size() > 1 && arg[0] == '-') {
      Write(stderr, "morwick-fix: unknown option '");
      Write(stderr, arg);
      Write(stderr, "'\n");
      Write(stderr, kUsage);
      return kExitUsage;
    } else if (path == nullptr) {
      path = argv[i];
    } else {
      Write(stderr, "morwick-fix: only one FILE may be given\n");
      Write(stderr, kUsage);
      return kExitUsage;
    }
  }

  std::string input;
  if (path == nullptr || std::string_view(path) == "-") {
    if (const int error = ReadAll(stdin, input); error != 0) {
      SayError("cannot read standard input", error);
      return kExitNoInput;
    }
  } else {
    std::FILE* file = std::fopen(path, "rb");
    int error = file == nullptr ? errno : ReadAll(file, input);
    if (file != nullptr) std::fclose(file);
    if (file == nullptr && error == 0) error = ENOENT;
    if (error != 0) {
      SayError("cannot read '" + std::string(path) + "'", error);
      return kExitNoInput;
    }
  }

  FilterHost host(trace);
  auto work = std::make_unique<morwick::RepairWork>(host);
  morwick::cli::DecodeInput(input);
  work->ClipIn.Store(input);
  // The work record holds its own copy; a large input need not be held twice
  // while it is repaired.
  std::string().swap(input);
  const morwick::RepairOutcome outcome = morwick::RepairSql(*work);

  out.Put(outcome.text);
  return Finish(out, ExitStatus(outcome.status));
}
