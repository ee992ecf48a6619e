// Runs morwick.exe and works it from outside like a user: its window, its
// buttons and keys, its message boxes and the clipboard it leaves behind.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "resource.h"
#include "ui_driver.h"

namespace morwick::uitest {
namespace {

// Field numbers of the window's controls.
constexpr int kSheet = 1;
// The page of tab 0, which shows the repaired text; kInText is the page of tab 1, which shows the
// text as it was read.
constexpr int kOutText = 3;
constexpr int kInText = 5;
constexpr int kFixButton = 8;
constexpr int kResetButton = 10;
constexpr int kExitButton = 11;

// @P1 takes 5 and @P2 takes N'O''Brien', in the order of the values after the declaration. In the
// result, SELECT, FROM, WHERE and ORDER BY each begin a line joined by a bare LF, and the trailing
// CRLF of the capture is gone.
constexpr wchar_t kCapturedCall[] =
    L"exec p @h output,N'@P1 int,@P2 nvarchar(20)',N'SELECT a.id, a.name FROM customer a WHERE a.id = @P1 "
    L"AND a.name = @P2 ORDER BY a.name',5,N'O''Brien'\r\n";
constexpr wchar_t kCapturedResult[] =
    L"SELECT a.id, a.name\nFROM customer a\nWHERE a.id = 5 AND a.name = N'O''Brien'\nORDER BY a.name";
// Non-ASCII characters must pass through unchanged, and the doubled quote inside the N'' literal
// comes out as a single quote.
constexpr wchar_t kAccentedCall[] = L"exec sp_executesql N'SELECT ''Grüße €'' FROM t WHERE id = @P1',N'@P1 int',7";
constexpr wchar_t kAccentedResult[] = L"SELECT 'Grüße €'\nFROM t\nWHERE id = 7";
// Only @P1 is declared and given a value, so @P3 has none: the start repair stops with
// kMissingValueStop, and after Ignore the @P3 is left in the text.
constexpr wchar_t kMissingValueCall[] = L"exec p N'SELECT a FROM t WHERE a = @P3',N'@P1 int',5";
constexpr wchar_t kMissingValueResult[] = L"SELECT a\nFROM t\nWHERE a = @P3";
constexpr wchar_t kMissingValueStop[] = L"Error on Get Q Pointer:3/Entry Not Found";
constexpr wchar_t kEmpty[] = L"Clipboard is Empty!";
// The two ? marks are filled in order from the Parameters line: 7 as a bare number, and O'Hara as
// a quoted string with its quote doubled.
constexpr wchar_t kLoggedStatement[] =
    L"==>  Preparing: SELECT a FROM t WHERE id = ? AND n = ?\r\n==> Parameters: 7(Integer), O'Hara(String)\r\n";
constexpr wchar_t kLoggedResult[] = L"SELECT a\nFROM t\nWHERE id = 7 AND n = 'O''Hara'";
// The log shows the value of @p0 only as '?', so the app says kValuesHidden and writes the
// statement with @p0 left in place and the bracketed line dropped.
constexpr wchar_t kHiddenValuesLog[] =
    L"[Parameters=[@p0='?' (DbType = Int32)], CommandType='Text', CommandTimeout='30']\r\n"
    L"UPDATE t SET a = 1 WHERE id = @p0";
constexpr wchar_t kHiddenValuesResult[] = L"UPDATE t SET a = 1\nWHERE id = @p0";
constexpr wchar_t kValuesHidden[] = L"The log does not show the parameter values.";
// Nothing in it for a repair to change; each surrogate stands alone.
constexpr wchar_t kLoneSurrogates[] = L"x = '\xD800' + '\xDC00'";
// Shown for the short text "select", which is left as it was.
constexpr wchar_t kNothingToFix[] = L"Nothing to Fix";
// Shown when Reset cannot write because another process holds the clipboard open.
constexpr wchar_t kWriteFailed[] = L"The clipboard could not be written; it still holds what it had.";
constexpr wchar_t kPrompt[] = L"Fix Clipboard for SQL?";
constexpr wchar_t kPromptCaption[] = L"Fix?";

// The text control of a message box, as the system numbers it.
constexpr int kMessageBoxTextId = 0xFFFF;
// Long enough for a box that was going to open to be seen.
constexpr DWORD kNoBoxWaitMs = 1500;
// Just over the five seconds within which a repeated activation asks nothing.
constexpr DWORD kPromptSpacingMs = 5100;

// Gives "<no text>" when the clipboard holds no text, so a failed comparison prints something
// readable.
std::wstring ClipboardText() { return clipboard::Text().value_or(L"<no text>"); }

// Waits for `read` to give `expected` and returns what it gave last, so that
// a failure shows the actual text.
std::wstring WaitForText(const std::function<std::wstring()>& read, const std::wstring& expected) {
  std::wstring last;
  // The assignment inside the predicate keeps the last text read even when the wait runs out;
  // WaitUntil's result is ignored, and the caller's EXPECT_EQ reports the mismatch.
  WaitUntil([&] { return (last = read()) == expected; });
  return last;
}

std::wstring WaitForClipboard(const std::wstring& expected) { return WaitForText(&ClipboardText, expected); }

// Posted, not sent, so the test thread never blocks inside the app's handler, for instance while a
// click opens a modal box. Callers wait for the effect afterwards.
void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

// What TranslateMessage makes of Alt and a letter.
void PressAlt(HWND target, wchar_t key) { PostMessageW(target, WM_SYSCHAR, key, LPARAM{1} << 29); }

// Repeat count 1 on both messages; the key-up also sets bits 30 and 31, the previous-state and
// transition flags that a real key release carries.
void PressKey(HWND target, WPARAM key) {
  PostMessageW(target, WM_KEYDOWN, key, 1);
  PostMessageW(target, WM_KEYUP, key, LPARAM{1} | (LPARAM{3} << 30));
}

class MorwickWindow : public testing::Test {
 protected:
  // Runs after fatal failures too, so a test that stops early still ends the process before the
  // next test starts one.
  void TearDown() override { app_.Kill(); }

