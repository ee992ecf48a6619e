// The shell's procedure and event handling against fake ports: the start
// repair, the buttons, the prompt on regaining the focus and the clipboard
// rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/shell/morwick.h"
#include "shell_fakes.h"

namespace morwick::shell::test {
namespace {

const std::string kCapture =
    "exec p @h output,N'@P1 int,@P2 nvarchar(20)',N'SELECT a.id, a.name FROM customer a WHERE a.id = @P1 AND a.name "
    "= @P2 ORDER BY a.name',5,N'O''Brien'\r\n";
const std::string kRepaired =
    "SELECT a.id, a.name\nFROM customer a\nWHERE a.id = 5 AND a.name = N'O''Brien'\nORDER BY a.name";

class ShellTest : public ::testing::Test {
 protected:
  Ports ports{window, dialogs, clipboard, clock, debug};

  void RunProgram() { MORWICK(ports); }

  // A shell whose window is open, for driving events one at a time.
  Shell& Started() {
    if (!shell_) shell_ = std::make_unique<Shell>(ports);
    return *shell_;
  }
  bool Deliver(Event e) { return Started().HandleEvent(e); }
  bool GainFocusAt(std::int32_t reading) {
    clock.now = reading;
    return Deliver({EventKind::kGainFocus});
  }
  // Runs whatever the handling posted.
  void RunPosted() { window.RunEventLoop(Started()); }

