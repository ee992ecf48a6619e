// The character classes and the one letter-case rule that every scanner of
// the engine shares: only a to z have an upper case, and names run over
// letters, digits, _, #, $ and every byte from 128 on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace morwick {

constexpr char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Space, TAB, CR and LF: what stands between tokens of a call or a log.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes from 128 on count, so the UTF-8 letters of a name never end it.
constexpr bool IsNameCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '#' ||
         u == '$' || u >= 0x80;
}

// Every byte of `text` is below 128. Eight at a time: a value of a few
// megabytes is looked at in one pass at about the speed of a copy.
inline bool AllBelow128(std::string_view text) {
  std::uint64_t tops = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    tops |= word;
  }
  for (; i < text.size(); ++i) tops |= static_cast<unsigned char>(text[i]);
  return (tops & 0x8080808080808080ull) == 0;
}

// `a` and `b` agree once a to z are upper-cased in both.
constexpr bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// `a` comes before `b` once a to z are upper-cased in both, bytes compared
// as unsigned numbers.
inline bool LessIgnoringCase(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(UpperAscii(a[i]));
    const auto y = static_cast<unsigned char>(UpperAscii(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

}  // namespace morwick
