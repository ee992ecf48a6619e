/*
 * Reads Python reprs of bound parameters into a Value tree and writes them back as SQL literals,
 * then binds a parameter set to a statement's placeholders. ReadAt looks at the first character
 * and hands off to ReadString, the number and word scan, ReadItems for tuples, lists, dicts and
 * calls, ReadOpaque for <…>, or ReadCut for "..." markers; ReadItems calls ReadAt again for each
 * item. Literal walks the tree, and it sends calls through CallLiteral, which uses DateTime, Zone
 * and Seconds for dates, times and zones. AddExecution takes a Value that Read produced, binds its
 * items by key or by position, then checks each placeholder with ForEachMark and MarkAt to see
 * whether the log shows every value.
 */
#include "log_values_python.h"

#include <charconv>
#include <cstdio>

#include "ascii.h"
#include "sql_lex.h"
#include "utf8.h"

namespace morwick::pyrepr {
namespace {

// The first offset at or after `i` that is not blank, or text.size() when only blanks remain.
std::size_t SkipBlanks(std::string_view text, std::size_t i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
// The dot belongs to a word, so a dotted callee such as datetime.datetime is read as one name.
bool IsWordCharacter(char c) { return IsLetter(c) || IsDigit(c) || c == '.'; }

// What may follow a number or a word in a repr; anything else means the
// text is no repr (2017-10-17 bare, 5ms).
bool EndsToken(std::string_view text, std::size_t i) {
  // The end of the text counts as a token's end, so a number or word that is last in the text is
  // accepted.
  if (i >= text.size()) return true;
  const char c = text[i];
  // A ':' lets a number or word be a dict key, as in {1: 'a'}; a '=' lets a word stand before a
  // keyword's value.
  return IsBlank(c) || c == ',' || c == ')' || c == ']' || c == '}' || c == ':' || c == ';' || c == '>' || c == '=';
}

bool StartsWith(std::string_view text, std::size_t at, std::string_view what) {
  // compare clips at the text's end, so a tail shorter than `what` never matches.
  return text.compare(at, what.size(), what) == 0;
}

// Only lead-byte ranges and continuation bytes are checked: a lead of 0xC2–0xDF takes one
// continuation byte, 0xE0–0xEF two, 0xF0–0xF4 three, and each continuation byte must be 10xxxxxx.
bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = 0;
    if (c < 0x80) {
      n = 0;
    } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
      n = 1;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
    } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
      n = 3;
    } else {
      return false;
    }
    // The last continuation byte must lie inside the text. For "\xC3" alone, i + 1 >= 1, so the
    // text is rejected.
    if (i + n >= text.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n + 1;
  }
  return true;
}

// How a \xhh escape is taken: as a byte (bytes, a Python 2 str) or as the
// code point it names (a text string).
enum class Escapes : std::uint8_t { kBytes, kCodePoints };

// Shifts one hex digit in at a time, so "4e" gives 0x4E. It fails on the first character that is
// not a hex digit; eight digits for \U still fit in 32 bits.
bool Hex(std::string_view digits, std::uint32_t& code) {
  code = 0;
  for (char c : digits) {
    code <<= 4;
    if (IsDigit(c)) {
      code |= static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      code |= static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      code |= static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
  }
  return true;
}

// Line breaks are dropped before escapes are looked at. A backslash that is the body's last
// character is kept as it is.
void Decode(std::string_view body, Escapes escapes, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\r' || c == '\n') continue;  // a break a console or an author put in
    if (c != '\\' || i + 1 >= body.size()) {
      out.push_back(c);
      continue;
    }
    // `e` is the character after the backslash, and `i` now points at it.
    const char e = body[++i];
    std::size_t digits = 0;
    switch (e) {
      case 'n': out.push_back('\n'); continue;
      case 'r': out.push_back('\r'); continue;
      case 't': out.push_back('\t'); continue;
      case '0': out.push_back('\0'); continue;
      case '\\': case '\'': case '"': out.push_back(e); continue;
      case 'x': digits = 2; break;
      case 'u': digits = 4; break;
      case 'U': digits = 8; break;
      default: break;
    }
    std::uint32_t code = 0;
    // All hex digits must lie inside the body. For body "\x4" (size 3), i = 1 and 1 + 2 >= 3, so
    // the escape is kept as written. For "\x41", 3 < 4, so it decodes.
    if (digits == 0 || i + digits >= body.size() || !Hex(body.substr(i + 1, digits), code)) {
      // Python keeps an escape it does not know as written.
      out.push_back('\\');
      out.push_back(e);
      continue;
    }
    // `i` moves onto the last hex digit, and the loop's ++i steps past it.
    i += digits;
    if (e == 'x' && escapes == Escapes::kBytes) {
      out.push_back(static_cast<char>(code));
    } else {
      AppendUtf8(out, code);
    }
  }
}