  FakeWindow window;
  FakeDialogs dialogs;
  FakeClipboard clipboard;
  FakeClock clock;
  FakeDebug debug;
  std::unique_ptr<Shell> shell_;
};

TEST_F(ShellTest, StartRepairsTheClipboardOnceWithoutAsking) {
  clipboard.text = kCapture;
  RunProgram();
  EXPECT_TRUE(window.opened);
  EXPECT_TRUE(window.closed);
  EXPECT_EQ(window.texts[kClipInText], kCapture);
  EXPECT_EQ(window.texts[kClipOutText], kRepaired);
  EXPECT_EQ(clipboard.writes, std::vector<std::string>{kRepaired});
  EXPECT_TRUE(dialogs.asked.empty());
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(debug.lines, std::vector<std::string>{"KVZ-FixCnt=0\r\n"});
  EXPECT_EQ(clipboard.keeps, 1);
}

// Only a text that was read, or a clipboard with nothing on it, may be
// replaced; a picture or a clipboard another program holds stays as it is,
// and a later Reset must not put back an older text over it.
TEST_F(ShellTest, EachReadOutcomeDecidesWhatIsWritten) {
  struct Case {
    const char* name;
    std::optional<std::string> text;
    std::optional<ClipboardRead> other;
    bool written;  // "Clipboard is Empty!" by the repair and by Reset
  };
  const Case cases[] = {
      {"nothing at all", std::nullopt, std::nullopt, true},
      {"only spaces", "   ", std::nullopt, true},
      {"no plain text", std::nullopt, ClipboardRead::kNoText, false},
      {"held by another program", kCapture, ClipboardRead::kUnavailable, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clipboard.text = kCapture;
    clipboard.other.reset();
    Deliver({EventKind::kAccepted, kButtonGet});
    clipboard.text = c.text;
    clipboard.other = c.other;
    clipboard.writes.clear();

    Deliver({EventKind::kAccepted, kButtonGet});
    EXPECT_EQ(window.texts[kClipInText], "Clipboard is Empty!");
    EXPECT_EQ(window.texts[kClipOutText], "Clipboard is Empty!");
    Deliver({EventKind::kAccepted, kButtonReset});
    EXPECT_EQ(window.texts[kClipOutText], "Clipboard is Empty!");

    const std::vector<std::string> expected =
        c.written ? std::vector<std::string>{"Clipboard is Empty!", "Clipboard is Empty!"} : std::vector<std::string>{};
    EXPECT_EQ(clipboard.writes, expected);
    EXPECT_EQ(clipboard.text, c.written ? std::optional<std::string>{"Clipboard is Empty!"} : c.text);
    EXPECT_TRUE(dialogs.messages.empty());
  }
}

// A write the clipboard refuses is told, while the tabs keep showing what
// was meant to be there.
TEST_F(ShellTest, FailedWriteIsToldAndTheTabsKeepTheResult) {
  struct Case {
    const char* name;
    Field button;
    std::string shownOut;
  };
  const Case cases[] = {
      {"repair", kButtonGet, kRepaired},
      {"reset", kButtonReset, kCapture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clipboard.failWrites = false;
    clipboard.text = kCapture;
    Deliver({EventKind::kAccepted, kButtonGet});
    clipboard.text = "copied meanwhile";
    dialogs.messages.clear();
    clipboard.failWrites = true;
    if (c.button == kButtonGet) clipboard.text = kCapture;
    const std::optional<std::string> before = clipboard.text;

    Deliver({EventKind::kAccepted, c.button});
    EXPECT_EQ(dialogs.messages,
              std::vector<std::string>{"The clipboard could not be written; it still holds what it had."});
    EXPECT_EQ(window.texts[kClipOutText], c.shownOut);
    EXPECT_EQ(window.texts[kClipInText], kCapture);
    EXPECT_EQ(clipboard.text, before);
  }
}

TEST(VisibleBeginningTest, KeepsWhatTheLabelCanShowAndNoMore) {
  struct Case {
    const char* name;
    std::string text;
    int lines;
    int lineChars;
    std::string shown;
  };
  const Case cases[] = {
      {"fits whole", "SELECT a\nFROM t", 3, 10, "SELECT a\nFROM t"},
      {"cut after the last line that fits", "a\nb\nc\nd", 2, 10, "a\nb\n"},
      {"one long line cut at the characters that fit", std::string(100, 'x'), 3, 10, std::string(30, 'x')},
      {"characters, not bytes", "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac", 1, 2, "\xe2\x82\xac\xe2\x82\xac"},
      {"never inside a sequence", "ab\xc3\xbc" "c", 1, 3, "ab\xc3\xbc"},
      {"no room", "abc", 0, 10, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VisibleBeginning(c.text, c.lines, c.lineChars), c.shown);
  }
}

TEST_F(ShellTest, ShortTextIsNothingToFixAndWrittenBackWithoutTrailingSpaces) {
  clipboard.text = "SELECT    ";
  Deliver({EventKind::kAccepted, kButtonGet});
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Nothing to Fix"});
  EXPECT_EQ(window.texts[kClipOutText], "SELECT");
  EXPECT_EQ(clipboard.text, "SELECT");
}

TEST_F(ShellTest, FixTwiceRepairsThePreviousResultAgain) {
  clipboard.text = "exec x N'SELECT a FROM t WHERE a = @P1',N'@P1 int',5";
  Deliver({EventKind::kAccepted, kButtonGet});
  Deliver({EventKind::kAccepted, kButtonGet});
  EXPECT_EQ(clipboard.reads, 2);
  EXPECT_EQ(window.texts[kClipInText], "SELECT a\nFROM t\nWHERE a = 5");
  EXPECT_EQ(clipboard.text, "SELECT a\nFROM t\nWHERE a = 5");
}

TEST_F(ShellTest, ResetPutsBackTheTextAsRead) {
  clipboard.text = kCapture + "   ";
  Deliver({EventKind::kAccepted, kButtonGet});
  clipboard.text = "something copied since";
  Deliver({EventKind::kAccepted, kButtonReset});
  EXPECT_EQ(clipboard.text, kCapture);
  EXPECT_EQ(window.texts[kClipOutText], kCapture);
  EXPECT_EQ(window.texts[kClipInText], kCapture);
  EXPECT_EQ(clipboard.reads, 1);
}

TEST_F(ShellTest, StopMessageAndDebugLinesGoThroughThePorts) {
  clipboard.text = "exec p N'SELECT a FROM t WHERE a = @P3',N'@P1 int',5";
  Deliver({EventKind::kAccepted, kButtonGet});
  EXPECT_EQ(dialogs.stops, std::vector<std::string>{"Error on Get Q Pointer:3/Entry Not Found"});
  EXPECT_EQ(clipboard.text, "SELECT a\nFROM t\nWHERE a = @P3");
  EXPECT_EQ(debug.lines.back(), "KVZ-FixCnt=0\r\n");
}

// Abort ends the program at once with its own exit code, after the
// clipboard was handed on and before anything of this repair was written.
TEST_F(ShellTest, AbortEndsTheProgramAtOnceWithItsExitCode) {
  clipboard.text = "exec p N'SELECT a FROM t WHERE a = @P3',N'@P1 int',5";
  dialogs.stopAnswer = StopAnswer::kAbort;
  clipboard.onKeep = [this] {
    std::fprintf(stderr, "kept after %zu writes\n", clipboard.writes.size());
  };
  EXPECT_EXIT(RunProgram(), ::testing::ExitedWithCode(kAbortExitCode), "kept after 0 writes");
}

// A capture of a megabyte is repaired whole, shown and written whole, and
// Reset puts every character of it back.
TEST_F(ShellTest, LargeClipboardIsRepairedWholeAndResetPutsItAllBack) {
  constexpr int kPlaceholders = 4000;
  const std::string value(250, '9');
  std::string statement = "SELECT a FROM t WHERE a IN (@P1";
  for (int i = 1; i < kPlaceholders; ++i) statement += ",@P1";
  const std::string capture = "N'" + statement + ")'," + value;
  clipboard.text = capture;

  Deliver({EventKind::kAccepted, kButtonGet});
  EXPECT_EQ(window.texts[kClipInText], capture);
  ASSERT_EQ(clipboard.writes.size(), 1u);
  const std::string& result = clipboard.writes.front();
  EXPECT_EQ(window.texts[kClipOutText], result);
  EXPECT_GT(result.size(), 1000000u);
  EXPECT_EQ(result.find("@P1"), std::string::npos);
  std::size_t values = 0;
  for (std::size_t at = result.find(value); at != std::string::npos; at = result.find(value, at + value.size())) {
    ++values;
  }
  EXPECT_EQ(values, static_cast<std::size_t>(kPlaceholders));
  EXPECT_TRUE(dialogs.messages.empty());

  Deliver({EventKind::kAccepted, kButtonReset});
  EXPECT_EQ(clipboard.text, capture);
  EXPECT_EQ(window.texts[kClipOutText], capture);
}

TEST_F(ShellTest, FirstFocusGainOnlyRecordsTheTime) {
  GainFocusAt(ClockReading(18, 0, 0, 0));
  EXPECT_TRUE(dialogs.asked.empty());
  EXPECT_EQ(Started().Work().LastFixClock, ClockReading(18, 0, 0, 0));
}

TEST_F(ShellTest, PromptIsSpacedByMoreThanFiveSeconds) {
  struct Case {
    const char* name;
    std::int32_t last;
    std::int32_t now;
    bool asks;
  };
  const Case cases[] = {
      {"exactly 500 later", 100000, 100500, false},
      {"501 later", 100000, 100501, true},
      {"500 earlier", 100000, 99500, false},
      {"after midnight", ClockReading(23, 59, 58, 0), ClockReading(0, 0, 1, 0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.asked.clear();
    Started().Work().LastFixClock = c.last;
    GainFocusAt(c.now);
    EXPECT_EQ(dialogs.asked.size(), c.asks ? 1u : 0u);
    EXPECT_EQ(Started().Work().LastFixClock, c.last);
  }
  EXPECT_EQ(dialogs.asked.front(), "Fix Clipboard for SQL?|Fix?");
}

TEST_F(ShellTest, NoLeavesTheReadingSoTheNextGainAsksAgain) {
  Started().Work().LastFixClock = 100000;
  dialogs.answers = {PromptAnswer::kNo, PromptAnswer::kNo};
  GainFocusAt(100600);
  GainFocusAt(100700);
  EXPECT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(Started().Work().LastFixClock, 100000);
  EXPECT_TRUE(window.queue.empty());
}

// Coming back while the clipboard still holds what this window wrote asks
// nothing and repairs nothing; once something else is copied, it asks again.
TEST_F(ShellTest, NothingIsAskedWhileTheClipboardHoldsWhatTheWindowWrote) {
  clipboard.text = kCapture;
  Deliver({EventKind::kAccepted, kButtonGet});
  ASSERT_EQ(clipboard.text, kRepaired);
  Started().Work().LastFixClock = 100000;
  dialogs.answers = {PromptAnswer::kYes, PromptAnswer::kYes};
  GainFocusAt(100600);
  RunPosted();
  EXPECT_TRUE(dialogs.asked.empty());
  EXPECT_EQ(clipboard.writes.size(), 1u);
  EXPECT_EQ(Started().Work().LastFixClock, 100000);

  // Reset writes too: the text as read is what the window wrote last.
  Deliver({EventKind::kAccepted, kButtonReset});
  GainFocusAt(101200);
  EXPECT_TRUE(dialogs.asked.empty());

  clipboard.text = "something copied since";
  GainFocusAt(101800);
  EXPECT_EQ(dialogs.asked.size(), 1u);
}

// A write the clipboard refused leaves what it held: that is not the
// window's, so the question is asked as ever.
TEST_F(ShellTest, AfterAFailedWriteTheQuestionIsAsked) {
  clipboard.text = kRepaired;
  clipboard.failWrites = true;
  Deliver({EventKind::kAccepted, kButtonGet});
  Started().Work().LastFixClock = 100000;
  GainFocusAt(100600);
  EXPECT_EQ(dialogs.asked.size(), 1u);
}

TEST_F(ShellTest, YesRepairsLikeTheButtonAndRecordsTheTimeOfTheAnswer) {
  clipboard.text = kCapture;
  Started().Work().LastFixClock = 100000;
  dialogs.answers = {PromptAnswer::kYes};
  dialogs.onAsk = [&] { clock.now = 100900; };  // the user took a while
  GainFocusAt(100600);
  // The repair waits for the prompt to close: it runs from the queue.
  EXPECT_TRUE(clipboard.writes.empty());
  RunPosted();
  EXPECT_EQ(clipboard.text, kRepaired);
  EXPECT_EQ(Started().Work().LastFixClock, 100900);
  GainFocusAt(101300);
  EXPECT_EQ(dialogs.asked.size(), 1u);
}

TEST_F(ShellTest, CancelEndsTheProgramWithoutWriting) {
  clipboard.text = kCapture;
  Started().Work().LastFixClock = 100000;
  dialogs.answers = {PromptAnswer::kCancel};
  window.userEvents = {{EventKind::kGainFocus}};
  clock.now = 100600;
  RunPosted();
  EXPECT_EQ(dialogs.asked.size(), 1u);
  EXPECT_TRUE(window.loopEnded);
  EXPECT_EQ(window.delivered, 2);  // the focus gain, then the close-down it posted
  EXPECT_TRUE(clipboard.writes.empty());
}

TEST_F(ShellTest, LoopEndsOnExitAndOnTheCloseBox) {
  for (const Event& end : {Event{EventKind::kAccepted, kCancelButton}, Event{EventKind::kCloseWindow}}) {
    FakeWindow w;
    Ports p{w, dialogs, clipboard, clock, debug};
    w.userEvents = {end, {EventKind::kAccepted, kButtonReset}};
    MORWICK(p);
    EXPECT_TRUE(w.loopEnded);
    EXPECT_TRUE(w.closed);
    // The start repair ran first; nothing after the end did.
    EXPECT_EQ(w.delivered, 2);
  }
}

TEST_F(ShellTest, OtherEventsAndFieldsDoNothing) {
  clipboard.text = kCapture;
  EXPECT_TRUE(Deliver({EventKind::kOther}));
  EXPECT_TRUE(Deliver({EventKind::kAccepted, kSheet1}));
  EXPECT_TRUE(Deliver({EventKind::kAccepted, kTabIn}));
  EXPECT_EQ(clipboard.reads, 0);
  EXPECT_TRUE(window.texts.empty());
}

TEST(ClockReadingTest, HundredthsSinceMidnightPlusOneExceptAtMidnight) {
  EXPECT_EQ(ClockReading(0, 0, 0, 0), 0);
  EXPECT_EQ(ClockReading(0, 0, 0, 1), 2);
  EXPECT_EQ(ClockReading(0, 0, 1, 0), 101);
  EXPECT_EQ(ClockReading(23, 59, 59, 99), 8640000);
}

TEST_F(ShellTest, AReadingAtMidnightCountsAsNoReading) {
  GainFocusAt(ClockReading(0, 0, 0, 0));
  GainFocusAt(ClockReading(0, 0, 30, 0));
  EXPECT_TRUE(dialogs.asked.empty());
  EXPECT_EQ(Started().Work().LastFixClock, ClockReading(0, 0, 30, 0));
}

}  // namespace
}  // namespace morwick::shell::test
