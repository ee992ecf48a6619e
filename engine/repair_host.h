// The engine's only way out: the two message boxes and the debug output.
// The desktop apps, the filter and the tests each supply their own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morwick {

class RepairHost {
 public:
  virtual ~RepairHost() = default;

  // A modal message with the toolkit's own caption, icon and button
  // ("Nothing to Fix").
  virtual void ShowMessage(std::string_view text) = 0;

  // The stop message: caption "Stop", buttons Abort (the default) and
  // Ignore. Returns only when the user chose Ignore; on Abort the host ends
  // the program at once.
  virtual void Stop(std::string_view text) = 0;

  // Whether the host reads debug lines at all: when it does not, no stage
  // builds one. Asked at each stage, so a host may change its mind between
  // repairs.
  virtual bool WantsDebugLines() const = 0;

  // One finished debug line, its CR LF included when it still has them.
  virtual void DebugOutput(std::string_view line) = 0;
};

// The host as the stages reach it: each message goes on to the host at
// once, as a stop message must, and is noted too, so that a repair can
// report what it said without asking the host.
class NotingHost final : public RepairHost {
 public:
  explicit NotingHost(RepairHost& host) : host_(host) {}

  void ShowMessage(std::string_view text) override {
    host_.ShowMessage(text);
    noted_.emplace_back(text);
  }
  // Noted only once the host returns, that is once it was answered Ignore.
  void Stop(std::string_view text) override {
    host_.Stop(text);
    noted_.emplace_back(text);
    ++ignored_;
  }
  bool WantsDebugLines() const override { return host_.WantsDebugLines(); }
  void DebugOutput(std::string_view line) override { host_.DebugOutput(line); }

  // Forgets what was noted, for a new repair.
  void StartNoting() {
    noted_.clear();
    ignored_ = 0;
  }
  // The messages since StartNoting, in the order given, handed over.
  std::vector<std::string> TakeNoted() { return std::exchange(noted_, {}); }
  // How many of them were stop messages answered Ignore.
  std::size_t StopsIgnored() const { return ignored_; }

 private:
  RepairHost& host_;  // not owned
  std::vector<std::string> noted_;
  std::size_t ignored_ = 0;
};

}  // namespace morwick