// Declared ahead because ReadItems and ReadAt call each other for nested values.
std::size_t ReadAt(std::string_view text, std::size_t at, Value& out, int depth);

// A quoted string at `quote`, with its prefix letter (u, b or none).
std::size_t ReadString(std::string_view text, std::size_t quote, char prefix, Value& out) {
  // A single-quoted repr escapes every quote inside with a backslash; a
  // double-quoted one is chosen only when the text holds no double quote.
  const std::size_t end = text[quote] == '\'' ? lex::EscapeStringEnd(text, quote) : lex::QuotedNameEnd(text, quote);
  if (end == lex::kNone) return kNone;
  // `end` is one past the closing quote, so the length leaves both quotes out: for 'ab' at 0, end
  // is 4 and the body is "ab".
  const std::string_view body = text.substr(quote + 1, end - quote - 2);
  if (prefix == 'b' || prefix == 'B') {
    out.shape = Shape::kBytes;
    Decode(body, Escapes::kBytes, out.text);
  } else {
    out.shape = Shape::kString;
    // A Python 2 str prints its UTF-8 bytes as \x escapes; Python 3 prints
    // every printable letter as itself, so escapes that make whole UTF-8
    // letters can only be bytes.
    Decode(body, prefix == 0 ? Escapes::kBytes : Escapes::kCodePoints, out.text);
    // For '\xe9', the byte pass gives a lone 0xE9, which is not UTF-8, so it is decoded again as
    // the code point U+00E9. For 'caf\xc3\xa9', the byte pass is already valid UTF-8 and is kept.
    if (prefix == 0 && !IsValidUtf8(out.text)) Decode(body, Escapes::kCodePoints, out.text);
  }
  return end;
}

// Parses the first run of digits anywhere in `text` into `value`. Returns the offset just past
// that run within `text`, or kNone when there are no digits.
std::size_t FirstNumber(std::string_view text, std::size_t& value) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsDigit(text[i])) continue;
    std::size_t end = i;
    while (end < text.size() && IsDigit(text[end])) ++end;
    std::from_chars(text.data() + i, text.data() + end, value);
    return end;
  }
  return kNone;
}

// "... displaying 10 of 1000 total bound parameter sets ..." or
// "... 50 parameters truncated ...": what the log left out.
std::size_t ReadCut(std::string_view text, std::size_t at, Value& out) {
  // The search starts past the opening "..." so that it finds the closing one.
  const std::size_t close = text.find("...", at + 3);
  if (close == kNone) return kNone;
  const std::string_view words = text.substr(at + 3, close - at - 3);
  out.shape = Shape::kCut;
  std::size_t first = 0;
  std::size_t second = 0;
  // "displaying 10 of 1000 total bound parameter sets" gives first 10 and second 1000, so 990
  // values are cut. "50 parameters truncated" gives 50. Text with no number counts as 1 cut value.
  const std::size_t after = FirstNumber(words, first);
  if (after != kNone && words.find("displaying") != kNone && FirstNumber(words.substr(after), second) != kNone &&
      second > first) {
    out.cut = second - first;
  } else {
    out.cut = after == kNone ? 1 : first;
  }
  // The offset just past the closing "...".
  return close + 3;
}

