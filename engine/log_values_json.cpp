#include "log_values_json.h"

#include "ascii.h"
#include "utf8.h"

namespace morwick::jsonish {
namespace {

// Deeper nesting than any logged value is refused rather than followed, so
// a crafted paste cannot run the stack out.
constexpr int kDeepest = 64;

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }
bool IsSpace(char c) { return c == ' ' || c == '\t'; }
// What may follow a value; a key is followed by ':'.
bool IsSeparator(char c) { return c == ',' || c == ']' || c == '}' || c == ':'; }
bool EndsToken(char c) { return c == ',' || c == ']' || c == '}'; }

std::size_t SkipBlanks(std::string_view text, std::size_t i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

// Four hex digits at `at`, or false.
bool Hex4(std::string_view text, std::size_t at, std::uint32_t& code) {
  if (at + 4 > text.size()) return false;
  code = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = UpperAscii(text[i]);
    std::uint32_t digit = 0;
    if (IsDigit(c)) {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    code = code * 16 + digit;
  }
  return true;
}

// A JSON string from its opening quote; the offset past the closing one.
// A string that fails on a \u without its four digits sets `badEscape`;
// any other failure ran to the text's end.
std::size_t EscapedString(std::string_view text, std::size_t quote, std::string& out, bool& badEscape) {
  out.clear();
  for (std::size_t i = quote + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') return i + 1;
    if (IsLineBreak(c)) continue;
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (++i >= text.size()) return kNone;
    switch (text[i]) {
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'u': {
        std::uint32_t code = 0;
        if (!Hex4(text, i + 1, code)) {
          badEscape = true;
          return kNone;
        }
        i += 4;
        // A surrogate pair is one character; a lone half is no character
        // and stays as the escape was written.
        std::uint32_t low = 0;
        if (code >= 0xD800 && code <= 0xDBFF && i + 2 < text.size() && text[i + 1] == '\\' && text[i + 2] == 'u' &&
            Hex4(text, i + 3, low) && low >= 0xDC00 && low <= 0xDFFF) {
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          i += 6;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
          out.append(text.substr(i - 5, 6));
          break;
        }
        AppendUtf8(out, code);
        break;
      }
      default:
        // \" \\ \/ and whatever else a logger escaped: the character itself.
        if (!IsLineBreak(text[i])) out.push_back(text[i]);
        break;
    }
  }
  return kNone;
}

// A string written as it is: it ends at the first quote that a separator, a
// line break or the end follows.
std::size_t VerbatimString(std::string_view text, std::size_t quote, std::string& out) {
  out.clear();
  for (std::size_t i = quote + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      std::size_t after = i + 1;
      while (after < text.size() && IsSpace(text[after])) ++after;
      if (after >= text.size() || IsSeparator(text[after]) || IsLineBreak(text[after])) return i + 1;
    }
    if (!IsLineBreak(c)) out.push_back(c);
  }
  return kNone;
}

std::size_t String(std::string_view text, std::size_t quote, const Syntax& syntax, std::string& out,
                   Unclosed* unclosed) {
  // A string that ran to the text's end unclosed from an earlier quote
  // passed this one too, as an escaped quote or (verbatim) one that ends
  // nothing, and read the rest of the text as this one would: it runs to
  // the end as well. Not reading it again keeps a paste of values that are
  // never closed linear.
  if (unclosed != nullptr && unclosed->from <= quote) {
    out.clear();
    return kNone;
  }
  bool badEscape = false;
  const std::size_t end = syntax.strings == Strings::kEscaped ? EscapedString(text, quote, out, badEscape)
                                                              : VerbatimString(text, quote, out);
  if (end == kNone && !badEscape && unclosed != nullptr) unclosed->from = quote;
  return end;
}

std::size_t Parse(std::string_view text, std::size_t at, const Syntax& syntax, Value& out, int depth,
                  Unclosed* unclosed);

// An array or an object from its opening bracket.
std::size_t Container(std::string_view text, std::size_t open, const Syntax& syntax, Value& out, int depth,
                      Unclosed* unclosed) {
  if (depth >= kDeepest) return kNone;
  const bool object = text[open] == '{';
  const char close = object ? '}' : ']';
  out.kind = object ? Kind::kObject : Kind::kArray;
  out.items.clear();
  out.keys.clear();
  std::size_t i = SkipBlanks(text, open + 1);
  if (i < text.size() && text[i] == close) {
    out.text.assign(text.substr(open, i + 1 - open));
    return i + 1;
  }
  for (;;) {
    if (object) {
      if (i >= text.size() || text[i] != '"') return kNone;
      out.keys.emplace_back();
      i = String(text, i, syntax, out.keys.back(), unclosed);
      if (i == kNone) return kNone;
      i = SkipBlanks(text, i);
      if (i >= text.size() || text[i] != ':') return kNone;
      ++i;
    }
    out.items.emplace_back();
    i = Parse(text, i, syntax, out.items.back(), depth + 1, unclosed);
    if (i == kNone) return kNone;
    i = SkipBlanks(text, i);
    if (i >= text.size()) return kNone;
    if (text[i] == close) {
      out.text.assign(text.substr(open, i + 1 - open));
      return i + 1;
    }
    if (text[i] != ',') return kNone;
    i = SkipBlanks(text, i + 1);
  }
}

Kind KindOfToken(std::string_view token) {
  if (token == "true") return Kind::kTrue;
  if (token == "false") return Kind::kFalse;
  if (token == "null") return Kind::kNull;
  return IsNumberText(token) ? Kind::kNumber : Kind::kWord;
}

std::size_t Parse(std::string_view text, std::size_t at, const Syntax& syntax, Value& out, int depth,
                  Unclosed* unclosed) {
  const std::size_t i = SkipBlanks(text, at);
  if (i >= text.size()) return kNone;
  if (text[i] == '[' || text[i] == '{') return Container(text, i, syntax, out, depth, unclosed);
  out.items.clear();
  out.keys.clear();
  if (text[i] == '"') {
    out.kind = Kind::kString;
    return String(text, i, syntax, out.text, unclosed);
  }
  // A bare token runs to the next comma or closing bracket; a word may hold
  // blanks and colons (a date), a number or a name may not.
  std::size_t end = i;
  while (end < text.size() && !EndsToken(text[end]) && !IsLineBreak(text[end]) &&
         (syntax.bareWords || !IsSpace(text[end]))) {
    ++end;
  }
  std::size_t last = end;
  while (last > i && IsSpace(text[last - 1])) --last;
  if (last == i) return kNone;
  const std::string_view token = text.substr(i, last - i);
  out.kind = KindOfToken(token);
  if (out.kind == Kind::kWord && !syntax.bareWords) return kNone;
  out.text.assign(token);
  return last;
}

// Node's Buffer as JSON.stringify writes it.
bool BufferBytes(const Value& value, std::string& bytes) {
  if (value.kind != Kind::kObject || value.keys.size() != 2 || value.keys[0] != "type" || value.keys[1] != "data" ||
      value.items[0].kind != Kind::kString || value.items[0].text != "Buffer" || value.items[1].kind != Kind::kArray) {
    return false;
  }
  bytes.clear();
  for (const Value& b : value.items[1].items) {
    if (b.kind != Kind::kNumber || b.text.empty() || b.text.size() > 3) return false;
    int n = 0;
    for (char c : b.text) {
      if (!IsDigit(c)) return false;
      n = n * 10 + (c - '0');
    }
    if (n > 255) return false;
    bytes.push_back(static_cast<char>(n));
  }
  return true;
}

}  // namespace

