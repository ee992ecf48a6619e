// morwick.exe at the DPI the desktop runs at. scripts/wine-tests.sh sets
// Wine's (96, or 144 with --dpi 144) and names it in MORWICK_EXPECT_DPI; on
// a desktop without that variable the tests take whatever DPI it has.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "resource.h"
#include "ui_driver.h"

namespace morwick::uitest {
namespace {

constexpr wchar_t kCapturedCall[] =
    L"exec sp_executesql N'SELECT a FROM t WHERE id = @P1',N'@P1 int',5";

UINT DesktopDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return static_cast<UINT>(dpi);
}

UINT ExpectedDpi() {
  const char* value = std::getenv("MORWICK_EXPECT_DPI");
  return value == nullptr ? 0 : static_cast<UINT>(std::atoi(value));
}

struct Placement {
  const char* what;
  int field;  // 0: the window's client area
  int x, y, width, height;  // dialog units
};

constexpr Placement kPlacements[] = {
    {"client area", 0, 0, 0, 423, 282},
    {"?SHEET1", 1, 7, 3, 411, 257},
    {"?CLIPOUTTEXT", 3, 9, 24, 405, 235},
    {"?BUTTONGET", 8, 9, 265, 81, 14},
    {"?BUTTONRESET", 10, 171, 265, 81, 14},
    {"?CANCELBUTTON", 11, 375, 265, 43, 14},
};

// The base units come from a font drawn at the DPI, whose metrics round to
// whole pixels: a size at 144 DPI is 1.5 times its size at 96 only to within
// that rounding, a few percent. A window the system stretches as a bitmap,
// or one laid out for 96 DPI, misses by a third.
constexpr double kScaleTolerance = 0.05;

// Where the run at 96 DPI leaves the sizes it measured, for a run at another
// DPI to compare with. Wine has one DPI for all its programs, so the two
// cannot be measured side by side.
const char* ReferenceFile() { return std::getenv("MORWICK_DPI_REFERENCE"); }

struct Measured {
  int left, top, width, height;  // pixels, relative to the client area
};

// The window's client area and its controls, in the order of kPlacements.
std::vector<Measured> MeasureWindow(const AppProcess& app) {
  std::vector<Measured> sizes;
  for (const Placement& p : kPlacements) {
    RECT at{};
    if (p.field == 0) {
      GetClientRect(app.Main(), &at);
    } else {
      at = ClientRectIn(app.Main(), app.Control(p.field));
    }
    sizes.push_back({at.left, at.top, at.right - at.left, at.bottom - at.top});
  }
  return sizes;
}

class HighDpiWindow : public testing::Test {
 protected:
  void SetUp() override {
    clipboard::SetText(kCapturedCall);
    ASSERT_TRUE(app_.Start()) << "morwick.exe did not open its window";
    for (const Placement& p : kPlacements) {
      if (p.field != 0) {
        ASSERT_NE(app_.Control(p.field), nullptr) << p.what;
      }
    }
    measured_ = MeasureWindow(app_);
  }
  void TearDown() override { app_.Kill(); }

