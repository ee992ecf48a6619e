#include "morwick.h"

#include <cstdlib>

#include "engine/pipeline.h"

namespace morwick::shell {

std::int32_t ClockReading(int hours, int minutes, int seconds, int hundredths) {
  const std::int32_t since = ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths;
  // Midnight's first hundredth reads 0, so it looks like "no reading yet".
  return since == 0 ? 0 : since + 1;
}

std::string_view VisibleBeginning(std::string_view text, int lines, int lineChars) {
  const std::size_t maxLines = lines > 0 ? static_cast<std::size_t>(lines) : 0;
  const std::size_t maxChars = maxLines * static_cast<std::size_t>(lineChars > 0 ? lineChars : 0);
  std::size_t breaks = 0;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // A continuation byte belongs to the character before it.
    if ((byte & 0xC0) == 0x80) continue;
    if (chars == maxChars || breaks == maxLines) return text.substr(0, i);
    ++chars;
    if (byte == '\n') ++breaks;
  }
  return text;
}

Shell::Shell(Ports ports) : ports_(ports), work_(std::make_unique<RepairWork>(static_cast<RepairHost&>(*this))) {}

bool Shell::HandleEvent(const Event& event) {
  switch (event.kind) {
    case EventKind::kGainFocus:
      FocusCheck();
      return true;
    case EventKind::kCloseWindow:
    case EventKind::kCloseDown:
      return false;
    case EventKind::kAccepted:
      break;
    case EventKind::kOther:
      return true;
  }
  switch (event.field) {
    case kButtonGet:
      FixFromClipboard();
      return true;
    case kButtonReset:
      ResetClipboard();
      return true;
    case kCancelButton:
      return false;
    default:
      return true;
  }
}

void Shell::FixFromClipboard() {
  RepairWork& work = *work_;
  const ClipboardContent read = ports_.clipboard.ReadText();
  mayWrite_ = read.outcome == ClipboardRead::kText || read.outcome == ClipboardRead::kEmpty;
  work.ClipIn.Store(read.outcome == ClipboardRead::kText ? std::string_view(read.text) : std::string_view());
  if (work.ClipIn.TextLen() == 0) work.ClipIn.Store(kClipboardEmpty);
  ports_.window.SetControlText(kClipInText, work.ClipIn.Text());
  // The messages have been shown as they arose; the result is written
  // however the repair ended.
  const RepairOutcome outcome = RepairSql(work);
  ports_.window.SetControlText(kClipOutText, outcome.text);
  if (mayWrite_) Write(outcome.text);
}

void Shell::ResetClipboard() {
  RepairWork& work = *work_;
  work.ClipOut.Store(work.ClipIn.Text());
  // Shown first, so that the tab is right while a failure is being told.
  ports_.window.SetControlText(kClipOutText, work.ClipOut.Text());
  if (mayWrite_) Write(work.ClipOut.Text());
}

void Shell::Write(std::string_view text) {
  if (ports_.clipboard.WriteText(text)) {
    lastWritten_.assign(text);
    wroteLast_ = true;
    return;
  }
  wroteLast_ = false;
  ports_.dialogs.ShowMessage(kWriteFailed);
}

bool Shell::ClipboardHoldsWhatWasWritten() {
  if (!wroteLast_) return false;
  const ClipboardContent now = ports_.clipboard.ReadText();
  return now.outcome == ClipboardRead::kText ? now.text == lastWritten_ : lastWritten_.empty() && now.outcome == ClipboardRead::kEmpty;
}

void Shell::FocusCheck() {
  RepairWork& work = *work_;
  if (work.LastFixClock == 0) {
    work.LastFixClock = ports_.clock.Read();
    return;
  }
  const std::int32_t now = ports_.clock.Read();
  if (std::abs(now - work.LastFixClock) <= kPromptSpacing) return;
  // Nothing new was copied since this window wrote the clipboard: there is
  // nothing to ask about, and a repair would only lay out its own result
  // again.
  if (ClipboardHoldsWhatWasWritten()) return;

  switch (ports_.dialogs.Ask(kFocusPrompt, kFocusCaption)) {
    case PromptAnswer::kYes:
      work.LastFixClock = ports_.clock.Read();
      ports_.window.PostEvent({EventKind::kAccepted, kButtonGet});
      break;
    case PromptAnswer::kNo:
      break;
    case PromptAnswer::kCancel:
      ports_.window.PostEvent({EventKind::kCloseDown, kNoField});
      break;
  }
}

void Shell::ShowMessage(std::string_view text) { ports_.dialogs.ShowMessage(text); }
void Shell::Stop(std::string_view text) {
  if (ports_.dialogs.Stop(text) == StopAnswer::kIgnore) return;
  // At once: no handler, no destructor, nothing written to the clipboard;
  // what an earlier repair wrote stays pasteable.
  ports_.clipboard.KeepAfterExit();
  std::_Exit(kAbortExitCode);
}
bool Shell::WantsDebugLines() const { return ports_.debug.Wanted(); }
void Shell::DebugOutput(std::string_view line) { ports_.debug.Write(line); }

void MORWICK(Ports ports) {
  auto shell = std::make_unique<Shell>(ports);
  ports.window.Open();
  ports.window.PostEvent({EventKind::kAccepted, kButtonGet});
  ports.window.RunEventLoop(*shell);
  ports.window.Close();
  ports.clipboard.KeepAfterExit();
}

}  // namespace morwick::shell