// Each item is added before it is read, so on failure `out` keeps the items read so far plus one
// partial item. A comma before `close` is allowed, because the loop then finds `close`.
std::size_t ReadItems(std::string_view text, std::size_t open, char close, Value& out, int depth) {
  const bool dict = out.shape == Shape::kDict;
  const bool call = out.shape == Shape::kCall;
  std::size_t i = open + 1;
  for (;;) {
    i = SkipBlanks(text, i);
    if (i >= text.size()) return kNone;
    if (text[i] == close) return i + 1;
    Value& item = out.items.emplace_back();
    // A cut marker fills an item slot as a kCut item, and a comma after it is optional.
    if (StartsWith(text, i, "...")) {
      i = ReadCut(text, i, item);
      if (i == kNone) return kNone;
      if (i < text.size() && text[i] == ',') ++i;
      continue;
    }
    // Only a call has keyword arguments. A name not followed by '=' is left to ReadAt, which reads
    // it as a word or a nested call.
    if (call && IsLetter(text[i])) {
      std::size_t name = i;
      while (name < text.size() && IsWordCharacter(text[name])) ++name;
      if (name < text.size() && text[name] == '=') {
        item.key.assign(text.substr(i, name - i));
        i = name + 1;
      }
    }
    if (dict) {
      Value key;
      // The key is read as a full value; its text becomes the key. That is the decoded text for a
      // string key and the digits for a number key.
      i = ReadAt(text, i, key, depth);
      if (i == kNone) return kNone;
      i = SkipBlanks(text, i);
      if (i >= text.size() || text[i] != ':') return kNone;
      item.key = std::move(key.text);
      ++i;
    }
    // The key is held aside while the item is read and then put back, so the item keeps the
    // keyword name or dict key found above.
    std::string key = std::move(item.key);
    i = ReadAt(text, i, item, depth);
    if (i == kNone) return kNone;
    item.key = std::move(key);
    i = SkipBlanks(text, i);
    // After an item there must be a comma, the closing bracket, or a "..." marker; anything else
    // means the text is not a repr.
    if (i < text.size() && text[i] == ',') {
      ++i;
    } else if (i >= text.size() || (text[i] != close && !StartsWith(text, i, "..."))) {
      return kNone;
    }
  }
}

// <...>: an object printed by its default repr; nested <> and quoted text
// inside are passed over whole.
std::size_t ReadOpaque(std::string_view text, std::size_t at, Value& out) {
  // `depth` counts the angle brackets. Single-quoted text is skipped whole, so a '>' inside a
  // quote does not close the object. Setting i = end - 1 lets the loop's ++i land just past the
  // string.
  int depth = 0;
  for (std::size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'') {
      const std::size_t end = lex::EscapeStringEnd(text, i);
      if (end == lex::kNone) return kNone;
      i = end - 1;
    } else if (c == '<') {
      ++depth;
    } else if (c == '>' && --depth == 0) {
      out.shape = Shape::kOpaque;
      out.text.assign(text.substr(at, i + 1 - at));
      return i + 1;
    }
  }
  return kNone;
}

