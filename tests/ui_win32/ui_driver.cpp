/*
 * Drives the app from outside its process, as a user would: it starts and finds the app's dialogs
 * by process, owner, class and caption; reads and writes the clipboard; moves activation away from
 * the app and back; and reads tab controls through memory allocated inside the app. Most waits go
 * through WaitUntil, which polls every kPollMs and pumps this thread's messages, so the clipboard
 * owner window and OtherProgram's window keep answering meanwhile. Clipboard access always opens
 * through OpenClipboardRetrying and closes before returning, because another program or a Holder
 * may hold the clipboard for a while.
 */
#include "ui_driver.h"

#include <commctrl.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "resource.h"

namespace morwick::uitest {

namespace {

constexpr DWORD kPollMs = 20;

// A function-local static holds the SetAppPath override; empty means no override, and AppPath then
// uses the build's path.
std::wstring& AppPathSetting() {
  static std::wstring path;
  return path;
}

// CMake hands us the build's own path; under Wine a Unix path is reached
// through drive Z:.
std::wstring NativePath(std::wstring path) {
  // Only a path starting with '/' is treated as Unix: "/home/x/morwick.exe" becomes
  // "Z:\home\x\morwick.exe"; any other path is returned unchanged.
  if (!path.empty() && path.front() == L'/') {
    for (wchar_t& c : path) {
      if (c == L'/') c = L'\\';
    }
    path.insert(0, L"Z:");
  }
  return path;
}

std::wstring Widen(const char* text, UINT codePage) {
  std::wstring wide;
  // With length -1 the count includes the terminating NUL, so an empty input gives 1 and failure
  // gives 0; both leave the result empty. Otherwise the NUL that was written is popped off.
  const int need = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (need > 1) {
    wide.resize(static_cast<std::size_t>(need));
    MultiByteToWideChar(codePage, 0, text, -1, wide.data(), need);
    wide.pop_back();
  }
  return wide;
}

HWND ClipboardOwner() {
  // Created once, as a message-only window, so that every clipboard write from this thread has the
  // same owner.
  static const HWND owner =
      CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  return owner;
}

bool OpenClipboardRetrying() {
  return WaitUntil([] { return OpenClipboard(ClipboardOwner()) != FALSE; }, 2000);
}

void Place(UINT format, const void* bytes, std::size_t size) {
  if (!OpenClipboardRetrying()) return;
  EmptyClipboard();
  // Format 0 only empties the clipboard, which is how Clear works. If SetClipboardData fails, the
  // block is still ours to free; on success the system owns it.
  if (format != 0) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    if (SetClipboardData(format, block) == nullptr) GlobalFree(block);
  }
  CloseClipboard();
}

struct FindRequest {
  DWORD processId;
  HWND owner;
  std::wstring_view caption;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  auto* request = reinterpret_cast<FindRequest*>(param);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  // Returning TRUE keeps enumerating. A match needs the same process, visibility, exactly this
  // owner (nullptr for an unowned window), the system dialog class #32770 and an exact caption.
  // FALSE stops at the first match.
  if (processId != request->processId || !IsWindowVisible(window)) return TRUE;
  if (GetWindow(window, GW_OWNER) != request->owner) return TRUE;
  if (ClassName(window) != L"#32770" || WindowText(window) != request->caption) return TRUE;
  request->found = window;
  return FALSE;
}

// Returns nullptr when no window matches.
HWND FindTopLevel(DWORD processId, HWND owner, std::wstring_view caption) {
  FindRequest request{processId, owner, caption, nullptr};
  EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&request));
  return request.found;
}

// A block of memory inside the app, for control messages that take
// pointers: those are not carried across processes.
class RemoteBlock {
 public:
  // address_ is nullptr if the allocation fails. The process handle must allow memory operations,
  // as the one from CreateProcessW does.
  RemoteBlock(HANDLE process, std::size_t size)
      : process_(process), address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {}
  ~RemoteBlock() {
    // MEM_RELEASE requires size 0 and frees the whole allocation.
    if (address_ != nullptr) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
  }
  RemoteBlock(const RemoteBlock&) = delete;
  RemoteBlock& operator=(const RemoteBlock&) = delete;

