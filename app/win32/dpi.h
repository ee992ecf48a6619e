// Pixel sizes that follow the DPI of the monitor a window is on. The calls
// that tell a window's own DPI exist from Windows 10 (1607) on; before that
// every window has the system's DPI.
#pragma once

#include <windows.h>

namespace morwick::win32 {

inline constexpr UINT kBaseDpi = USER_DEFAULT_SCREEN_DPI;  // 96: 100 percent

// The DPI the window is drawn at: its monitor's for a per-monitor aware
// program, else the system's.
UINT DpiOfWindow(HWND window);

// A size given for 96 DPI, at `dpi`.
int ScaleToDpi(int pixelsAt96, UINT dpi);

// GetSystemMetrics(index) as it reads on a monitor of `dpi`.
int SystemMetricAtDpi(int index, UINT dpi);

}  // namespace morwick::win32