std::size_t ReadAt(std::string_view text, std::size_t at, Value& out, int depth) {
  // Nesting deeper than any parameter list goes is no repr worth reading.
  if (depth > 64) return kNone;
  std::size_t i = SkipBlanks(text, at);
  if (i >= text.size()) return kNone;
  const char c = text[i];
  switch (c) {
    case '(':
      out.shape = Shape::kTuple;
      return ReadItems(text, i, ')', out, depth + 1);
    case '[':
      out.shape = Shape::kList;
      return ReadItems(text, i, ']', out, depth + 1);
    case '{':
      out.shape = Shape::kDict;
      return ReadItems(text, i, '}', out, depth + 1);
    case '<':
      return ReadOpaque(text, i, out);
    case '\'':
    case '"':
      return ReadString(text, i, 0, out);
    default:
      break;
  }
  // A prefix letter counts only when a quote follows it directly; otherwise u or b begins a word.
  if ((c == 'u' || c == 'U' || c == 'b' || c == 'B') && i + 1 < text.size() &&
      (text[i + 1] == '\'' || text[i + 1] == '"')) {
    return ReadString(text, i + 1, c, out);
  }
  // A number begins with a digit, or with '-' before a digit or "inf". The scan takes digits, '.',
  // e or E, and a sign right after e, so -1.5e-05 is read whole.
  if (IsDigit(c) || (c == '-' && i + 1 < text.size() && (IsDigit(text[i + 1]) || StartsWith(text, i + 1, "inf")))) {
    std::size_t end = i + 1;
    while (end < text.size() && (IsDigit(text[end]) || text[end] == '.' || text[end] == 'e' || text[end] == 'E' ||
                                 ((text[end] == '+' || text[end] == '-') && (text[end - 1] == 'e' || text[end - 1] == 'E')))) {
      ++end;
    }
    // For "-inf" the scan stops at 'i', so the end is set past the four characters here. The shape
    // is a word so that Literal can spell it.
    if (StartsWith(text, i, "-inf")) end = i + 4;
    out.shape = StartsWith(text, i, "-inf") ? Shape::kWord : Shape::kNumber;
    out.text.assign(text.substr(i, end - i));
    // Python 2 marks a long with L.
    if (end < text.size() && (text[end] == 'L' || text[end] == 'l')) ++end;
    // A number glued to letters, such as 5ms, has no token end after its digits and fails.
    return EndsToken(text, end) ? end : kNone;
  }
  if (!IsLetter(c)) return kNone;
  std::size_t end = i;
  while (end < text.size() && IsWordCharacter(text[end])) ++end;
  out.text.assign(text.substr(i, end - i));
  // A word followed directly by '(' is a call; `text` keeps the callee, for example UUID or
  // datetime.datetime.
  if (end < text.size() && text[end] == '(') {
    out.shape = Shape::kCall;
    return ReadItems(text, end, ')', out, depth + 1);
  }
  out.shape = Shape::kWord;
  // A bare word: None, True, inf, nan, or a dotted name such as datetime.timezone.utc.
  return EndsToken(text, end) ? end : kNone;
}

// The callee's last name: datetime.datetime and datetime are one type.
std::string_view LastName(std::string_view callee) {
  // The part after the last dot, or the whole callee when there is no dot.
  const std::size_t dot = callee.rfind('.');
  return dot == kNone ? callee : callee.substr(dot + 1);
}

// Only a kNumber whose whole text parses as an integer counts, so "1.5" fails because parsing
// stops at '.'.
bool Integer(const Value& v, long long& out) {
  if (v.shape != Shape::kNumber) return false;
  const auto [ptr, ec] = std::from_chars(v.text.data(), v.text.data() + v.text.size(), out);
  return ec == std::errc() && ptr == v.text.data() + v.text.size();
}

// The first argument with that keyword name, or null when there is none.
const Value* Keyword(const Value& call, std::string_view name) {
  for (const Value& item : call.items) {
    if (item.key == name) return &item;
  }
  return nullptr;
}

// A timedelta's length in seconds (days, seconds; microseconds dropped, no
// zone has them).
bool Seconds(const Value& v, long long& out) {
  if (v.shape == Shape::kNumber) return Integer(v, out);
  if (v.shape != Shape::kCall || LastName(v.text) != "timedelta") return false;
  static constexpr std::string_view kUnits[] = {"days", "seconds", "microseconds", "milliseconds", "minutes",
                                                "hours", "weeks"};
  static constexpr long long kScale[] = {86400, 1, 0, 0, 60, 3600, 604800};
  out = 0;
  std::size_t position = 0;
  for (const Value& item : v.items) {
    long long n = 0;
    if (!Integer(item, n)) return false;
    std::size_t unit = position++;
    if (!item.key.empty()) {
      unit = 0;
      while (unit < std::size(kUnits) && kUnits[unit] != item.key) ++unit;
    }
    if (unit >= std::size(kUnits)) return false;
    out += n * kScale[unit];
  }
  return true;
}