  char* Address() const { return static_cast<char*>(address_); }
  bool Write(std::size_t offset, const void* data, std::size_t size) const {
    return WriteProcessMemory(process_, Address() + offset, data, size, nullptr) != FALSE;
  }
  bool Read(std::size_t offset, void* data, std::size_t size) const {
    return ReadProcessMemory(process_, Address() + offset, data, size, nullptr) != FALSE;
  }

 private:
  HANDLE process_;
  void* address_;
};

LRESULT CALLBACK OtherProgramProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// The override is stored as given; the Z: mapping is applied each time AppPath reads it.
void SetAppPath(const char* path) { AppPathSetting() = Widen(path, CP_ACP); }

std::wstring AppPath() {
  if (!AppPathSetting().empty()) return NativePath(AppPathSetting());
  return NativePath(Widen(MORWICK_APP_PATH, CP_UTF8));
}

bool RunningOnWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // Only Wine's ntdll exports wine_get_version, so its presence identifies Wine.
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const ULONGLONG until = GetTickCount64() + timeoutMs;
  for (;;) {
    // done is tested before the deadline, so a condition that already holds succeeds even with a
    // zero timeout.
    if (done()) return true;
    if (GetTickCount64() >= until) return false;
    // Keep our own windows answering while we wait.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(kPollMs);
  }
}

std::wstring WindowText(HWND window) {
  if (window == nullptr) return {};
  // WM_GETTEXT, not GetWindowText: the latter does not ask other processes'
  // controls for their text.
  const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  // One extra character leaves room for the NUL. WM_GETTEXT returns the count copied without it,
  // and the resize trims to that count.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const auto got = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(got));
  return text;
}

std::wstring ClassName(HWND window) {
  // Zero-initialised, so a failed call yields an empty name; longer names are cut to 63
  // characters.
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

namespace clipboard {

void SetText(std::wstring_view text) {
  // A string_view need not end in NUL, so the copy supplies one, and the size counts it.
  std::wstring copy(text);
  Place(CF_UNICODETEXT, copy.c_str(), (copy.size() + 1) * sizeof(wchar_t));
}

void SetRawText(std::wstring_view chars) { Place(CF_UNICODETEXT, chars.data(), chars.size() * sizeof(wchar_t)); }

constexpr wchar_t kPrivateFormat[] = L"Morwick UI test private data";

void SetPrivateFormat() {
  // Registering the same name again returns the same id, which is how HoldsPrivateFormat finds the
  // format.
  static const UINT format = RegisterClipboardFormatW(kPrivateFormat);
  const char bytes[] = "not text";
  Place(format, bytes, sizeof(bytes));
}

void SetBitmap() {
  if (!OpenClipboardRetrying()) return;
  EmptyClipboard();
  const DWORD pixels[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
  HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, pixels);
  // On success the system owns the bitmap; otherwise it is deleted here.
  if (SetClipboardData(CF_BITMAP, bitmap) == nullptr) DeleteObject(bitmap);
  CloseClipboard();
}

void Clear() { Place(0, nullptr, 0); }

namespace {

bool Holds(UINT format) {
  if (!OpenClipboardRetrying()) return false;
  // Both checks are required: a listed format counts only if its data can actually be retrieved.
  const bool holds = IsClipboardFormatAvailable(format) != FALSE && GetClipboardData(format) != nullptr;
  CloseClipboard();
  return holds;
}

// Heap-allocated and owned by HoldOpen's thread, which deletes it. The constructor may read
// holding only after opened is signalled and before release is set.
struct HolderState {
  HANDLE opened;
  HANDLE release;
  bool holding;
};

DWORD WINAPI HoldOpen(void* param) {
  auto* state = static_cast<HolderState*>(param);
  // The holder thread has its own window, because the clipboard is opened by, and must be closed
  // from, the thread that opened it.
  const HWND window =
      CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  state->holding = WaitUntil([&] { return OpenClipboard(window) != FALSE; }, 2000);
  SetEvent(state->opened);
  // holding is written before opened is signalled, so the constructor reads a settled value; the
  // clipboard then stays open until the destructor sets release.
  WaitForSingleObject(state->release, INFINITE);
  if (state->holding) CloseClipboard();
  DestroyWindow(window);
  delete state;
  return 0;
}

}  // namespace

bool HoldsPrivateFormat() { return Holds(RegisterClipboardFormatW(kPrivateFormat)); }
bool HoldsBitmap() { return Holds(CF_BITMAP); }

Holder::Holder() {
  // Both events are manual-reset, so a signal stays set even if the other side waits on it later.
  opened_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  auto* state = new HolderState{opened_, release_, false};
  thread_ = CreateThread(nullptr, 0, &HoldOpen, state, 0, nullptr);
  // If no thread starts, holding_ stays false and the destructor does not wait on any thread.
  if (thread_ == nullptr) {
    delete state;
    return;
  }
  WaitForSingleObject(opened_, INFINITE);
  holding_ = state->holding;
}

Holder::~Holder() {
  // release must be set before joining, or the thread would wait on it forever.
  SetEvent(release_);
  if (thread_ != nullptr) {
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  CloseHandle(opened_);
  CloseHandle(release_);
}

std::optional<std::wstring> Text() {
  if (!OpenClipboardRetrying()) return std::nullopt;
  std::optional<std::wstring> text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT); data != nullptr) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data)); chars != nullptr) {
      // Copies up to the first NUL, so text placed by SetRawText with embedded NULs reads back cut
      // at the first one.
      text = std::wstring(chars);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

}  // namespace clipboard