  // Starts the app on the captured call and waits for its first repair.
  void StartWithCapturedCall() {
    clipboard::SetText(kCapturedCall);
    ASSERT_TRUE(app_.Start()) << "morwick.exe did not open its window";
    // Both waits are needed: the in-page shows the call first, and only then is the clipboard
    // known to hold the repair. Every later step therefore starts from the same state.
    ASSERT_EQ(WaitForText([this] { return app_.ControlText(kInText); }, kCapturedCall), kCapturedCall);
    ASSERT_EQ(WaitForClipboard(kCapturedResult), kCapturedResult);
  }

  // Waits for a box, checks its text and leaves it open.
  HWND ExpectBox(const wchar_t* caption, const wchar_t* text) {
    // Returns nullptr after a failed expectation rather than stopping, so callers that go on to
    // click the box ASSERT_NE it themselves.
    HWND box = app_.WaitForOwned(caption);
    EXPECT_NE(box, nullptr) << "no box captioned " << testing::PrintToString(std::wstring(caption));
    if (box != nullptr) {
      EXPECT_EQ(WindowText(GetDlgItem(box, kMessageBoxTextId)), text);
    }
    return box;
  }

  bool NoBoxAppears(const wchar_t* caption) {
    // True only if no owned window with that caption shows up during the whole kNoBoxWaitMs, so
    // each call costs about 1.5 seconds when it passes.
    return !WaitUntil([&] { return app_.FindOwned(caption) != nullptr; }, kNoBoxWaitMs);
  }

  // A box sets its focus as it opens; give it that moment.
  bool HasFocus(HWND control) {
    return WaitUntil([&] { return app_.Focus() == control; }, 5000);
  }

  // Pages are switched by hiding one control and showing the other, so visibility tells which page
  // is up.
  bool PageShown(int field) { return IsWindowVisible(app_.Control(field)) != FALSE; }

