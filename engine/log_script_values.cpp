/*
 * Decodes backslash escapes in quoted log values, tests whether text reads as a number, and finds
 * positional placeholders in a statement's code. AppendUnescaped walks a string body, handing each
 * backslash to AppendEscape, which reads hex digits through ReadHex. PositionalForm and
 * PlaceholdersAsked both look only at $ or ? signs that a lex::CodeScan places in code, never
 * inside literals or comments.
 */
#include "log_script_values.h"

#include "ascii.h"
#include "sql_lex.h"
#include "utf8.h"

namespace morwick::logs {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of up to `most` hex digits from `at`, and how many were read.
std::size_t ReadHex(std::string_view text, std::size_t at, std::size_t most, unsigned long& value) {
  std::size_t n = 0;
  value = 0;
  // Stops at `most` digits, at the text's end or at the first non-hex character: "1Fz" with most 2
  // gives 31 and n = 2.
  while (n < most && at + n < text.size() && HexDigit(text[at + n]) >= 0) {
    value = value * 16 + static_cast<unsigned long>(HexDigit(text[at + n]));
    ++n;
  }
  return n;
}

// The escape after the backslash at `at`; returns the offset after it.
std::size_t AppendEscape(std::string_view body, std::size_t at, std::string& out) {
  const std::size_t i = at + 1;
  // A backslash at the very end of the body is kept as itself.
  if (i >= body.size()) {
    out.push_back('\\');
    return i;
  }
  unsigned long code = 0;
  // An unknown escape, or a hex escape without its digits, falls through to keep the character
  // after the backslash: "\q" gives "q" and "\\" gives "\".
  switch (body[i]) {
    case 'n': out.push_back('\n'); return i + 1;
    case 't': out.push_back('\t'); return i + 1;
    case 'r': out.push_back('\r'); return i + 1;
    case '0': out.push_back('\0'); return i + 1;
    case 'a': out.push_back('\a'); return i + 1;
    case 'b': out.push_back('\b'); return i + 1;
    case 'f': out.push_back('\f'); return i + 1;
    case 'v': out.push_back('\v'); return i + 1;
    case 'e': out.push_back('\x1B'); return i + 1;
    case 's': out.push_back(' '); return i + 1;
    case 'x': {
      // A byte: Go and Ruby print the bytes of text that is no UTF-8 so.
      const std::size_t n = ReadHex(body, i + 1, 2, code);
      if (n == 0) break;
      out.push_back(static_cast<char>(code));
      return i + 1 + n;
    }
    case 'u': {
      // The braced form takes one to six hex digits and needs its closing brace.
      if (i + 1 < body.size() && body[i + 1] == '{') {
        const std::size_t n = ReadHex(body, i + 2, 6, code);
        if (n == 0 || i + 2 + n >= body.size() || body[i + 2 + n] != '}') break;
        AppendUtf8(out, static_cast<char32_t>(code));
        return i + 3 + n;
      }
      if (ReadHex(body, i + 1, 4, code) != 4) break;
      std::size_t end = i + 5;
      // A pair of UTF-16 halves is one character.
      unsigned long low = 0;
      if (code >= 0xD800 && code < 0xDC00 && body.substr(end, 2) == "\\u" && ReadHex(body, end + 2, 4, low) == 4 &&
          low >= 0xDC00 && low < 0xE000) {
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        end += 6;
      }
      AppendUtf8(out, static_cast<char32_t>(code));
      return end;
    }
    case 'U': {
      if (ReadHex(body, i + 1, 8, code) != 8) break;
      AppendUtf8(out, static_cast<char32_t>(code));
      return i + 9;
    }
    default:
      break;
  }
  out.push_back(body[i]);
  return i + 1;
}

}  // namespace

void AppendUnescaped(std::string_view body, std::string& out, bool joinBrokenLines) {
  for (std::size_t i = 0; i < body.size();) {
    const char c = body[i];
    if (c == '\\') {
      i = AppendEscape(body, i, out);
    } else if (joinBrokenLines && (c == '\r' || c == '\n')) {
      ++i;
    } else {
      out.push_back(c);
      ++i;
    }
  }
}

// Accepts "-1", "+2.5" and "3e-4"; rejects ".5", "1." and "1e", since each part needs at least one
// digit.
bool LooksLikeNumber(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const std::size_t digits = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  if (i == digits) return false;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fraction = ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == fraction) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const std::size_t exponent = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == exponent) return false;
  }
  return i == text.size();
}

namespace {

// Calls `visit(at)` for each character `sign` that stands in code.
template <typename Visit>
void ForEachInCode(std::string_view statement, char sign, Visit visit) {
  lex::CodeScan scan(statement);
  for (std::size_t at = statement.find(sign); at != std::string_view::npos; at = statement.find(sign, at + 1)) {
    if (scan.InCode(at)) visit(at);
  }
}

// The number of the $N at `at`, or 0 where none stands there ($ also
// continues a name, as in a$1).
std::size_t DollarNumberAt(std::string_view statement, std::size_t at) {
  // A letter or digit before the $ makes it part of a name, and a $ with no digit after it also
  // gives 0.
  if (at > 0 && IsNameCharacter(statement[at - 1])) return 0;
  std::size_t n = 0;
  // Adding digits stops once n reaches 100000, which keeps n bounded whatever the log holds.
  for (std::size_t i = at + 1; i < statement.size() && IsDigit(statement[i]) && n < 100000; ++i) {
    n = n * 10 + static_cast<std::size_t>(statement[i] - '0');
  }
  return n;
}

}  // namespace

PlaceholderForm PositionalForm(std::string_view statement) {
  bool dollar = false;
  // One $N in code is enough for the dollar form; a statement with no placeholders at all gets the
  // question-mark form.
  ForEachInCode(statement, '$', [&](std::size_t at) { dollar = dollar || DollarNumberAt(statement, at) > 0; });
  return dollar ? PlaceholderForm::kDollarNumber : PlaceholderForm::kQuestionMark;
}

std::size_t PlaceholdersAsked(std::string_view statement, PlaceholderForm form) {
  std::size_t asked = 0;
  // For $N the highest number counts, not how many there are: "$2 or $2 or $5" asks for 5.
  if (form == PlaceholderForm::kDollarNumber) {
    ForEachInCode(statement, '$', [&](std::size_t at) {
      const std::size_t n = DollarNumberAt(statement, at);
      if (n > asked) asked = n;
    });
  } else {
    // Each ? in code counts once.
    ForEachInCode(statement, '?', [&](std::size_t) { ++asked; });
  }
  return asked;
}

}  // namespace morwick::logs