OtherProgram::OtherProgram() {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = &OtherProgramProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"MorwickUiOtherProgram";
  // A second registration of the same class fails, but the class from the first one stays usable
  // for CreateWindowExW.
  RegisterClassW(&windowClass);
  window_ = CreateWindowExW(WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"Other program", WS_POPUP | WS_VISIBLE,
                            900, 700, 60, 40, nullptr, nullptr, windowClass.hInstance, nullptr);
}

OtherProgram::~OtherProgram() {
  if (window_ != nullptr) DestroyWindow(window_);
}

bool OtherProgram::SwitchTo(HWND target) {
  DWORD targetProcess = 0;
  const DWORD targetThread = GetWindowThreadProcessId(target, &targetProcess);
  SetForegroundWindow(window_);
  // The target must have let go before it is activated again: a program that
  // is handed the activation back before it noticed losing it sees no change.
  const bool away = WaitUntil(
      [this, targetThread] {
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        // Waits until our window is foreground and the target's GUI thread reports no active
        // window, meaning it has noticed the loss.
        return GetForegroundWindow() == window_ && GetGUIThreadInfo(targetThread, &info) && info.hwndActive == nullptr;
      },
      5000);
  if (!away) return false;
  SetForegroundWindow(target);
  // The target may at once hand the activation on to a box of its own.
  return WaitUntil(
      [targetProcess] {
        DWORD process = 0;
        GetWindowThreadProcessId(GetForegroundWindow(), &process);
        // Any window of the target process counts, since the activation may pass to one of its
        // boxes.
        return process == targetProcess;
      },
      5000);
}

// A detached object has no handle, so Kill does nothing here.
AppProcess::~AppProcess() { Kill(); }

bool AppProcess::Start() {
  const std::wstring path = AppPath();
  // The path is quoted in case it contains spaces; CreateProcessW may modify the command line,
  // hence the mutable buffer.
  std::wstring commandLine = L"\"" + path + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info)) {
    return false;
  }
  process_ = info.hProcess;
  processId_ = info.dwProcessId;
  threadId_ = info.dwThreadId;
  // Only the thread id is kept, for Focus; the thread handle is not needed.
  CloseHandle(info.hThread);
  // If the window never appears, Start returns false but the process keeps running until Kill or
  // the destructor.
  return WaitUntil([this] {
    main_ = FindTopLevel(processId_, nullptr, kMainCaption);
    return main_ != nullptr;
  });
}