// -3600 gives "-01:00", 19800 gives "+05:30", and 3661 gives "+01:01:01". Seconds appear only when
// they are not zero.
std::string Offset(long long seconds) {
  char buffer[64];
  const char sign = seconds < 0 ? '-' : '+';
  if (seconds < 0) seconds = -seconds;
  const long long h = seconds / 3600;
  const long long m = seconds / 60 % 60;
  const long long s = seconds % 60;
  if (s != 0) {
    std::snprintf(buffer, sizeof buffer, "%c%02lld:%02lld:%02lld", sign, h, m, s);
  } else {
    std::snprintf(buffer, sizeof buffer, "%c%02lld:%02lld", sign, h, m);
  }
  return buffer;
}

// What a tzinfo adds after a time: an offset, or the zone's name where the
// repr gives only that; false for a zone the repr does not tell.
bool Zone(const Value& tz, std::string& out) {
  if (tz.shape == Shape::kWord) {
    if (tz.text == "None") return true;
    // The comma expression appends first and then returns true.
    if (LastName(tz.text) == "utc" || LastName(tz.text) == "UTC") return out.append("+00:00"), true;
    return false;
  }
  if (tz.shape == Shape::kOpaque) {
    if (tz.text == "<UTC>") return out.append("+00:00"), true;
    // pytz: <DstTzInfo 'Europe/Paris' CET+1:00:00 STD>
    const std::size_t open = tz.text.find('\'');
    const std::size_t close = open == kNone ? kNone : tz.text.find('\'', open + 1);
    if (close == kNone) return false;
    out.push_back(' ');
    out.append(tz.text, open + 1, close - open - 1);
    return true;
  }
  if (tz.shape != Shape::kCall) return false;
  const std::string_view name = LastName(tz.text);
  if (name == "tzutc" && tz.items.empty()) return out.append("+00:00"), true;
  long long seconds = 0;
  // timezone(timedelta(hours=5)) becomes "+05:00".
  if (name == "timezone" && !tz.items.empty() && Seconds(tz.items[0], seconds)) return out.append(Offset(seconds)), true;
  if (name == "FixedOffsetTimezone") {
    const Value* offset = Keyword(tz, "offset");
    if (offset == nullptr && !tz.items.empty() && tz.items[0].key.empty()) offset = &tz.items[0];
    if (offset == nullptr || !Seconds(*offset, seconds)) return false;
    // psycopg2 gave the offset in minutes before it took a timedelta.
    if (offset->shape == Shape::kNumber) seconds *= 60;
    return out.append(Offset(seconds)), true;
  }
  // ZoneInfo('Europe/Paris') adds its name after a space, in the same way as pytz.
  if (name == "ZoneInfo" && !tz.items.empty() && tz.items[0].shape == Shape::kString) {
    out.push_back(' ');
    out.append(tz.items[0].text);
    return true;
  }
  return false;
}

// datetime.datetime(2020, 10, 22, 0, 0), datetime.date(…), datetime.time(…)
// as the text SQL reads: YYYY-MM-DD, HH:MM:SS and .ffffff when there are
// microseconds.
bool DateTime(const Value& call, std::string_view type, std::string& out) {
  // Positional integers fill `parts` in order, and missing parts stay 0. tzinfo is kept aside and
  // fold is ignored. Any other keyword, an eighth positional argument, or a non-integer fails.
  long long parts[7] = {0, 0, 0, 0, 0, 0, 0};
  std::size_t count = 0;
  const Value* tz = nullptr;
  for (const Value& item : call.items) {
    if (item.key == "tzinfo") {
      tz = &item;
    } else if (item.key == "fold") {
      continue;
    } else if (!item.key.empty() || count == 7 || !Integer(item, parts[count++])) {
      return false;
    }
  }
  const bool date = type != "time";
  const bool time = type != "date";
  const std::size_t timeAt = date ? 3 : 0;
  // datetime needs at least three parts, date exactly three, and time one to four. datetime(2020,
  // 10, 22, 0, 0) gives "2020-10-22 00:00:00", and time(14, 5) gives "14:05:00".
  if ((date && count < 3) || (type == "date" && count != 3) || (!date && count < 1) || (!date && count > 4)) {
    return false;
  }
  char buffer[64];
  out.clear();
  if (date) {
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", parts[0], parts[1], parts[2]);
    out.append(buffer);
  }
  if (time) {
    if (date) out.push_back(' ');
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", parts[timeAt], parts[timeAt + 1],
                  parts[timeAt + 2]);
    out.append(buffer);
    // Microseconds are parts[6] for a datetime and parts[3] for a time: datetime(2020, 1, 2, 3, 4,
    // 5, 123) ends in "03:04:05.000123".
    if (parts[timeAt + 3] != 0) {
      std::snprintf(buffer, sizeof buffer, ".%06lld", parts[timeAt + 3]);
      out.append(buffer);
    }
  }
  // The zone is appended after the time. A tzinfo that Zone cannot tell fails the whole value.
  return tz == nullptr || Zone(*tz, out);
}

