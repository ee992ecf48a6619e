// Rails ActiveRecord's query log: one line a query,
// "  User Load (0.3ms)  SELECT ... WHERE "id" = $1 LIMIT $2  [["id", 1], ["LIMIT", 1]]",
// the binds as Ruby inspects them, in the order of their placeholders.
#include <string>

#include "log_reader.h"
#include "log_script_values.h"
#include "sql_lex.h"
#include "sql_value.h"

namespace morwick {
namespace {

using namespace logs;

constexpr std::string_view kMillis = "ms)  ";

// The offset where the statement of a query line begins, after its
// "Name (0.3ms)  ", or kNone when the line is none. The duration is always
// printed with its fraction and followed by two blanks, which sets it
// apart from a render line's "(2.3ms)" at its end.
std::size_t StatementStart(std::string_view line) {
  for (std::size_t at = line.find(kMillis); at != kNone; at = line.find(kMillis, at + 1)) {
    std::size_t i = at;
    while (i > 0 && IsDigit(line[i - 1])) --i;
    if (i == at || i < 2 || line[i - 1] != '.') continue;
    const std::size_t dot = i - 1;
    i = dot;
    while (i > 0 && IsDigit(line[i - 1])) --i;
    if (i == dot || i == 0 || line[i - 1] != '(') continue;
    const std::size_t open = i - 1;
    if (open > 0 && line[open - 1] != ' ') continue;
    std::size_t sql = at + kMillis.size();
    while (sql < line.size() && (line[sql] == ' ' || line[sql] == '\t')) ++sql;
    if (sql < line.size()) return sql;
  }
  return kNone;
}

// The other lines of a request's log end a query that runs over lines: a
// caller line, the request's own lines, and any line of a Ruby Logger.
bool EndsQuery(std::string_view line) {
  const std::string_view body = Trim(line);
  if (body.empty()) return true;
  for (std::string_view opening : {"\xE2\x86\xB3", "Started ", "Processing by ", "Parameters: ", "Completed ",
                                   "Rendered ", "Rendering ", "Redirected to "}) {
    if (body.substr(0, opening.size()) == opening) return true;
  }
  // "D, [2016-02-12T01:55:14.513066 #96236] DEBUG -- :"
  return body.size() > 3 && body[0] >= 'A' && body[0] <= 'Z' && body.substr(1, 3) == ", [";
}

// A console that wraps long lines at its width cuts through values and
// pads the last row with blanks: every row but the last is as wide as the
// console, and none is wider. Such rows are one line again, put together
// exactly as they were cut.
bool IsConsoleWrap(std::string_view text, std::size_t from, std::size_t to) {
  constexpr std::size_t kNarrowestConsole = 60;
  std::size_t width = 0;
  std::size_t rows = 0;
  for (std::size_t at = from; at < to; at = NextLine(text, at)) {
    const std::size_t length = LineEnd(text, at) - at;
    const bool last = NextLine(text, at) >= to;
    if (rows == 0) width = length;
    if (length > width || (!last && length != width)) return false;
    ++rows;
  }
  return rows > 1 && width >= kNarrowestConsole;
}

// Ruby's inspect of the binds: [["id", 1], ["created_at", Sun, 11 May 2014
// 23:04:45 UTC +00:00], [nil, "x"]]. A value without quotes runs to the
// bracket that closes its pair, commas and all.
class BindsReader {
 public:
  BindsReader(std::string_view text, std::size_t at) : text_(text), at_(at) {}

  // The values in order; false unless the binds run to the end of the
  // text.
  template <typename Visit>
  bool Read(Visit visit) {
    if (!Take('[')) return false;
    if (Take(']')) return AtEnd();
    do {
      if (!Take('[') || !SkipName() || !Take(',')) return false;
      Blanks();
      std::string_view raw;
      bool quoted = false;
      if (!Value(raw, quoted) || !Take(']')) return false;
      visit(raw, quoted);
    } while (Take(','));
    return Take(']') && AtEnd();
  }

