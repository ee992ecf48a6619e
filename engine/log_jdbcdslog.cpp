// jdbcdslog's statement log: "java.sql.PreparedStatement.executeQuery
// <SQL with ?> parameters: {'admin', 5} 12ms.", the values in order, each
// written as SQL; jdbcdslog-exp prints the statement with its values
// already in, "<SQL>; 12 ms.".
#include <algorithm>
#include <array>

#include "log_reader.h"
#include "sql_lex.h"
#include "sql_value.h"

namespace morwick {
namespace {

using namespace logs;

constexpr std::array<std::string_view, 3> kInterfaces = {"java.sql.PreparedStatement.", "java.sql.CallableStatement.",
                                                         "java.sql.Statement."};
// The calls that send a statement; executeBatch sends those added before.
constexpr std::array<std::string_view, 5> kMethods = {"executeQuery", "executeUpdate", "executeLargeUpdate",
                                                      "execute", "addBatch"};
constexpr std::string_view kParameters = " parameters: {";

// Where the statement begins after "java.sql.XStatement.method " on the
// line, or npos.
std::size_t AfterCall(std::string_view line) {
  for (std::string_view interface : kInterfaces) {
    for (std::size_t at = line.find(interface); at != kNone; at = line.find(interface, at + 1)) {
      const std::size_t name = at + interface.size();
      for (std::string_view method : kMethods) {
        const std::size_t end = name + method.size();
        if (line.compare(name, method.size(), method) == 0 && end < line.size() && line[end] == ' ') return end + 1;
      }
    }
  }
  return kNone;
}

// The time the call took at the record's end, " 12ms." or "; 12 ms.",
// taken off.
std::string_view WithoutDuration(std::string_view record) {
  record = Trim(record);
  std::string_view rest = record;
  if (!rest.ends_with("ms.")) return record;
  rest.remove_suffix(3);
  if (rest.ends_with(' ')) rest.remove_suffix(1);
  const std::size_t digitsEnd = rest.size();
  while (!rest.empty() && IsDigit(rest.back())) rest.remove_suffix(1);
  if (rest.size() == digitsEnd || rest.empty() || rest.back() != ' ') return record;
  rest.remove_suffix(1);
  // jdbcdslog-exp ends the statement with ";" before its time.
  if (rest.ends_with(';')) rest.remove_suffix(1);
  return rest;
}

// The first " parameters: {" in code after the statement, or npos: a
// literal may hold the words.
std::size_t FindParameters(std::string_view record) {
  lex::CodeScan scan(record);
  for (std::size_t at = record.find(kParameters); at != kNone; at = record.find(kParameters, at + 1)) {
    if (scan.InCode(at)) return at;
  }
  return kNone;
}

std::size_t CountPlaceholders(std::string_view statement) {
  lex::CodeScan scan(statement);
  std::size_t count = 0;
  for (std::size_t at = statement.find('?'); at != kNone; at = statement.find('?', at + 1)) {
    if (scan.InCode(at)) ++count;
  }
  return count;
}

// {'admin', 5, null}: strings already as SQL literals, the rest bare. The
// list's own closing brace is the last one.
void BindValues(std::string_view list, SqlDialect dialect, LogExecution& execution) {
  int number = 0;
  std::size_t at = 0;
  while (at < list.size()) {
    while (at < list.size() && IsBlank(list[at])) ++at;
    if (at >= list.size()) break;
    std::size_t end = at;
    if (list[at] == '\'') {
      end = lex::LiteralEnd(list, at);
      if (end == lex::kNone) end = list.size();
    }
    while (end < list.size() && list[end] != ',') ++end;
    const std::string_view value = Trim(list.substr(at, end - at));
    const std::string key = std::to_string(++number);
    if (value.starts_with('\'')) {
      execution.values.Bind(key, SqlLiteral(SqlValueKind::kRaw, value));
    } else if (value == "null" || value == "NULL") {
      execution.values.Bind(key, SqlLiteral(SqlValueKind::kNull, value));
    } else if (SameIgnoringCase(value, "true") || SameIgnoringCase(value, "false")) {
      execution.values.Bind(key, SqlLiteral(SqlValueKind::kBoolean, value, dialect));
    } else {
      execution.values.Bind(key, SqlLiteral(SqlValueKind::kNumber, value));
    }
    at = end + 1;
  }
}

bool EndsWithDuration(std::string_view line) { return WithoutDuration(line).size() != Trim(line).size(); }

// A line of jdbcdslog's own: a call, a result set's row, its logger's name.
bool HoldsJdbcdslogLine(std::string_view line) {
  return line.find("java.sql.") != kNone || line.find("org.jdbcdslog.") != kNone;
}

void AddRecord(std::string_view record, LogExcerpt& excerpt) {
  record = WithoutDuration(record);
  const std::size_t parameters = FindParameters(record);
  const std::string_view statement = Trim(record.substr(0, parameters));
  if (statement.empty()) return;
  LogExecution& execution = excerpt.Add(PlaceholderForm::kQuestionMark, QuotedBy::kAnythingButCode);
  execution.statement = statement;
  if (parameters != kNone) {
    std::string_view list = record.substr(parameters + kParameters.size());
    if (list.ends_with('}')) list.remove_suffix(1);
    BindValues(list, DialectOf(statement), execution);
  }
  execution.valuesHidden = execution.values.BoundCount() < CountPlaceholders(statement);
}

}  // namespace

bool ReadJdbcdslogLog(std::string_view text, LogExcerpt& excerpt) {
  // Every record names the interface called: a text naming none is told at
  // one look, before any line is read.
  if (std::none_of(kInterfaces.begin(), kInterfaces.end(), [&](std::string_view i) { return text.find(i) != kNone; })) {
    return false;
  }
  bool recognised = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t after = AfterCall(text.substr(at, LineEnd(text, at) - at));
    if (after == kNone) {
      at = NextLine(text, at);
      continue;
    }
    recognised = true;
    // A statement may span lines: its record runs to the line that ends
    // with the time the call took, stopping short of jdbcdslog's next line.
    std::size_t end = NextLine(text, at);
    for (std::size_t last = at; !EndsWithDuration(text.substr(last, LineEnd(text, last) - last)) && end < text.size();
         end = NextLine(text, end)) {
      if (HoldsJdbcdslogLine(text.substr(end, LineEnd(text, end) - end))) break;
      last = end;
    }
    AddRecord(text.substr(at + after, end - at - after), excerpt);
    at = end;
  }
  return recognised && excerpt.Count() > 0;
}

}  // namespace morwick
