/*
 * Turns the raw input bytes into UTF-8 in place. DecodeInput looks for a byte-order mark and drops
 * a UTF-8 one. It hands UTF-16 text after its mark to FromUtf16, which reads code units in the
 * mark's byte order, joins surrogate pairs and appends each code point with AppendUtf8. Input
 * without a mark is left byte for byte.
 */
#include "input_encoding.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/utf8.h"

namespace morwick::cli {
namespace {


bool IsHigh(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The UTF-16 text after its byte-order mark, as UTF-8.
std::string FromUtf16(std::string_view bytes, bool bigEndian) {
  const auto unitAt = [&](std::size_t i) -> char32_t {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    // Little-endian takes the second byte as high, so bytes 41 00 give U+0041.
    return bigEndian ? (char32_t{first} << 8) | second : (char32_t{second} << 8) | first;
  };
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char32_t unit = unitAt(i);
    // A high surrogate counts only when a low one follows in the next two bytes: D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (IsHigh(unit) && i + 3 < bytes.size() && IsLow(unitAt(i + 2))) {
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00));
      // Steps past the low unit; the loop's own step passes the high one.
      i += 2;
    } else {
      AppendUtf8(out, IsHigh(unit) || IsLow(unit) ? kReplacementCharacter : unit);
    }
  }
  // An odd byte count leaves one byte that forms no code unit.
  if (i < bytes.size()) AppendUtf8(out, kReplacementCharacter);
  return out;
}

}  // namespace

void DecodeInput(std::string& input) {
  const std::string_view bytes = input;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    input.erase(0, 3);
  } else if (bytes.substr(0, 2) == "\xFF\xFE") {
    // The view still points into input's old buffer; FromUtf16 builds its whole result before the
    // assignment replaces that buffer.
    input = FromUtf16(bytes.substr(2), false);
  } else if (bytes.substr(0, 2) == "\xFE\xFF") {
    input = FromUtf16(bytes.substr(2), true);
  }
}

}  // namespace morwick::cli
