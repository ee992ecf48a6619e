// GORM's SQL log, where the values are already in the statement:
// v2 "2020/11/12 17:17:28 /app/main.go:30" then "[1.384ms] [rows:1] INSERT ...";
// v1 "(/app/main.go:25)" then "[2017-09-25 15:22:43]  [0.53ms]  INSERT ..."
// then "[1 rows affected or returned ]".
#include <string>

#include "log_reader.h"

namespace morwick {
namespace {

using namespace logs;

// The offset after "[<digits>.<digits>ms]" at `at`, or kNone.
std::size_t DurationEnd(std::string_view line, std::size_t at) {
  if (at >= line.size() || line[at] != '[') return kNone;
  std::size_t i = at + 1;
  const std::size_t digits = i;
  while (i < line.size() && (IsDigit(line[i]) || line[i] == '.')) ++i;
  if (i == digits || line.compare(i, 3, "ms]") != 0) return kNone;
  return i + 3;
}

std::size_t SkipSpaces(std::string_view line, std::size_t at) {
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  return at;
}

// Where the statement of a GORM line begins, or kNone: after v2's
// "[1.384ms] [rows:1] " or v1's "[2017-09-25 15:22:43]  [0.53ms]  ".
std::size_t StatementStart(std::string_view line) {
  std::size_t at = SkipSpaces(line, 0);
  std::size_t end = DurationEnd(line, at);
  if (end != kNone) {
    at = SkipSpaces(line, end);
    if (line.compare(at, 6, "[rows:") != 0) return kNone;
    const std::size_t close = line.find(']', at);
    if (close == kNone) return kNone;
    for (std::size_t i = at + 6; i < close; ++i) {
      if (!IsDigit(line[i]) && line[i] != '-') return kNone;
    }
    at = SkipSpaces(line, close + 1);
    return at < line.size() ? at : kNone;
  }
  // [YYYY-MM-DD HH:MM:SS]
  if (at + 21 > line.size() || line[at] != '[' || line[at + 5] != '-' || line[at + 8] != '-' ||
      line[at + 20] != ']' || !IsDigit(line[at + 1])) {
    return kNone;
  }
  end = DurationEnd(line, SkipSpaces(line, at + 21));
  if (end == kNone) return kNone;
  at = SkipSpaces(line, end);
  return at < line.size() ? at : kNone;
}

// What ends a statement that runs over lines: a blank line, the next
// record's header ("2020/11/12 ..." or "(/app/main.go:25)"), v1's rows line,
// or the next statement.
bool EndsStatement(std::string_view line) {
  const std::string_view body = Trim(line);
  if (body.empty() || StatementStart(line) != kNone) return true;
  if (body.size() >= 11 && IsDigit(body[0]) && body[4] == '/' && body[7] == '/') return true;
  if (body.front() == '(' && body.back() == ')') return true;
  return body.front() == '[' && body.find(" rows affected or returned") != kNone;
}

// A statement copied out of a string keeps the backslashes before its
// quotes; where every quote of a kind has one, they are taken off.
void DropCopiedBackslashes(std::string& statement) {
  for (char quote : {'"', '`'}) {
    std::size_t escaped = 0;
    std::size_t bare = 0;
    for (std::size_t i = 0; i < statement.size(); ++i) {
      if (statement[i] != quote) continue;
      if (i > 0 && statement[i - 1] == '\\') {
        ++escaped;
      } else {
        ++bare;
      }
    }
    if (escaped == 0 || bare > 0) continue;
    std::string out;
    out.reserve(statement.size());
    for (std::size_t i = 0; i < statement.size(); ++i) {
      if (statement[i] == '\\' && i + 1 < statement.size() && statement[i + 1] == quote) continue;
      out.push_back(statement[i]);
    }
    statement = std::move(out);
  }
}

}  // namespace

bool ReadGormLog(std::string_view text, LogExcerpt& excerpt) {
  // Both versions print the duration as [1.384ms]: a text without one is
  // told at one look, before any line is read.
  if (text.find("ms]") == kNone) return false;
  const std::size_t before = excerpt.Count();
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t lineEnd = LineEnd(text, at);
    const std::size_t sql = StatementStart(text.substr(at, lineEnd - at));
    if (sql == kNone) {
      at = NextLine(text, at);
      continue;
    }
    std::size_t end = NextLine(text, at);
    while (end < text.size() && !EndsStatement(text.substr(end, LineEnd(text, end) - end))) end = NextLine(text, end);
    LogExecution& e = excerpt.Add(PlaceholderForm::kQuestionMark, QuotedBy::kAnythingButCode);
    e.statement.assign(Trim(text.substr(at + sql, end - at - sql)));
    DropCopiedBackslashes(e.statement);
    // GORM v1 writes a byte value as '<binary>': the one value it hides.
    e.valuesHidden = e.statement.find("'<binary>'") != std::string::npos;
    at = end;
  }
  return excerpt.Count() > before;
}

}  // namespace morwick