// The text carries the marker a logger leaves where it shortened a long value.
bool IsCutText(std::string_view text) { return text.find(" characters truncated) ... ") != kNone; }

bool CallLiteral(const Value& call, SqlDialect dialect, std::string& out) {
  const std::string_view name = LastName(call.text);
  const Value* first = call.items.empty() ? nullptr : &call.items[0];
  // UUID, Timestamp and Decimal are written only when their single argument is a string.
  const bool oneString = call.items.size() == 1 && first->shape == Shape::kString;
  if ((name == "UUID" || name == "Timestamp") && oneString) {
    out = SqlLiteral(SqlValueKind::kText, first->text, dialect);
    return true;
  }
  if (name == "Decimal" && oneString) {
    // Decimal('1.50') is written as a number. Decimal('NaN') ends in a letter and is written as
    // text.
    const bool numeric = !first->text.empty() && (IsDigit(first->text.back()) || first->text.back() == '.');
    out = SqlLiteral(numeric ? SqlValueKind::kNumber : SqlValueKind::kText, first->text, dialect);
    return true;
  }
  if (name == "bytearray" && call.items.size() == 1 && first->shape == Shape::kBytes) {
    out = SqlLiteral(SqlValueKind::kBytes, first->text, dialect);
    return true;
  }
  if (name == "datetime" || name == "date" || name == "time") {
    std::string text;
    if (!DateTime(call, name, text)) return false;
    out = SqlLiteral(SqlValueKind::kText, text, dialect);
    return true;
  }
  // Any other callee, such as a class of the application's own, has no literal.
  return false;
}

}  // namespace

std::size_t Read(std::string_view text, std::size_t at, Value& out) {
  // Resets `out`, so a reused Value does not keep items from an earlier read.
  out = Value{};
  return ReadAt(text, at, out, 0);
}

bool Literal(const Value& value, SqlDialect dialect, std::string& out) {
  switch (value.shape) {
    case Shape::kString:
      if (IsCutText(value.text)) return false;
      out = SqlLiteral(SqlValueKind::kText, value.text, dialect);
      return true;
    case Shape::kBytes:
      if (IsCutText(value.text)) return false;
      out = SqlLiteral(SqlValueKind::kBytes, value.text, dialect);
      return true;
    case Shape::kNumber:
      out = SqlLiteral(SqlValueKind::kNumber, value.text, dialect);
      return true;
    case Shape::kWord:
      if (value.text == "None") {
        out = SqlLiteral(SqlValueKind::kNull, value.text, dialect);
      } else if (value.text == "True" || value.text == "False") {
        out = SqlLiteral(SqlValueKind::kBoolean, value.text, dialect);
      } else if (value.text == "inf" || value.text == "-inf" || value.text == "nan") {
        // Floats without a finite value go in as the text 'NaN', 'Infinity' or '-Infinity'.
        out = SqlLiteral(SqlValueKind::kText, value.text == "nan" ? "NaN" : value.text == "inf" ? "Infinity" : "-Infinity",
                         dialect);
      } else {
        return false;
      }
      return true;
    case Shape::kTuple:
    case Shape::kList: {
      // Elements are written recursively, and one element without a literal fails the whole
      // container: [1, 2] gives ARRAY[1, 2].
      std::string list = value.shape == Shape::kTuple ? "(" : "ARRAY[";
      std::string item;
      for (std::size_t k = 0; k < value.items.size(); ++k) {
        if (!Literal(value.items[k], dialect, item)) return false;
        if (k > 0) list.append(", ");
        list.append(item);
      }
      list.push_back(value.shape == Shape::kTuple ? ')' : ']');
      out = std::move(list);
      return true;
    }
    case Shape::kCall:
      return CallLiteral(value, dialect, out);
    // Dicts, opaque objects and cut markers have no literal.
    case Shape::kDict:
    case Shape::kOpaque:
    case Shape::kCut:
      break;
  }
  return false;
}