bool AppProcess::Running() const {
  // A zero-timeout wait only probes the state: WAIT_TIMEOUT means the process is still running.
  return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> AppProcess::WaitForExit(DWORD timeoutMs) {
  if (process_ == nullptr || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

void AppProcess::Kill() {
  // After Kill or Detach, process_ is nullptr, so repeated calls do nothing.
  if (process_ == nullptr) return;
  if (Running()) {
    TerminateProcess(process_, 99);
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
  process_ = nullptr;
  main_ = nullptr;
}

void AppProcess::Detach() {
  // main_ is left as it was, so Main and Control still refer to the app's window.
  if (process_ != nullptr) CloseHandle(process_);
  process_ = nullptr;
}

HWND AppProcess::Control(int field) const { return GetDlgItem(main_, MORWICK_CONTROL_ID_BASE + field); }

HWND AppProcess::FindOwned(std::wstring_view caption) const { return FindTopLevel(processId_, main_, caption); }

HWND AppProcess::WaitForOwned(std::wstring_view caption, DWORD timeoutMs) const {
  HWND found = nullptr;
  // The assignment inside the condition keeps the last lookup; it is nullptr on timeout.
  WaitUntil([&] { return (found = FindOwned(caption)) != nullptr; }, timeoutMs);
  return found;
}

HWND AppProcess::Focus() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  return GetGUIThreadInfo(threadId_, &info) ? info.hwndFocus : nullptr;
}

std::wstring AppProcess::TabText(HWND tabs, int index) const {
  constexpr std::size_t kChars = 128;
  // One block in the app's memory holds the TCITEMW at offset 0 and its text buffer right after
  // it, so pszText is an address the control can write to.
  RemoteBlock block(process_, sizeof(TCITEMW) + kChars * sizeof(wchar_t));
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = reinterpret_cast<wchar_t*>(block.Address() + sizeof(TCITEMW));
  item.cchTextMax = kChars;
  if (!block.Write(0, &item, sizeof(item))) return {};
  if (!SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(block.Address()))) {
    return {};
  }
  wchar_t text[kChars] = {};
  block.Read(sizeof(TCITEMW), text, sizeof(text));
  // Forces a terminator in case the read failed partway or the text filled the buffer.
  text[kChars - 1] = L'\0';
  return text;
}

RECT AppProcess::TabRect(HWND tabs, int index) const {
  RemoteBlock block(process_, sizeof(RECT));
  RECT rect{};
  // Committed memory starts zeroed, so a failed message leaves a zero rectangle.
  SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(block.Address()));
  block.Read(0, &rect, sizeof(rect));
  return rect;
}

DialogUnits::DialogUnits() {
  // An empty dialog in the app's font: the dialog manager's own conversion
  // gives the base units exactly as the app's window got them.
  std::vector<WORD> buffer;
  auto words = [&buffer](std::initializer_list<WORD> values) { buffer.insert(buffer.end(), values); };
  auto dword = [&words](DWORD value) { words({LOWORD(value), HIWORD(value)}); };
  words({1, 0xFFFF});                 // DLGTEMPLATEEX version and signature
  dword(0);                           // help id
  dword(0);                           // extended style
  dword(DS_SETFONT | WS_POPUP);       // style
  words({0, 0, 0, 100, 100});         // no items; x, y, cx, cy
  words({0, 0, 0});                   // no menu, default class, no title
  words({8, 400});                    // point size, weight
  words({0});                         // italic, character set
  for (const wchar_t c : std::wstring_view(L"MS Sans Serif")) words({static_cast<WORD>(c)});
  words({0});
  HWND probe = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(buffer.data()),
                                          nullptr, nullptr, 0);
  // MapDialogRect gives pixels = units × base / 4 horizontally and units × base / 8 vertically, so
  // 4000 and 8000 units give 1000 × base, kept to three decimals; a base of 6 gives right 6000 and
  // baseX_ 6.0.
  RECT rect{0, 0, 4000, 8000};
  MapDialogRect(probe, &rect);
  DestroyWindow(probe);
  baseX_ = rect.right / 1000.0;
  baseY_ = rect.bottom / 1000.0;
}

// Rounds to nearest: with baseX_ 6.0, X(60) = 240 / 6 + 0.5 = 40.5, which truncates to 40.
int DialogUnits::X(int pixels) const { return static_cast<int>(pixels * 4 / baseX_ + 0.5); }
int DialogUnits::Y(int pixels) const { return static_cast<int>(pixels * 8 / baseY_ + 0.5); }

RECT ClientRectIn(HWND parent, HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  // GetWindowRect gives screen coordinates; mapping both corners from the screen (nullptr) into
  // the parent gives client coordinates.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

}  // namespace morwick::uitest