 private:
  void Blanks() {
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
  }
  bool Take(char c) {
    Blanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool AtEnd() {
    Blanks();
    return at_ == text_.size();
  }
  // A bind's name: a string, or nil for a bind the statement gave no name.
  bool SkipName() {
    Blanks();
    if (text_.compare(at_, 3, "nil") == 0) {
      at_ += 3;
      return true;
    }
    if (at_ >= text_.size() || text_[at_] != '"') return false;
    const std::size_t end = lex::BackslashQuotedEnd(text_, at_);
    if (end == lex::kNone) return false;
    at_ = end;
    return true;
  }
  // The value as written (a string with its quotes), up to the bracket that
  // closes the pair.
  bool Value(std::string_view& raw, bool& quoted) {
    const std::size_t from = at_;
    if (at_ < text_.size() && text_[at_] == '"') {
      const std::size_t end = lex::BackslashQuotedEnd(text_, at_);
      if (end == lex::kNone) return false;
      at_ = end;
      Blanks();
      if (at_ < text_.size() && text_[at_] == ']') {
        raw = text_.substr(from, end - from);
        quoted = true;
        return true;
      }
      at_ = from;
    }
    int depth = 0;
    for (; at_ < text_.size(); ++at_) {
      const char c = text_[at_];
      if (c == '"') {
        const std::size_t end = lex::BackslashQuotedEnd(text_, at_);
        if (end == lex::kNone) return false;
        at_ = end - 1;
      } else if (c == '[' || c == '{' || c == '(') {
        ++depth;
      } else if (c == ']' || c == '}' || c == ')') {
        if (depth == 0) break;
        --depth;
      }
    }
    if (at_ >= text_.size()) return false;
    raw = Trim(text_.substr(from, at_ - from));
    quoted = false;
    return !raw.empty();
  }

  std::string_view text_;
  std::size_t at_;
};

// Where the binds begin: the first "  [[" in code from which they run to
// the end of the query. `query` begins with the statement, so that nothing
// before it (a Logger's "-- :") is read as SQL.
std::size_t BindsStart(std::string_view query) {
  // The binds' brackets are no SQL Server names here.
  lex::CodeScan scan(query, lex::kCommonSql & ~lex::kBracketedNames);
  for (std::size_t at = query.find("[["); at != kNone; at = query.find("[[", at + 1)) {
    if (at == 0 || !IsBlank(query[at - 1]) || !scan.InCode(at)) continue;
    if (BindsReader(query, at).Read([](std::string_view, bool) {})) return at;
  }
  return kNone;
}

// A value Rails printed in place of the one bound.
bool IsHidden(std::string_view text) {
  if (text == "[FILTERED]") return true;
  // "<16 bytes of binary data>"
  return text.size() > 2 && text.front() == '<' && text.back() == '>' && text.find(" bytes of binary data") != kNone;
}

// One query: its statement and its binds bound by position.
void ReadQuery(std::string_view query, LogExcerpt& excerpt) {
  const std::size_t binds = BindsStart(query);
  const std::string_view statement = Trim(query.substr(0, binds));
  const PlaceholderForm form = PositionalForm(statement);
  LogExecution& e = excerpt.Add(form, QuotedBy::kAnythingButCode);
  e.statement.assign(statement);
  const SqlDialect dialect = DialectOf(statement);
  std::size_t number = 0;
  bool hidden = false;
  std::string text;
  if (binds != kNone) {
    BindsReader(query, binds).Read([&](std::string_view raw, bool quoted) {
      ++number;
      text.clear();
      SqlValueKind kind = SqlValueKind::kText;
      if (quoted) {
        AppendUnescaped(raw.substr(1, raw.size() - 2), text, true);
      } else {
        // Outside quotes a break is the blank an author broke the line at.
        for (char c : raw) {
          if (c == '\r') continue;
          text.push_back(c == '\n' ? ' ' : c);
        }
        if (text == "nil") {
          kind = SqlValueKind::kNull;
        } else if (text == "true" || text == "false") {
          kind = SqlValueKind::kBoolean;
        } else if (LooksLikeNumber(text)) {
          kind = SqlValueKind::kNumber;
        }
      }
      if (IsHidden(text)) {
        hidden = true;
        return;
      }
      e.values.Bind(std::to_string(number), SqlLiteral(kind, text, dialect));
    });
  }
  e.valuesHidden = hidden || number < PlaceholdersAsked(statement, form);
}

}  // namespace

bool ReadRailsLog(std::string_view text, LogExcerpt& excerpt) {
  // Every query line carries its duration: a text without one is told at
  // one look, before any line is read.
  if (text.find(kMillis) == kNone) return false;
  const std::size_t before = excerpt.Count();
  std::string joined;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t lineEnd = LineEnd(text, at);
    const std::size_t sql = StatementStart(text.substr(at, lineEnd - at));
    if (sql == kNone) {
      at = NextLine(text, at);
      continue;
    }
    // The query runs over the lines that follow until another line of the
    // log; its binds end it where they close.
    std::size_t end = NextLine(text, at);
    if (BindsStart(text.substr(at + sql, lineEnd - at - sql)) == kNone) {
      while (end < text.size()) {
        const std::string_view line = text.substr(end, LineEnd(text, end) - end);
        if (EndsQuery(line) || StatementStart(line) != kNone) break;
        end = NextLine(text, end);
      }
    }
    std::string_view query = Trim(text.substr(at + sql, end - at - sql));
    if (IsConsoleWrap(text, at, end)) {
      joined.clear();
      for (std::size_t row = at; row < end; row = NextLine(text, row)) {
        const std::size_t from = row == at ? at + sql : row;
        joined.append(text.substr(from, LineEnd(text, row) - from));
      }
      query = Trim(joined);
    }
    ReadQuery(query, excerpt);
    at = end;
  }
  return excerpt.Count() > before;
}

}  // namespace morwick