bool HoldsCut(const Value& value) {
  // Only direct items are checked, not the items of nested containers.
  for (const Value& item : value.items) {
    if (item.shape == Shape::kCut) return true;
  }
  return false;
}

}  // namespace morwick::pyrepr

namespace morwick::pyrepr {
namespace {

// A placeholder of the statement, found in code: where it begins and how long it is.
struct Mark {
  PlaceholderForm form;
  std::size_t at;
  std::size_t length;
};

// The placeholder that begins at `i`, in any of the forms Python drivers
// use; false when none does.
bool MarkAt(std::string_view text, std::size_t i, Mark& out) {
  const char c = text[i];
  const char next = i + 1 < text.size() ? text[i + 1] : '\0';
  const bool afterName = i > 0 && IsNameCharacter(text[i - 1]);
  switch (c) {
    case '%': {
      // A '%' right after another '%' is the second half of %%, so in %%s the 's' is not a
      // placeholder.
      if (i > 0 && text[i - 1] == '%') return false;  // %% is a percent sign
      if (next == 's') return out = {PlaceholderForm::kPercentS, i, 2}, true;
      if (next != '(') return false;
      const std::size_t close = text.find(')', i + 2);
      // %(name)s needs a non-empty name and an 's' right after ')'.
      if (close == kNone || close == i + 2 || close + 1 >= text.size() || text[close + 1] != 's') return false;
      return out = {PlaceholderForm::kPercentName, i, close + 2 - i}, true;
    }
    case '?':
      return out = {PlaceholderForm::kQuestionMark, i, 1}, true;
    case '$': {
      // A '$' after a name character is part of that name. Otherwise it needs at least one digit:
      // $12 has length 3.
      if (afterName) return false;
      std::size_t end = i + 1;
      while (end < text.size() && IsDigit(text[end])) ++end;
      if (end == i + 1) return false;
      return out = {PlaceholderForm::kDollarNumber, i, end - i}, true;
    }
    case ':': {
      // ::type is a cast, a:b no placeholder.
      if (afterName || (i > 0 && text[i - 1] == ':') || next == ':') return false;
      const std::size_t end = lex::NameEnd(text, i + 1);
      if (end == i + 1) return false;
      return out = {PlaceholderForm::kPrefixedName, i, end - i}, true;
    }
    default:
      return false;
  }
}

// Calls `visit(mark)` for each placeholder in code, in order.
template <typename Visit>
void ForEachMark(std::string_view statement, Visit visit) {
  // Only positions where the scan reports code are tried.
  lex::CodeScan scan(statement);
  for (std::size_t i = 0; i < statement.size(); ++i) {
    const char c = statement[i];
    if (c != '%' && c != '?' && c != '$' && c != ':') continue;
    Mark mark{};
    if (!scan.InCode(i) || !MarkAt(statement, i, mark)) continue;
    visit(mark);
    // Moves past the whole mark, so characters inside %(name)s are not tried again as
    // placeholders.
    i += mark.length - 1;
  }
}

// The form the statement's placeholders take: by name for a dict, by
// position otherwise; the first placeholder of a fitting form decides.
PlaceholderForm FormOf(std::string_view statement, bool named, bool percentOnly) {
  // When no placeholder fits, the default applies: %(name)s for a dict, %s for Django, and ?
  // otherwise. :1 counts as positional because a digit follows the colon.
  bool found = false;
  PlaceholderForm form = named ? PlaceholderForm::kPercentName
                               : percentOnly ? PlaceholderForm::kPercentS
                                             : PlaceholderForm::kQuestionMark;
  ForEachMark(statement, [&](const Mark& m) {
    if (found) return;
    const bool byName = m.form == PlaceholderForm::kPercentName ||
                        (m.form == PlaceholderForm::kPrefixedName && !IsDigit(statement[m.at + 1]));
    if (byName != named) return;
    if (percentOnly && m.form != PlaceholderForm::kPercentS && m.form != PlaceholderForm::kPercentName) return;
    form = m.form;
    found = true;
  });
  return form;
}

// The key a placeholder is bound under; empty for one counted by position.
std::string_view KeyOf(std::string_view statement, const Mark& m) {
  // %(id)s gives "id", :name gives ":name" with its colon, $3 gives "3", and %s or ? give an empty
  // key.
  switch (m.form) {
    case PlaceholderForm::kPercentName:
      return statement.substr(m.at + 2, m.length - 4);
    case PlaceholderForm::kPrefixedName:
      return statement.substr(m.at, m.length);
    case PlaceholderForm::kDollarNumber:
      return statement.substr(m.at + 1, m.length - 1);
    default:
      return {};
  }
}

}  // namespace

bool HoldsPlaceholder(std::string_view statement, bool percentOnly) {
  bool any = false;
  ForEachMark(statement, [&](const Mark& m) {
    // With `percentOnly`, only %s and %(name)s count.
    any = any || !percentOnly || m.form == PlaceholderForm::kPercentS || m.form == PlaceholderForm::kPercentName;
  });
  return any;
}

void AddExecution(LogExcerpt& excerpt, std::string_view statement, const Value* set, bool percentOnly) {
  const bool named = set != nullptr && set->shape == Shape::kDict;
  const bool positional = set != nullptr && (set->shape == Shape::kTuple || set->shape == Shape::kList);
  const PlaceholderForm form = FormOf(statement, named, percentOnly);
  LogExecution& e = excerpt.Add(form, QuotedBy::kAnythingButCode);
  e.statement.assign(statement);
  // The dialect is worked out from the statement text and is used for every literal it binds.
  const SqlDialect dialect = DialectOf(statement);
  // With :name or :N, the keys carry the colon so they match what KeyOf returns.
  const bool colon = form == PlaceholderForm::kPrefixedName;
  bool hidden = false;
  std::string literal;
  std::string key;
  std::size_t position = 0;
  if (named || positional) {
    for (const Value& item : set->items) {
      // A cut item moves the position on by its count, so later values keep their numbers. After
      // a, b and a cut of 8, the next value binds as 11.
      if (item.shape == Shape::kCut) {
        position += item.cut;
        hidden = true;
        continue;
      }
      // Positional keys are 1-based: the second item binds under "2", or ":2" for the colon form.
      key.assign(colon ? ":" : "");
      if (named) {
        key.append(item.key);
      } else {
        key.append(std::to_string(++position));
      }
      if (Literal(item, dialect, literal)) {
        e.values.Bind(key, literal);
      } else {
        // A value without a literal stays unbound and marks the execution as hidden.
        hidden = true;
      }
    }
  }
  // A placeholder the set gives no value: the log did not show it all.
  // Without a set that is any placeholder at all.
  std::size_t ordinal = 0;
  std::string_view value;
  std::string number;
  // Each placeholder of the chosen form must find a bound value; %s and ? look theirs up by
  // counting 1, 2, and so on. With no set nothing is bound, so any such placeholder hides values.
  // Placeholders of other forms are ignored, and checking stops once values are hidden.
  ForEachMark(statement, [&](const Mark& m) {
    if (m.form != form || hidden) return;
    std::string_view k = KeyOf(statement, m);
    if (k.empty()) {
      number = std::to_string(++ordinal);
      k = number;
    }
    hidden = e.values.Find(k, &value) != BoundValues::Lookup::kValue;
  });
  e.valuesHidden = hidden;
}

}  // namespace morwick::pyrepr
