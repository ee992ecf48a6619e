// Go database/sql logging drivers that print a statement and its arguments
// in Go's own notation:
// "select ?, ? [2/2]any[123, "abc"] 965.911µs false", a []byte argument
// as "[3/3]uint8[97, 98, 99]" and a nil one as "nil.(<invalid>)".
#include <string>

#include "log_reader.h"
#include "log_script_values.h"
#include "sql_lex.h"
#include "sql_value.h"

namespace morwick {
namespace {

using namespace logs;

// "[7/8]any[" at `at`: the offset of the element list's opening bracket
// and the element type; kNone when no slice begins there.
std::size_t SliceOpening(std::string_view text, std::size_t at, std::string_view& type) {
  if (at >= text.size() || text[at] != '[') return kNone;
  std::size_t i = at + 1;
  while (i < text.size() && IsDigit(text[i])) ++i;
  if (i == at + 1 || i >= text.size() || text[i] != '/') return kNone;
  const std::size_t cap = ++i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  if (i == cap || i >= text.size() || text[i] != ']') return kNone;
  const std::size_t typeAt = ++i;
  while (i < text.size() && (IsNameCharacter(text[i]) || text[i] == '.' || text[i] == '*')) ++i;
  if (i == typeAt || i >= text.size() || text[i] != '[') return kNone;
  type = text.substr(typeAt, i - typeAt);
  return i;
}

// The elements of the slice whose list opens at `open`, each as written;
// returns the offset after the list, or kNone.
template <typename Visit>
std::size_t Elements(std::string_view text, std::size_t open, Visit visit) {
  std::size_t at = open + 1;
  if (at < text.size() && text[at] == ']') return at + 1;
  for (;;) {
    while (at < text.size() && text[at] == ' ') ++at;
    const std::size_t begin = at;
    int depth = 0;
    for (; at < text.size(); ++at) {
      const char c = text[at];
      if (c == '"') {
        const std::size_t close = lex::BackslashQuotedEnd(text, at);
        if (close == kNone) return kNone;
        at = close - 1;
      } else if (c == '[' || c == '(' || c == '{' || c == '<') {
        ++depth;
      } else if (c == ']' || c == ')' || c == '}' || c == '>') {
        if (depth == 0) break;
        --depth;
      } else if (c == ',' && depth == 0) {
        break;
      } else if (c == '\r' || c == '\n') {
        return kNone;
      }
    }
    if (at >= text.size() || at == begin) return kNone;
    visit(text.substr(begin, at - begin));
    if (text[at] == ']') return at + 1;
    ++at;
  }
}

// " 965.911µs false" and nothing after: the duration and whether the
// statement was prepared.
bool IsTail(std::string_view tail) {
  tail = Trim(tail);
  const std::size_t blank = tail.find(' ');
  if (blank == kNone || blank == 0 || !IsDigit(tail[0])) return false;
  const std::string_view prepared = Trim(tail.substr(blank));
  return prepared == "true" || prepared == "false";
}

// The bytes of "[3/3]uint8[97, 98, 99]"; false unless it is such a slice.
bool SliceBytes(std::string_view element, std::string& out) {
  std::string_view type;
  const std::size_t open = SliceOpening(element, 0, type);
  if (open == kNone || (type != "uint8" && type != "byte")) return false;
  bool numbers = true;
  const std::size_t end = Elements(element, open, [&](std::string_view b) {
    unsigned value = 0;
    for (char c : b) {
      if (!IsDigit(c)) numbers = false;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (b.size() > 3 || value > 255) numbers = false;
    out.push_back(static_cast<char>(value));
  });
  return numbers && end == element.size();
}

std::string Literal(std::string_view element, SqlDialect dialect, std::string& scratch) {
  scratch.clear();
  if (element.size() >= 2 && element.front() == '"') {
    AppendUnescaped(element.substr(1, element.size() - 2), scratch, true);
    return SqlLiteral(SqlValueKind::kText, scratch, dialect);
  }
  if (SliceBytes(element, scratch)) return SqlLiteral(SqlValueKind::kBytes, scratch, dialect);
  if (element == "nil" || element.substr(0, 4) == "nil.") return SqlLiteral(SqlValueKind::kNull, element, dialect);
  if (element == "true" || element == "false") return SqlLiteral(SqlValueKind::kBoolean, element, dialect);
  if (LooksLikeNumber(element)) return SqlLiteral(SqlValueKind::kNumber, element, dialect);
  return SqlLiteral(SqlValueKind::kText, element, dialect);
}

// Whether the line ends as a tail must: "true" or "false" after a blank.
// Without it no slice on the line can be the arguments, and the slices need
// not be read: a slice that is never closed is read to the line's end, and
// a line of such openings would be read once per opening.
bool EndsLikeTail(std::string_view line) {
  const std::string_view body = Trim(line);
  for (std::string_view word : {std::string_view("true"), std::string_view("false")}) {
    if (body.size() > word.size() && body.ends_with(word) && IsBlank(body[body.size() - word.size() - 1])) return true;
  }
  return false;
}

// Where the arguments of the line begin, or kNone when it holds none.
std::size_t ArgumentsStart(std::string_view line) {
  if (!EndsLikeTail(line)) return kNone;
  lex::CodeScan scan(line, lex::kCommonSql & ~lex::kBracketedNames);
  for (std::size_t at = line.find('['); at != kNone; at = line.find('[', at + 1)) {
    std::string_view type;
    const std::size_t open = SliceOpening(line, at, type);
    if (open == kNone || at == 0 || line[at - 1] != ' ' || !scan.InCode(at)) continue;
    const std::size_t end = Elements(line, open, [](std::string_view) {});
    if (end != kNone && IsTail(line.substr(end))) return at;
  }
  return kNone;
}

// A prefix in brackets that opens a record: "[db:2025-04-11T15:15:39.539+08:00] ".
// The offset after it, or kNone when the line at `at` opens with none.
std::size_t PrefixEnd(std::string_view text, std::size_t at) {
  const std::size_t lineEnd = LineEnd(text, at);
  while (at < lineEnd && IsBlank(text[at])) ++at;
  if (at >= lineEnd || text[at] != '[') return kNone;
  // Within the line: a search past it would find nothing of use, and run
  // once for each line back to the last record.
  const std::size_t close = text.substr(0, lineEnd).find(']', at);
  if (close == kNone || close + 1 >= lineEnd || text[close + 1] != ' ') return kNone;
  return close + 2;
}

// Where the statement that ends on the line at `last` begins: after the
// prefix of the nearest line from `first` on that opens with one, so that a
// statement over several lines is whole; else on its own line.
std::size_t StatementBegin(std::string_view text, std::size_t first, std::size_t last) {
  for (std::size_t at = last;;) {
    const std::size_t prefix = PrefixEnd(text, at);
    if (prefix != kNone) return prefix;
    if (at <= first) break;
    at = LineBegin(text, at - 1);
  }
  return last;
}

}  // namespace

bool ReadGoSqlLog(std::string_view text, LogExcerpt& excerpt) {
  // The arguments stand in brackets: a text without one is told at one
  // look, before any line is read.
  if (text.find('[') == kNone) return false;
  const std::size_t before = excerpt.Count();
  std::size_t from = 0;  // where the next statement may begin
  std::string scratch;
  for (std::size_t at = 0; at < text.size(); at = NextLine(text, at)) {
    const std::string_view line = text.substr(at, LineEnd(text, at) - at);
    const std::size_t args = ArgumentsStart(line);
    if (args == kNone) continue;
    const std::size_t sql = StatementBegin(text, from, at);
    const std::string_view statement = Trim(text.substr(sql, at + args - sql));
    const PlaceholderForm form = PositionalForm(statement);
    LogExecution& e = excerpt.Add(form, QuotedBy::kAnythingButCode);
    e.statement.assign(statement);
    const SqlDialect dialect = DialectOf(statement);
    std::string_view type;
    std::size_t number = 0;
    Elements(line, SliceOpening(line, args, type), [&](std::string_view element) {
      e.values.Bind(std::to_string(++number), Literal(element, dialect, scratch));
    });
    e.valuesHidden = number < PlaceholdersAsked(statement, form);
    from = NextLine(text, at);
  }
  return excerpt.Count() > before;
}

}  // namespace morwick
