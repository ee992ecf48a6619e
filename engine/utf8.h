// UTF-8, the encoding every text leaves the engine in: the one writer of a
// code point for all that decode escapes, references or other encodings.
#pragma once

#include <string>

namespace morwick {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// `code` as UTF-8 at the end of `out`; one past U+10FFFF, which UTF-8 has no
// form for, as U+FFFD.
inline void AppendUtf8(std::string& out, char32_t code) {
  const auto byte = [&](char32_t b) { out.push_back(static_cast<char>(b)); };
  if (code > 0x10FFFF) code = kReplacementCharacter;
  if (code < 0x80) {
    byte(code);
  } else if (code < 0x800) {
    byte(0xC0 | (code >> 6));
    byte(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    byte(0xE0 | (code >> 12));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  } else {
    byte(0xF0 | (code >> 18));
    byte(0x80 | ((code >> 12) & 0x3F));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  }
}

}  // namespace morwick
