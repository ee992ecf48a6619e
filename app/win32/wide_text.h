// UTF-8 <-> UTF-16 for the Win32 calls: the shell and engine speak UTF-8,
// the window and the clipboard UTF-16. A clipboard text may hold unpaired
// surrogates; they travel as their three-byte forms (WTF-8), so a text read
// and written back unchanged comes back unit for unit.
#pragma once

#include <string>
#include <string_view>

namespace morwick::win32 {

// Bytes that form no character become U+FFFD, one for each such byte.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

}  // namespace morwick::win32