bool IsNumberText(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i > from;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (!digits()) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == text.size();
}

std::size_t Parse(std::string_view text, std::size_t at, const Syntax& syntax, Value& out, Unclosed* unclosed) {
  const std::size_t end = Parse(text, at, syntax, out, 0, unclosed);
  // What a failed reading left half built (a key without its value) is
  // never seen.
  if (end == kNone) {
    out.kind = Kind::kNull;
    out.text.clear();
    out.items.clear();
    out.keys.clear();
  }
  return end;
}

bool ParseBareList(std::string_view text, const Syntax& syntax, std::vector<Value>& out) {
  out.clear();
  std::size_t i = SkipBlanks(text, 0);
  while (i < text.size()) {
    out.emplace_back();
    i = Parse(text, i, syntax, out.back());
    if (i == kNone) return false;
    i = SkipBlanks(text, i);
    if (i >= text.size()) break;
    if (text[i] != ',') return false;
    i = SkipBlanks(text, i + 1);
    if (i >= text.size()) return false;
  }
  return !out.empty();
}

std::string Literal(const Value& value, SqlDialect dialect) {
  switch (value.kind) {
    case Kind::kNumber:
      return SqlLiteral(SqlValueKind::kNumber, value.text, dialect);
    case Kind::kTrue:
    case Kind::kFalse:
      return SqlLiteral(SqlValueKind::kBoolean, value.text, dialect);
    case Kind::kNull:
      return SqlLiteral(SqlValueKind::kNull, value.text, dialect);
    case Kind::kObject: {
      std::string bytes;
      if (BufferBytes(value, bytes)) return SqlLiteral(SqlValueKind::kBytes, bytes, dialect);
      break;
    }
    case Kind::kString:
    case Kind::kWord:
    case Kind::kArray:
      break;
  }
  return SqlLiteral(SqlValueKind::kText, value.text, dialect);
}

std::string ListLiteral(const Value& array, SqlDialect dialect) {
  std::string out;
  for (const Value& item : array.items) {
    if (!out.empty()) out.append(", ");
    out.append(Literal(item, dialect));
  }
  return out;
}

}  // namespace morwick::jsonish