  AppProcess app_;
  std::vector<Measured> measured_;
};

TEST(HighDpi, DesktopRunsAtTheDpiAskedFor) {
  if (ExpectedDpi() == 0) GTEST_SKIP() << "MORWICK_EXPECT_DPI is not set";
  EXPECT_EQ(DesktopDpi(), ExpectedDpi()) << "the desktop's DPI was not set before the test";
}

// Laid out in the window's font at the desktop's DPI, the window and every
// control keep the sizes and places of the window definition.
TEST_F(HighDpiWindow, KeepsItsDialogUnits) {
  const DialogUnits units;
  for (std::size_t i = 0; i < std::size(kPlacements); ++i) {
    const Placement& p = kPlacements[i];
    const Measured& m = measured_[i];
    SCOPED_TRACE(p.what);
    EXPECT_NEAR(units.X(m.left), p.x, 1);
    EXPECT_NEAR(units.Y(m.top), p.y, 1);
    EXPECT_NEAR(units.X(m.width), p.width, 1);
    EXPECT_NEAR(units.Y(m.height), p.height, 1);
  }
}

// What the system reads from the program's manifest as it starts it: without
// per-monitor awareness Windows draws the window at 96 DPI and stretches the
// bitmap, blurred. Wine never stretches, so a window there cannot show it.
TEST(HighDpi, ProgramDeclaresPerMonitorAwareness) {
  const std::wstring path = AppPath();
  ACTCTXW request{};
  request.cbSize = sizeof(request);
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = path.c_str();
  request.lpResourceName = MAKEINTRESOURCEW(1);
  const HANDLE context = CreateActCtxW(&request);
  ASSERT_NE(context, INVALID_HANDLE_VALUE) << "the manifest does not load";
  struct Setting {
    const wchar_t* schema;
    const wchar_t* name;
    const wchar_t* value;
  };
  const Setting settings[] = {
      {L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness", L"PerMonitorV2"},
      // What Windows before 10 (1607) reads instead: the system's DPI.
      {L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware", L"true"},
  };
  for (const Setting& setting : settings) {
    wchar_t value[64] = {};
    SIZE_T length = 0;
    EXPECT_TRUE(QueryActCtxSettingsW(0, context, setting.schema, setting.name, value, std::size(value), &length))
        << "no " << testing::PrintToString(std::wstring(setting.name));
    EXPECT_STREQ(value, setting.value);
  }
  ReleaseActCtx(context);
}

// At 96 DPI records what it measured; at any other DPI each size must be
// DPI / 96 times the one recorded.
TEST_F(HighDpiWindow, ScalesWithTheDpi) {
  const char* file = ReferenceFile();
  if (file == nullptr) GTEST_SKIP() << "MORWICK_DPI_REFERENCE is not set";
  const UINT dpi = DesktopDpi();
  if (dpi == 96) {
    std::FILE* out = std::fopen(file, "w");
    ASSERT_NE(out, nullptr) << "cannot write " << file;
    for (const Measured& m : measured_) std::fprintf(out, "%d %d\n", m.width, m.height);
    std::fclose(out);
    return;
  }
  std::FILE* in = std::fopen(file, "r");
  ASSERT_NE(in, nullptr) << file << " is missing: run the tests at 96 DPI first";
  const double scale = dpi / 96.0;
  for (std::size_t i = 0; i < std::size(kPlacements); ++i) {
    SCOPED_TRACE(kPlacements[i].what);
    int widthAt96 = 0;
    int heightAt96 = 0;
    ASSERT_EQ(std::fscanf(in, "%d %d", &widthAt96, &heightAt96), 2) << file << " is short";
    const Measured& m = measured_[i];
    EXPECT_NEAR(static_cast<double>(m.width) / widthAt96, scale, scale * kScaleTolerance)
        << m.width << " pixels wide at " << dpi << " DPI, " << widthAt96 << " at 96";
    EXPECT_NEAR(static_cast<double>(m.height) / heightAt96, scale, scale * kScaleTolerance)
        << m.height << " pixels high at " << dpi << " DPI, " << heightAt96 << " at 96";
  }
  std::fclose(in);
}

// The image Windows picks from an icon resource for `size` pixels must be
// drawn at that size: one scaled from another size is blurred.
TEST(HighDpi, IconsCarryTheSizesThatScalingAsksFor) {
  const HMODULE program =
      LoadLibraryExW(AppPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(program, nullptr);
  struct IconSizes {
    int icon;
    std::vector<int> sizes;  // 100 to 300 percent of its size at 96 DPI
  };
  const IconSizes cases[] = {
      {IDI_APP, {16, 20, 24, 32, 40, 48, 64, 256}},
      {IDI_PASTE, {16, 20, 24, 32, 40, 48}},
      {IDI_CUT, {16, 20, 24, 32, 40, 48}},
      {IDI_CLOSE, {16, 20, 24, 32, 40, 48}},
  };
  for (const IconSizes& c : cases) {
    const HRSRC group = FindResourceW(program, MAKEINTRESOURCEW(c.icon), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
    ASSERT_NE(group, nullptr) << "icon " << c.icon;
    auto* directory = static_cast<BYTE*>(LockResource(LoadResource(program, group)));
    for (const int size : c.sizes) {
      SCOPED_TRACE(testing::Message() << "icon " << c.icon << " at " << size << " px");
      const int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
      ASSERT_NE(id, 0);
      const HRSRC image = FindResourceW(program, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3) /* RT_ICON */);
      ASSERT_NE(image, nullptr);
      const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(program, image)));
      const DWORD length = SizeofResource(program, image);
      // A PNG image keeps its size in the IHDR chunk, a DIB in its header.
      int width = 0;
      if (length > 24 && std::memcmp(bytes, "\x89PNG", 4) == 0) {
        width = (bytes[16] << 24) | (bytes[17] << 16) | (bytes[18] << 8) | bytes[19];
      } else if (length >= sizeof(BITMAPINFOHEADER)) {
        width = reinterpret_cast<const BITMAPINFOHEADER*>(bytes)->biWidth;
      }
      EXPECT_EQ(width, size);
      // And the system can draw it.
      const HANDLE icon = LoadImageW(program, MAKEINTRESOURCEW(c.icon), IMAGE_ICON, size, size, 0);
      EXPECT_NE(icon, nullptr);
      if (icon != nullptr) DestroyIcon(static_cast<HICON>(icon));
    }
  }
  FreeLibrary(program);
}

}  // namespace
}  // namespace morwick::uitest

int main(int argc, char** argv) {
  // Measured in real pixels, as the app, which is per-monitor aware, is.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  testing::InitGoogleTest(&argc, argv);
  // What GoogleTest leaves is ours: --app=PATH names the program under test.
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--app=", 6) == 0) morwick::uitest::SetAppPath(argv[i] + 6);
  }
  return RUN_ALL_TESTS();
}
