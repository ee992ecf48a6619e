// Sequelize's query log: "Executing (default): <SQL>" before a statement
// runs, "Executed (…): <SQL>" after it with benchmarking; the bind values
// follow the SQL after "; " when logQueryParameters is on, as a JSON object
// {"$1":"x"} (SQLite) or JSON values separated by commas.
#include <array>
#include <vector>

#include "log_placeholders.h"
#include "log_reader.h"
#include "log_values_json.h"

namespace morwick {
namespace {

using namespace logs;

constexpr std::array<std::string_view, 2> kMarks = {"Executing (", "Executed ("};
// The connection is "default" or a transaction's id.
constexpr std::size_t kLongestConnection = 64;

// Where the SQL begins on a line that starts a record (after a wrapper's
// prefix such as "[Sequelize] " perhaps), or kNone.
std::size_t RecordStart(std::string_view line) {
  for (std::string_view mark : kMarks) {
    const std::size_t at = line.find(mark);
    if (at == kNone) continue;
    const std::size_t close = line.find("): ", at + mark.size());
    if (close == kNone || close == at + mark.size() || close - at - mark.size() > kLongestConnection) continue;
    const std::string_view connection = line.substr(at + mark.size(), close - at - mark.size());
    if (connection.find_first_of("() \t") != kNone) continue;
    return close + 3;
  }
  return kNone;
}

// The benchmark's words at the end of a record: " [Elapsed time: 15 ms]"
// (a logger of the tests) and "; Elapsed time: 87ms" (console.log).
std::string_view WithoutElapsedTime(std::string_view record) {
  record = Trim(record);
  if (!record.empty() && record.back() == ']') {
    const std::size_t at = record.rfind(" [Elapsed time: ");
    if (at != kNone) return Trim(record.substr(0, at));
  }
  const std::size_t at = record.rfind("; Elapsed time: ");
  if (at != kNone && record.find_first_of(";\"'", at + 1) == kNone) return Trim(record.substr(0, at));
  return record;
}

// The values after the SQL: the last "; " after which the rest of the
// record reads wholly as a bind object or a list of values. Returns where
// the SQL ends, or kNone.
std::size_t ReadValues(std::string_view record, jsonish::Value& object, std::vector<jsonish::Value>& list) {
  for (std::size_t at = record.rfind("; "); at != kNone && at > 0; at = record.rfind("; ", at - 1)) {
    const std::string_view rest = Trim(record.substr(at + 2));
    if (rest.empty()) continue;
    if (rest.front() == '{') {
      if (jsonish::Parse(rest, 0, {}, object) == rest.size()) {
        list.clear();
        return at;
      }
      continue;
    }
    if (jsonish::ParseBareList(rest, {}, list)) {
      object.items.clear();
      object.keys.clear();
      return at;
    }
  }
  return kNone;
}

void ReadRecord(std::string_view record, LogExcerpt& excerpt, std::vector<Placeholder>& placeholders,
                jsonish::Value& object, std::vector<jsonish::Value>& list) {
  record = WithoutElapsedTime(record);
  if (record.empty()) return;
  std::size_t sqlEnd = record.size();
  bool shown = false;
  // Only a statement with placeholders has values after it; one with its
  // values inlined (SELECTs, bulk inserts) goes through as it is.
  PlaceholderForm form = FormOf(record);
  FindPlaceholders(record, form, placeholders);
  if (!placeholders.empty()) {
    const std::size_t at = ReadValues(record, object, list);
    if (at != kNone) {
      sqlEnd = at;
      shown = true;
    }
  }
  const std::string_view sql = Trim(record.substr(0, sqlEnd));
  if (sql.empty()) return;
  form = FormOf(sql);
  FindPlaceholders(sql, form, placeholders);
  LogExecution& e = excerpt.Add(form, QuotedBy::kAnythingButCode);
  e.statement.assign(sql);
  if (shown) {
    const SqlDialect dialect = form == PlaceholderForm::kAtName ? SqlDialect::kSqlServer : DialectOf(sql);
    for (std::size_t k = 0; k < object.items.size(); ++k) {
      // "$1" for $1; a named bind $name or @name by its name.
      std::string_view key = object.keys[k];
      if (!key.empty() && (key.front() == '$' || key.front() == '@')) key.remove_prefix(1);
      e.values.Bind(key, LiteralFor(object.items[k], key, placeholders, dialect));
    }
    for (std::size_t k = 0; k < list.size(); ++k) {
      const std::string key = std::to_string(k + 1);
      e.values.Bind(key, LiteralFor(list[k], key, placeholders, dialect));
    }
  }
  e.valuesHidden = AnyUnbound(placeholders, e.values);
}

}  // namespace

bool ReadSequelizeLog(std::string_view text, LogExcerpt& excerpt) {
  // Every record has "): " after its connection; a text without one is
  // told at one look, before any line is read.
  if (text.find("): ") == kNone) return false;
  std::vector<Placeholder> placeholders;
  jsonish::Value object;
  std::vector<jsonish::Value> list;
  ForEachRecord(
      text, RecordStart, [](std::string_view) { return false; },
      [&](std::string_view record) { ReadRecord(record, excerpt, placeholders, object, list); });
  return excerpt.Count() > 0;
}

}  // namespace morwick
