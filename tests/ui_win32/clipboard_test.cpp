// The Win32 clipboard adapter and its text conversion on the real clipboard:
// what each read finds, that a write that cannot happen says so, and that
// any UTF-16 text, unpaired surrogates included, comes back unit for unit.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "ui_driver.h"
#include "wide_text.h"
#include "win32_ports.h"

namespace morwick::win32 {
namespace {

using shell::ClipboardRead;
namespace clipboard = uitest::clipboard;

// One text in both encodings. Each direction is checked on its own, so every pair must match
// exactly both ways.
struct TextCase {
  const char* name;
  std::wstring wide;
  std::string utf8;
};

// The unpaired-surrogate cases expect each surrogate to be carried as its own byte sequence rather
// than a replacement, which is what lets Utf8ToWide give back the same units. "low before high"
// checks that a low followed by a high is not joined into a pair.
const TextCase kTexts[] = {
    {"plain", L"SELECT 1", "SELECT 1"},
    {"two and three bytes", L"Gr\u00fc\u00dfe \u20ac", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac"},
    {"surrogate pair", L"\xD83D\xDE00", "\xf0\x9f\x98\x80"},
    {"lone high", L"a\xD800" L"b", "a\xed\xa0\x80" "b"},
    {"lone low", L"\xDC00" L"a", "\xed\xb0\x80" "a"},
    {"high at the end", L"x\xDBFF", "x\xed\xaf\xbf"},
    {"low before high", L"\xDC00\xD800", "\xed\xb0\x80\xed\xa0\x80"},
    {"empty", L"", ""},
};

TEST(WideText, ConvertsEveryUnitBothWays) {
  for (const TextCase& c : kTexts) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
    EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
  }
}

// Each byte that starts no valid character becomes its own U+FFFD. The two cut bytes give two, the
// overlong pair gives two, and the four bytes beyond U+10FFFF give four.
TEST(WideText, BytesThatAreNoCharacterBecomeReplacements) {
  struct Case {
    const char* name;
    std::string utf8;
    std::wstring wide;
  };
  const Case cases[] = {
      {"stray continuation", "a\x80" "b", L"a\xFFFD" L"b"},
      {"cut sequence at the end", "a\xe2\x82", L"a\xFFFD\xFFFD"},
      {"overlong", "\xc0\xaf", L"\xFFFD\xFFFD"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
  }
}

// Each test drives a fresh Win32Clipboard against the real system clipboard, not a fake one.
class ClipboardAdapter : public testing::Test {
 protected:
  Win32Clipboard port_;
};

TEST_F(ClipboardAdapter, TextComesBackUnitForUnit) {
  for (const TextCase& c : kTexts) {
    // Skipped because writing an empty text empties the clipboard, so the read would report kEmpty
    // rather than kText.
    if (c.wide.empty()) continue;
    SCOPED_TRACE(c.name);
    clipboard::SetText(c.wide);
    const shell::ClipboardContent read = port_.ReadText();
    EXPECT_EQ(read.outcome, ClipboardRead::kText);
    EXPECT_EQ(read.text, c.utf8);
    // Cleared first so that the text found afterwards can only have come from WriteText.
    clipboard::Clear();
    EXPECT_TRUE(port_.WriteText(read.text));
    EXPECT_EQ(clipboard::Text(), c.wide);
  }
}

TEST_F(ClipboardAdapter, TellsWhatAReadFinds) {
  struct Case {
    const char* name;
    void (*fill)();
    ClipboardRead outcome;
  };
  const Case cases[] = {
      {"nothing", &clipboard::Clear, ClipboardRead::kEmpty},
      {"bitmap", &clipboard::SetBitmap, ClipboardRead::kNoText},
      {"private format", &clipboard::SetPrivateFormat, ClipboardRead::kNoText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.fill();
    const shell::ClipboardContent read = port_.ReadText();
    EXPECT_EQ(read.outcome, c.outcome);
    // Text stays empty whenever the outcome is not kText.
    EXPECT_EQ(read.text, "");
  }
}

TEST_F(ClipboardAdapter, HeldClipboardIsNeitherReadNorWritten) {
  clipboard::SetText(L"kept");
  {
    // While the holder lives, the adapter cannot open the clipboard, so the read reports
    // kUnavailable and both writes, the empty one included, return false.
    clipboard::Holder holder;
    ASSERT_TRUE(holder.Holding());
    EXPECT_EQ(port_.ReadText().outcome, ClipboardRead::kUnavailable);
    EXPECT_FALSE(port_.WriteText("lost"));
    EXPECT_FALSE(port_.WriteText(""));
  }
  // Checked after the holder's scope has ended: the refused writes left the earlier text in place.
  EXPECT_EQ(clipboard::Text(), L"kept");
}

TEST_F(ClipboardAdapter, WritingNothingEmptiesIt) {
  clipboard::SetBitmap();
  // An empty write succeeds and leaves no format at all, so the bitmap put there first is gone as
  // well.
  EXPECT_TRUE(port_.WriteText(""));
  EXPECT_EQ(port_.ReadText().outcome, ClipboardRead::kEmpty);
}

}  // namespace
}  // namespace morwick::win32
