// TypeORM's query log: "query: SELECT … WHERE id = $1 -- PARAMETERS: [5]",
// "query failed: …" (then an "error:" line) and "query is slow: …", one
// record per execution; the values are JSON.stringify of the parameters.
#include <array>
#include <span>
#include <vector>

#include "log_placeholders.h"
#include "log_reader.h"
#include "log_values_json.h"

namespace morwick {
namespace {

using namespace logs;

constexpr std::array<std::string_view, 3> kRecordMarks = {"query: ", "query failed: ", "query is slow: "};
// TypeORM's own loggers, and the NestJS wrapper that prints its own words.
constexpr std::array<std::string_view, 2> kParameterMarks = {"-- PARAMETERS: ", "-- Parameters: "};
constexpr std::array<std::string_view, 2> kNestRecordMarks = {"Query: ", "Query failed: "};
// Lines TypeORM prints after a record that are no part of its SQL.
constexpr std::array<std::string_view, 2> kOtherLines = {"error: ", "execution time: "};

// Where the record's SQL begins when the line starts one: after the mark,
// which stands first on the line or after a logger's prefix.
std::size_t RecordStart(std::string_view line, bool nest) {
  for (std::string_view mark : nest ? std::span<const std::string_view>(kNestRecordMarks)
                                    : std::span<const std::string_view>(kRecordMarks)) {
    const std::size_t at = line.find(mark);
    if (at == kNone) continue;
    if (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t' || line[at - 1] == ']') return at + mark.size();
  }
  return kNone;
}

bool IsOtherLine(std::string_view line) {
  const std::string_view body = Trim(line);
  for (std::string_view mark : kOtherLines) {
    if (body.substr(0, mark.size()) == mark) return true;
  }
  return false;
}

std::size_t ParameterMark(std::string_view record, std::string_view& mark) {
  for (std::string_view m : kParameterMarks) {
    const std::size_t at = record.find(m);
    if (at != kNone) {
      mark = m;
      return at;
    }
  }
  return kNone;
}

// mssql sends a typed parameter as {"value":…,"type":"nvarchar","params":[]}.
const jsonish::Value& Unwrapped(const jsonish::Value& v) {
  if (v.kind != jsonish::Kind::kObject || v.keys.empty() || v.keys[0] != "value") return v;
  for (const std::string& key : v.keys) {
    if (key == "type") return v.items[0];
  }
  return v;
}

void ReadRecord(std::string_view record, LogExcerpt& excerpt, std::vector<Placeholder>& placeholders,
                jsonish::Value& list) {
  std::string_view mark;
  const std::size_t at = ParameterMark(record, mark);
  const std::string_view sql = Trim(record.substr(0, at));
  if (sql.empty()) return;
  const PlaceholderForm form = FormOf(sql);
  LogExecution& e = excerpt.Add(form, QuotedBy::kAnythingButCode);
  e.statement.assign(sql);
  FindPlaceholders(sql, form, placeholders);
  if (at != kNone && jsonish::Parse(record, at + mark.size(), {}, list) != jsonish::kNone &&
      list.kind == jsonish::Kind::kArray) {
    // The mssql driver names its parameters @0, @1…; the others count from 1.
    const bool fromZero = form == PlaceholderForm::kAtName;
    const SqlDialect dialect = fromZero ? SqlDialect::kSqlServer : DialectOf(sql);
    for (std::size_t k = 0; k < list.items.size(); ++k) {
      const std::string key = std::to_string(fromZero ? k : k + 1);
      e.values.Bind(key, LiteralFor(Unwrapped(list.items[k]), key, placeholders, dialect));
    }
  }
  e.valuesHidden = AnyUnbound(placeholders, e.values);
}

bool ReadRecords(std::string_view text, LogExcerpt& excerpt, bool nest) {
  std::vector<Placeholder> placeholders;
  jsonish::Value list;
  const std::size_t records = ForEachRecord(
      text, [&](std::string_view line) { return RecordStart(line, nest); }, IsOtherLine,
      [&](std::string_view record) { ReadRecord(record, excerpt, placeholders, list); });
  return records > 0 && excerpt.Count() > 0;
}

}  // namespace

bool ReadTypeOrmLog(std::string_view text, LogExcerpt& excerpt) {
  // The parameter mark is TypeORM's own; a log of statements without any
  // is not told from other text.
  if (text.find(kParameterMarks[0]) != kNone) return ReadRecords(text, excerpt, false);
  if (text.find(kParameterMarks[1]) != kNone) return ReadRecords(text, excerpt, true);
  return false;
}

}  // namespace morwick