  AppProcess app_;
};

// ------------------------------------------------------------ the window

TEST_F(MorwickWindow, HasItsCaptionFrameAndIcon) {
  ASSERT_NO_FATAL_FAILURE(StartWithCapturedCall());
  const HWND main = app_.Main();
  // The exact caption, version included.
  EXPECT_EQ(WindowText(main), L"Morwick v2.1");

  const auto style = GetWindowLongPtrW(main, GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_TRUE(style & WS_MAXIMIZEBOX);
  // System menu, minimize and maximize are present, but the frame is fixed.
  EXPECT_FALSE(style & WS_THICKFRAME) << "the frame must not be sizable";

  // Wine does not answer WM_GETICON for another process's window; there
  // the screenshot shows the icon.
  if (!RunningOnWine()) {
    EXPECT_NE(SendMessageW(main, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(main, WM_GETICON, ICON_SMALL, 0), 0);
  }
}

// Loads morwick.exe as data only, without running it, to look at its resources and version block.
TEST(MorwickProgram, CarriesItsIconsVersionAndManifest) {
  const std::wstring path = AppPath();
  const HMODULE program =
      LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(program, nullptr);
  for (const int icon : {IDI_APP, IDI_PASTE, IDI_CUT, IDI_CLOSE}) {
    // Both standard sizes must load for each of the four icons. A missing size fails here even
    // when the other size exists.
    for (const int size : {16, 32}) {
      SCOPED_TRACE(testing::Message() << "icon " << icon << " at " << size << " px");
      const HANDLE image = LoadImageW(program, MAKEINTRESOURCEW(icon), IMAGE_ICON, size, size, 0);
      EXPECT_NE(image, nullptr);
      if (image != nullptr) DestroyIcon(static_cast<HICON>(image));
    }
  }
  // A manifest resource with id 1; type 24 is RT_MANIFEST.
  EXPECT_NE(FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */), nullptr);
  FreeLibrary(program);

  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
  ASSERT_GT(size, 0u);
  std::vector<char> version(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, version.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(version.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // MAKELONG puts 2 in the high word and 1 in the low word, so this expects product version 2.1;
  // the next check expects the third part to be 0.
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(1, 2)) << "2.1";
  EXPECT_EQ(HIWORD(fixed->dwProductVersionLS), 0);
  wchar_t* product = nullptr;
  ASSERT_TRUE(VerQueryValueW(version.data(), L"\\StringFileInfo\\040904B0\\ProductName",
                             reinterpret_cast<void**>(&product), &length));
  EXPECT_STREQ(product, L"Morwick");
}

struct Placement {
  int field;
  int x, y, width, height;  // dialog units
};

TEST_F(MorwickWindow, PlacesEveryControlInDialogUnits) {
  ASSERT_NO_FATAL_FAILURE(StartWithCapturedCall());
  const DialogUnits units;
  const HWND main = app_.Main();

  RECT client{};
  GetClientRect(main, &client);
  // The client area in dialog units, computed from its pixel size with the window's font at the
  // current DPI; each edge is allowed one unit of rounding.
  EXPECT_NEAR(units.X(client.right), 423, 1);
  EXPECT_NEAR(units.Y(client.bottom), 282, 1);

  // kOutText and kInText share one rectangle because they are stacked pages, and only one is
  // visible at a time.
  const std::vector<Placement> placements = {
      {kSheet, 7, 3, 411, 257},      {kOutText, 9, 24, 405, 235},      {kInText, 9, 24, 405, 235},
      {kFixButton, 9, 265, 81, 14},  {kResetButton, 171, 265, 81, 14}, {kExitButton, 375, 265, 43, 14},
  };
  for (const Placement& p : placements) {
    SCOPED_TRACE(testing::Message() << "field " << p.field);
    const HWND control = app_.Control(p.field);
    ASSERT_NE(control, nullptr);
    const RECT at = ClientRectIn(main, control);
    EXPECT_NEAR(units.X(at.left), p.x, 1);
    EXPECT_NEAR(units.Y(at.top), p.y, 1);
    EXPECT_NEAR(units.X(at.right - at.left), p.width, 1);
    EXPECT_NEAR(units.Y(at.bottom - at.top), p.height, 1);
  }
}

TEST_F(MorwickWindow, ShowsTabsButtonsAndTheirIcons) {
  ASSERT_NO_FATAL_FAILURE(StartWithCapturedCall());
  const HWND tabs = app_.Control(kSheet);
  EXPECT_EQ(ClassName(tabs), L"SysTabControl32");
  // Exactly two tabs; the &1 and &2 in their texts are the Alt mnemonics used in
  // SwitchesPagesByMnemonicAndClick.
  EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(app_.TabText(tabs, 0), L"&1 - New Clipboard");
  EXPECT_EQ(app_.TabText(tabs, 1), L"&2 - Original Clipboard");

  const struct {
    int field;
    const wchar_t* text;
  } buttons[] = {{kFixButton, L"&Fix Clipboard"}, {kResetButton, L"&Reset Clipboard"}, {kExitButton, L"E&xit"}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(testing::Message() << "field " << b.field);
    const HWND button = app_.Control(b.field);
    EXPECT_EQ(WindowText(button), b.text);
    // Plain push buttons, so none is drawn as the window's default.
    EXPECT_EQ(GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON) << "no default button";
    EXPECT_NE(SendMessageW(button, BM_GETIMAGE, IMAGE_ICON, 0), 0) << "button without its icon";
  }

  for (const int field : {kOutText, kInText}) {
    SCOPED_TRACE(testing::Message() << "field " << field);
    const auto style = GetWindowLongPtrW(app_.Control(field), GWL_STYLE);
    // Static text controls without a scroll bar; SS_NOPREFIX keeps an & from the clipboard from
    // being taken as a mnemonic.
    EXPECT_EQ(style & SS_TYPEMASK, SS_LEFT) << "left-aligned, word-wrapped";
    EXPECT_TRUE(style & SS_NOPREFIX) << "an & in the clipboard must show as it is";
    EXPECT_FALSE(style & WS_VSCROLL);
  }
}

TEST_F(MorwickWindow, SwitchesPagesByMnemonicAndClick) {
  ASSERT_NO_FATAL_FAILURE(StartWithCapturedCall());
  const HWND tabs = app_.Control(kSheet);
  // Starts on tab 0, the repaired text.
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(PageShown(kOutText));
  EXPECT_FALSE(PageShown(kInText));

  // Alt+2 is posted to the tab control as the WM_SYSCHAR that TranslateMessage would make, so no
  // real keyboard focus is needed.
  PressAlt(tabs, L'2');
  EXPECT_TRUE(WaitUntil([&] { return PageShown(kInText) && !PageShown(kOutText); }));
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);

  PressAlt(tabs, L'1');
  EXPECT_TRUE(WaitUntil([&] { return PageShown(kOutText) && !PageShown(kInText); }));

  const RECT second = app_.TabRect(tabs, 1);
  // The midpoint of tab 1's rectangle, in the tab control's client coordinates, which is what
  // WM_LBUTTONDOWN expects.
  const LPARAM at = MAKELPARAM((second.left + second.right) / 2, (second.top + second.bottom) / 2);
  PostMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(tabs, WM_LBUTTONUP, 0, at);
  EXPECT_TRUE(WaitUntil([&] { return PageShown(kInText) && !PageShown(kOutText); }));
  // The page reached by the click shows the call exactly as it was read, CRLF included.
  EXPECT_EQ(app_.ControlText(kInText), kCapturedCall);
}

TEST_F(MorwickWindow, EscapeDoesNotCloseIt) {
  ASSERT_NO_FATAL_FAILURE(StartWithCapturedCall());
  // Escape goes to both the tab control and the main window. WaitForExit must then time out and
  // return no exit code.
  PressKey(app_.Control(kSheet), VK_ESCAPE);
  PressKey(app_.Main(), VK_ESCAPE);
  EXPECT_FALSE(app_.WaitForExit(kNoBoxWaitMs).has_value());
  EXPECT_TRUE(IsWindowVisible(app_.Main()));
}

// ------------------------------------------------------ the first repair

struct StartCase {
  // Used as the test-name suffix by the INSTANTIATE_TEST_SUITE_P below.
  const char* name;
  void (*fill)();
  // What the in-page must show once the app has read the clipboard.
  const wchar_t* shownAsRead;
  const wchar_t* shownRepaired;   // null: the engine's business
  const wchar_t* clipboardAfter;  // null: the engine's business
};

class FirstRepair : public MorwickWindow, public testing::WithParamInterface<StartCase> {};

// Each case fills the clipboard before the app starts, so the start repair sees it.
TEST_P(FirstRepair, ShowsBothTextsAndWritesTheResult) {
  const StartCase& c = GetParam();
  c.fill();
  ASSERT_TRUE(app_.Start());
  EXPECT_EQ(WaitForText([this] { return app_.ControlText(kInText); }, c.shownAsRead), c.shownAsRead);
  if (c.clipboardAfter != nullptr) {
    EXPECT_EQ(WaitForClipboard(c.clipboardAfter), c.clipboardAfter);
  }
  if (c.shownRepaired != nullptr) {
    EXPECT_EQ(WaitForText([this] { return app_.ControlText(kOutText); }, c.shownRepaired), c.shownRepaired);
  }
  // Every case, even an empty clipboard, must end without a box captioned kMainCaption.
  EXPECT_TRUE(NoBoxAppears(kMainCaption)) << "a plain repair shows no message";
}

// EmptyClipboard and OnlySpaces both show kEmpty on both pages and leave kEmpty on the clipboard.
// TextEndsAtFirstNul puts 20 units with a NUL inside and expects only the part before the NUL to
// be shown.
INSTANTIATE_TEST_SUITE_P(
    Clipboard, FirstRepair,
    testing::Values(
        StartCase{"CapturedCall", [] { clipboard::SetText(kCapturedCall); }, kCapturedCall, kCapturedResult,
                  kCapturedResult},
        StartCase{"NonAsciiText", [] { clipboard::SetText(kAccentedCall); }, kAccentedCall, kAccentedResult,
                  kAccentedResult},
        StartCase{"LoggedStatement", [] { clipboard::SetText(kLoggedStatement); }, kLoggedStatement, kLoggedResult,
                  kLoggedResult},
        StartCase{"UnpairedSurrogatesUnchanged", [] { clipboard::SetText(kLoneSurrogates); }, kLoneSurrogates,
                  kLoneSurrogates, kLoneSurrogates},
        StartCase{"EmptyClipboard", [] { clipboard::Clear(); }, kEmpty, kEmpty, kEmpty},
        StartCase{"OnlySpaces", [] { clipboard::SetText(L"          "); }, kEmpty, kEmpty, kEmpty},
        StartCase{"TextEndsAtFirstNul", [] { clipboard::SetRawText(std::wstring(L"SELECT 1 FROM t\0tail", 20)); },
                  L"SELECT 1 FROM t", nullptr, nullptr}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// A capture of a megabyte is repaired whole; the pages are handed only its
// beginning, and Reset puts every character back.
TEST_F(MorwickWindow, LargeClipboardIsRepairedWhole) {
  // 4000 uses of @P1, each replaced by a 250-character value, give 4000 × 250 = 1,000,000
  // characters of values alone, which is why the repair must exceed 1,000,000 characters.
  constexpr std::size_t kPlaceholders = 4000;
  const std::wstring value(250, L'9');
  std::wstring statement = L"SELECT a FROM t WHERE a IN (@P1";
  for (std::size_t i = 1; i < kPlaceholders; ++i) statement += L",@P1";
  const std::wstring capture = L"N'" + statement + L")'," + value;
  clipboard::SetText(capture);
  ASSERT_TRUE(app_.Start());

  std::wstring repaired;
  ASSERT_TRUE(WaitUntil([&] {
    repaired = ClipboardText();
    // Waits until the clipboard no longer holds the capture and the out-page has some text,
    // meaning the repair has been written.
    return repaired != capture && !app_.ControlText(kOutText).empty();
  }));
  EXPECT_GT(repaired.size(), 1000000u);
  EXPECT_EQ(repaired.find(L"@P1"), std::wstring::npos);
  std::size_t values = 0;
  // Each search starts past the previous match, so matches never overlap and exactly one is
  // counted per replaced placeholder.
  for (std::size_t at = repaired.find(value); at != std::wstring::npos; at = repaired.find(value, at + value.size())) {
    ++values;
  }
  EXPECT_EQ(values, kPlaceholders);
  const std::wstring shown = app_.ControlText(kInText);
  EXPECT_FALSE(shown.empty());
  // The page gets only a beginning of under 100,000 characters, while the clipboard gets the whole
  // repair.
  EXPECT_LT(shown.size(), 100000u);
  EXPECT_EQ(capture.compare(0, shown.size(), shown), 0) << "the page shows the beginning of the text read";

  Click(app_.Control(kResetButton));
  // Reset must restore all of the megabyte capture, not only the part the page showed.
  EXPECT_TRUE(WaitUntil([&] { return ClipboardText() == capture; })) << "Reset did not put the whole text back";
  EXPECT_TRUE(NoBoxAppears(kMainCaption));
}

// ------------------------------------------- what is not the app's to take

struct NotTextCase {
  const char* name;
  void (*fill)();
  // Checks that the format the case put there is still on the clipboard.
  bool (*stillThere)();
};

class NotText : public MorwickWindow, public testing::WithParamInterface<NotTextCase> {};

// A picture or another program's data is no text: the tabs say so, and
// neither the start repair nor Reset replaces it.
TEST_P(NotText, IsLeftOnTheClipboard) {
  GetParam().fill();
  ASSERT_TRUE(app_.Start());
  // Both pages show kEmpty because there was no text to read.
  EXPECT_EQ(WaitForText([this] { return app_.ControlText(kInText); }, kEmpty), kEmpty);
  EXPECT_EQ(WaitForText([this] { return app_.ControlText(kOutText); }, kEmpty), kEmpty);
  Click(app_.Control(kResetButton));
  EXPECT_TRUE(NoBoxAppears(kMainCaption));
  EXPECT_TRUE(GetParam().stillThere());
  // No text format was added next to the picture or private data.
  EXPECT_EQ(clipboard::Text(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Clipboard, NotText,
                         testing::Values(NotTextCase{"Bitmap", &clipboard::SetBitmap, &clipboard::HoldsBitmap},
                                         NotTextCase{"PrivateFormat", &clipboard::SetPrivateFormat,
                                                     &clipboard::HoldsPrivateFormat}),
                         [](const testing::TestParamInfo<NotTextCase>& info) { return std::string(info.param.name); });

// Another program holds the clipboard open through the start repair: the
// app reads nothing, writes nothing, and the text is still there after.
TEST_F(MorwickWindow, ClipboardHeldAtStartIsLeftAlone) {
  clipboard::SetText(kCapturedCall);
  {
    // The holder keeps the clipboard open for the whole start, so the app can neither read nor
    // write it.
    clipboard::Holder holder;
    ASSERT_TRUE(holder.Holding());
    ASSERT_TRUE(app_.Start());
    EXPECT_EQ(WaitForText([this] { return app_.ControlText(kOutText); }, kEmpty), kEmpty);
    EXPECT_EQ(app_.ControlText(kInText), kEmpty);
  }
  // Checked after the holder is gone: nothing the app did while it was held may surface later as a
  // box or a write.
  EXPECT_TRUE(NoBoxAppears(kMainCaption));
  EXPECT_EQ(ClipboardText(), kCapturedCall);
  // The app read nothing at start, so Reset writes nothing and leaves the call in place.
  Click(app_.Control(kResetButton));
  EXPECT_TRUE(NoBoxAppears(kMainCaption));
  EXPECT_EQ(ClipboardText(), kCapturedCall);
}

// A write that cannot happen is told; the tab shows what Reset meant to put
// back, and the clipboard keeps the repair.
TEST_F(MorwickWindow, FailedWriteIsTold) {
  ASSERT_NO_FATAL_FAILURE(StartWithCapturedCall());
  HWND box = nullptr;
  {
    clipboard::Holder holder;
    ASSERT_TRUE(holder.Holding());
    Click(app_.Control(kResetButton));
    // The box is awaited while the holder still exists, so the write is certain to have failed.
    box = ExpectBox(kMainCaption, kWriteFailed);
  }
  ASSERT_NE(box, nullptr);
  // The out-page already shows what Reset meant to put back, even though the write failed.
  EXPECT_EQ(app_.ControlText(kOutText), kCapturedCall);
  Click(GetDlgItem(box, IDOK));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
  // The clipboard still holds the start repair, not the call Reset tried to restore.
  EXPECT_EQ(ClipboardText(), kCapturedResult);
  EXPECT_TRUE(app_.Running());
}

// ------------------------------------------------------------- messages

struct MessageCase {
  const char* name;
  std::wstring clipboard;
  const wchar_t* message;
  std::wstring clipboardAfter;
  const wchar_t* shownOnBothPages;  // null: not looked at
};

// Each case starts the app on text that makes the start repair open a box before it goes on.
class FirstRepairMessage : public MorwickWindow, public testing::WithParamInterface<MessageCase> {};

TEST_P(FirstRepairMessage, TellsTheUserAndCarriesOn) {
  const MessageCase& c = GetParam();
  clipboard::SetText(c.clipboard);
  ASSERT_TRUE(app_.Start());
  const HWND box = ExpectBox(kMainCaption, c.message);
  ASSERT_NE(box, nullptr);
  Click(GetDlgItem(box, IDOK));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
  // Awaited after OK, because the box may stand between the repair and its write.
  EXPECT_EQ(WaitForClipboard(c.clipboardAfter), c.clipboardAfter);
  if (c.shownOnBothPages != nullptr) {
    // The clipboard may have held the text all along; the page shows when done.
    const std::wstring shown = c.shownOnBothPages;
    EXPECT_EQ(WaitForText([this] { return app_.ControlText(kOutText); }, shown), shown);
    EXPECT_EQ(app_.ControlText(kInText), c.shownOnBothPages);
  }
  EXPECT_TRUE(app_.Running());
}

// ShortText leaves "select" as it was and shows it on both pages. LogHidingItsValues writes the
// statement with @p0 unfilled.
INSTANTIATE_TEST_SUITE_P(
    Clipboard, FirstRepairMessage,
    testing::Values(MessageCase{"ShortText", L"select", kNothingToFix, L"select", L"select"},
                    MessageCase{"LogHidingItsValues", kHiddenValuesLog, kValuesHidden, kHiddenValuesResult, nullptr},
                    // Unpaired surrogates survive the trip through the app unit for unit.
                    MessageCase{"UnpairedSurrogates", std::wstring(L"a\xDC00\xD800"), kNothingToFix,
                                std::wstring(L"a\xDC00\xD800"), nullptr}),
    [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

// --------------------------------------------------------------- buttons

TEST_F(MorwickWindow, FixRepairsTheNewTextAndResetPutsItBack) {
  ASSERT_NO_FATAL_FAILURE(StartWithCapturedCall());
  // New text copied after the start repair; Fix must read this text, not the one read at start.
  clipboard::SetText(kAccentedCall);

  Click(app_.Control(kFixButton));
  EXPECT_EQ(WaitForClipboard(kAccentedResult), kAccentedResult) << "lone LFs, no CR added";
  EXPECT_EQ(app_.ControlText(kOutText), kAccentedResult);
  EXPECT_EQ(app_.ControlText(kInText), kAccentedCall);

  // Reset restores the text Fix read, the accented call, rather than the call read at start.
  Click(app_.Control(kResetButton));
  EXPECT_EQ(WaitForClipboard(kAccentedCall), kAccentedCall);
  EXPECT_EQ(WaitForText([this] { return app_.ControlText(kOutText); }, kAccentedCall), kAccentedCall);
  EXPECT_EQ(app_.ControlText(kInText), kAccentedCall);
}

TEST_F(MorwickWindow, MnemonicsPressTheButtons) {
  ASSERT_NO_FATAL_FAILURE(StartWithCapturedCall());
  clipboard::SetText(kAccentedCall);

  // Alt+f and Alt+r reach the &Fix and &Reset buttons even though they are posted to the tab
  // control.
  PressAlt(app_.Control(kSheet), L'f');
  EXPECT_EQ(WaitForClipboard(kAccentedResult), kAccentedResult);

  PressAlt(app_.Control(kSheet), L'r');
  EXPECT_EQ(WaitForClipboard(kAccentedCall), kAccentedCall);
}

// ------------------------------------------------------------- stopping

TEST_F(MorwickWindow, StopAnsweredIgnoreGoesOnWithTheRepair) {
  clipboard::SetText(kMissingValueCall);
  ASSERT_TRUE(app_.Start());
  // The missing @P3 value opens the Stop box during the start repair.
  const HWND stop = app_.WaitForOwned(L"Stop");
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(WindowText(GetDlgItem(stop, IDC_STOPTEXT)), kMissingValueStop);
  EXPECT_EQ(WindowText(GetDlgItem(stop, IDABORT)), L"Abort");
  EXPECT_EQ(WindowText(GetDlgItem(stop, IDIGNORE)), L"Ignore");
  // Abort is both the default button and the focused one, which is why Enter aborts in the next
  // test.
  EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(stop, IDABORT), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_TRUE(HasFocus(GetDlgItem(stop, IDABORT)));

  Click(GetDlgItem(stop, IDIGNORE));
  // After Ignore the repair goes on and is written with @P3 left in place.
  EXPECT_EQ(WaitForClipboard(kMissingValueResult), kMissingValueResult);
  EXPECT_TRUE(app_.Running());
}

TEST_F(MorwickWindow, StopAnsweredAbortEndsAtOnceAndLeavesTheClipboard) {
  clipboard::SetText(kMissingValueCall);
  ASSERT_TRUE(app_.Start());
  const HWND stop = app_.WaitForOwned(L"Stop");
  ASSERT_NE(stop, nullptr);

  // Enter answers with the default button.
  ASSERT_TRUE(HasFocus(GetDlgItem(stop, IDABORT)));
  // Enter is sent to whatever control holds the focus, which HasFocus has just confirmed to be
  // Abort.
  PressKey(app_.Focus(), VK_RETURN);
  const auto code = app_.WaitForExit();
  ASSERT_TRUE(code.has_value()) << "still running after Abort";
  // Abort ends the program with a nonzero code, before the repair is written.
  EXPECT_NE(*code, 0u);
  EXPECT_EQ(ClipboardText(), kMissingValueCall);
}

// --------------------------------------------------------------- leaving

struct LeaveCase {
  const char* name;
  void (*leave)(const AppProcess& app);
};

// Each case ends the program a different way and must give exit code 0 with the clipboard
// unchanged.
class Leaving : public MorwickWindow, public testing::WithParamInterface<LeaveCase> {};

TEST_P(Leaving, EndsTheProgramAndKeepsTheClipboard) {
  ASSERT_NO_FATAL_FAILURE(StartWithCapturedCall());
  GetParam().leave(app_);
  const auto code = app_.WaitForExit();
  ASSERT_TRUE(code.has_value()) << "still running";
  EXPECT_EQ(*code, 0u);
  // Leaving does not undo the start repair.
  EXPECT_EQ(ClipboardText(), kCapturedResult);
}

INSTANTIATE_TEST_SUITE_P(
    Window, Leaving,
    testing::Values(LeaveCase{"ExitButton", [](const AppProcess& app) { Click(app.Control(kExitButton)); }},
                    LeaveCase{"ExitMnemonic", [](const AppProcess& app) { PressAlt(app.Control(kSheet), L'x'); }},
                    LeaveCase{"SystemMenuClose",
                              [](const AppProcess& app) { PostMessageW(app.Main(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
                    LeaveCase{"AltF4",
                              [](const AppProcess& app) {
                                // WM_SYSKEYDOWN with bit 29 set means Alt is held, which
                                // DefWindowProc turns into SC_CLOSE for F4.
                                PostMessageW(app.Main(), WM_SYSKEYDOWN, VK_F4, LPARAM{1} | (LPARAM{1} << 29));
                              }}),
    [](const testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

// -------------------------------------------------- coming back to it

// One run through the prompt's life; it needs two waits of just over five
// seconds, so the answers share one program run.
TEST_F(MorwickWindow, AsksOnReturnAfterFiveSecondsAndFollowsTheAnswer) {
  ASSERT_NO_FATAL_FAILURE(StartWithCapturedCall());
  OtherProgram other;

  // The first return only takes the time.
  ASSERT_TRUE(other.SwitchTo(app_.Main()));
  // This return comes within five seconds of the start repair, so nothing is asked.
  EXPECT_TRUE(NoBoxAppears(kPromptCaption));

  // The predicate is never true, so this simply waits the full kPromptSpacingMs.
  WaitUntil([] { return false; }, kPromptSpacingMs);
  // New text is copied before the switch back, so the return has something new to ask about.
  clipboard::SetText(kAccentedCall);
  ASSERT_TRUE(other.SwitchTo(app_.Main()));
  HWND prompt = ExpectBox(kPromptCaption, kPrompt);
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(WindowText(GetDlgItem(prompt, IDYES)), L"&Yes");
  EXPECT_EQ(WindowText(GetDlgItem(prompt, IDNO)), L"&No");
  EXPECT_EQ(WindowText(GetDlgItem(prompt, IDCANCEL)), L"Cancel");
  // Yes has the focus, so Enter means Yes.
  EXPECT_TRUE(HasFocus(GetDlgItem(prompt, IDYES)));

  // No: nothing happens, and closing our own prompt is no return.
  Click(GetDlgItem(prompt, IDNO));
  // Closing the prompt activates the window again, but this must not count as a new return.
  EXPECT_TRUE(NoBoxAppears(kPromptCaption));
  EXPECT_EQ(ClipboardText(), kAccentedCall);

  // No kept the old time, so the next return asks again; Enter is Yes.
  ASSERT_TRUE(other.SwitchTo(app_.Main()));
  prompt = ExpectBox(kPromptCaption, kPrompt);
  ASSERT_NE(prompt, nullptr);
  ASSERT_TRUE(HasFocus(GetDlgItem(prompt, IDYES)));
  PressKey(app_.Focus(), VK_RETURN);
  // Yes repairs the new text and writes it.
  EXPECT_EQ(WaitForClipboard(kAccentedResult), kAccentedResult);
  EXPECT_EQ(app_.ControlText(kOutText), kAccentedResult);

  // Yes took a new time: a return within five seconds asks nothing.
  ASSERT_TRUE(other.SwitchTo(app_.Main()));
  EXPECT_TRUE(NoBoxAppears(kPromptCaption));

  // Five seconds on, the clipboard still holds what the window wrote:
  // nothing new, nothing asked.
  WaitUntil([] { return false; }, kPromptSpacingMs);
  ASSERT_TRUE(other.SwitchTo(app_.Main()));
  // The clipboard holds only what the window wrote itself, so even after five seconds nothing is
  // asked.
  EXPECT_TRUE(NoBoxAppears(kPromptCaption));

  // Something else copied: asked again. Escape is Cancel, which ends the
  // program without touching the clipboard.
  clipboard::SetText(kAccentedCall);
  ASSERT_TRUE(other.SwitchTo(app_.Main()));
  prompt = ExpectBox(kPromptCaption, kPrompt);
  ASSERT_NE(prompt, nullptr);
  ASSERT_TRUE(HasFocus(GetDlgItem(prompt, IDYES)));
  // Escape answers Cancel, which must end the program with code 0 and leave the copied call
  // untouched.
  PressKey(app_.Focus(), VK_ESCAPE);
  const auto code = app_.WaitForExit();
  ASSERT_TRUE(code.has_value()) << "Cancel did not end the program";
  EXPECT_EQ(*code, 0u);
  EXPECT_EQ(ClipboardText(), kAccentedCall);
}

}  // namespace
}  // namespace morwick::uitest

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // What GoogleTest leaves is ours: --app=PATH names the program under test.
  for (int i = 1; i < argc; ++i) {
    // InitGoogleTest has already removed its own flags from argv. rfind with position 0 is a
    // starts-with test, and the +6 skips the "--app=" prefix.
    const std::string_view arg = argv[i];
    if (arg.rfind("--app=", 0) == 0) morwick::uitest::SetAppPath(argv[i] + 6);
  }
  return RUN_ALL_TESTS();
}
