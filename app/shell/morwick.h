// The program's one procedure and the handling of its events, written
// against the ports so that both front ends share it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/repair_work.h"
#include "ports.h"

namespace morwick::shell {

inline constexpr std::string_view kCaption = "Morwick v2.1";
inline constexpr std::string_view kClipboardEmpty = "Clipboard is Empty!";
inline constexpr std::string_view kFocusPrompt = "Fix Clipboard for SQL?";
inline constexpr std::string_view kFocusCaption = "Fix?";
inline constexpr std::string_view kWriteFailed = "The clipboard could not be written; it still holds what it had.";
// The exit code of the program when the user chose Abort in the stop message.
inline constexpr int kAbortExitCode = 3;
// Two readings at most this far apart (in hundredths) ask nothing.
inline constexpr std::int32_t kPromptSpacing = 500;

struct Ports {
  WindowPort& window;
  DialogPort& dialogs;
  ClipboardPort& clipboard;
  ClockPort& clock;
  DebugPort& debug;
};

// The shell's state for one run of the window: the work record and whether
// the last read may be replaced.
class Shell final : public EventHandler, private RepairHost {
 public:
  explicit Shell(Ports ports);

  bool HandleEvent(const Event& event) override;

  void FixFromClipboard();
  void ResetClipboard();
  void FocusCheck();

  RepairWork& Work() { return *work_; }

 private:
  void ShowMessage(std::string_view text) override;
  void Stop(std::string_view text) override;
  bool WantsDebugLines() const override;
  void DebugOutput(std::string_view line) override;
  // Writes `text` and says so when the clipboard would not take it.
  void Write(std::string_view text);
  // Whether the clipboard still holds exactly what this window wrote last.
  bool ClipboardHoldsWhatWasWritten();

  Ports ports_;
  std::unique_ptr<RepairWork> work_;
  // Whether the last read may be replaced: it found text, or nothing at
  // all. A picture, or a clipboard that would not open, is left alone.
  bool mayWrite_ = false;
  // What this window last wrote to the clipboard, while that write is the
  // last it made.
  std::string lastWritten_;
  bool wroteLast_ = false;
};

// Runs the program: opens the window, repairs the clipboard once, handles
// events until the user leaves, closes the window.
void MORWICK(Ports ports);

}  // namespace morwick::shell
