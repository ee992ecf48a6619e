// Doctrine DBAL's logging middleware, as Monolog writes it:
// "doctrine.DEBUG: Executing statement: <SQL> (parameters: array{"1":5},
// types: array{"1":1}) {"sql":…} []", and "Executing query: <SQL>" for a
// statement without parameters. The JSON context after it repeats the SQL
// and is never read as a second execution.
#include <array>
#include <vector>

#include "log_placeholders.h"
#include "log_reader.h"
#include "log_values_json.h"

namespace morwick {
namespace {

using namespace logs;

constexpr std::array<std::string_view, 2> kMarks = {"Executing statement: ", "Executing query: "};
constexpr std::string_view kParameters = "(parameters: ";
constexpr std::string_view kTypes = ", types: ";
constexpr std::string_view kContext = " {\"sql\":";
// DBAL's ParameterType::INTEGER: a value of that type goes in bare even
// when PHP held it as a string.
constexpr std::string_view kIntegerType = "1";

std::size_t RecordStart(std::string_view line) {
  for (std::string_view mark : kMarks) {
    const std::size_t at = line.find(mark);
    if (at != kNone && (at == 0 || line[at - 1] == ' ')) return at + mark.size();
  }
  return kNone;
}

// PsrLogMessageProcessor writes an array as "array" and its JSON.
std::size_t ParseArray(std::string_view text, std::size_t at, jsonish::Value& out) {
  if (text.substr(at, 5) == "array") at += 5;
  const std::size_t end = jsonish::Parse(text, at, {}, out);
  if (end == jsonish::kNone || (out.kind != jsonish::Kind::kObject && out.kind != jsonish::Kind::kArray)) {
    return jsonish::kNone;
  }
  return end;
}

bool AllDigits(std::string_view key) {
  return !key.empty() && key.find_first_not_of("0123456789") == std::string_view::npos;
}

// The decimal number one above `digits`, carried by hand so that no key is
// too long for it.
std::string NextNumber(std::string_view digits) {
  std::string out(digits);
  std::size_t i = out.size();
  while (i > 0 && out[i - 1] == '9') out[--i] = '0';
  if (i == 0) {
    out.insert(out.begin(), '1');
  } else {
    ++out[i - 1];
  }
  return out;
}

class Reader {
 public:
  explicit Reader(LogExcerpt& excerpt) : excerpt_(excerpt) {}

  void Record(std::string_view record) {
    std::size_t sqlEnd = kNone;
    bool shown = false;
    for (std::size_t at = record.find(kParameters); at != kNone; at = record.find(kParameters, at + 1)) {
      const std::size_t end = ParseArray(record, at + kParameters.size(), params_);
      if (end == kNone) continue;
      sqlEnd = at;
      shown = true;
      types_ = jsonish::Value{};
      if (record.substr(end, kTypes.size()) == kTypes) ParseArray(record, end + kTypes.size(), types_);
      break;
    }
    if (!shown) sqlEnd = record.find(kContext);
    std::string_view sql = Trim(record.substr(0, sqlEnd));
    // Monolog's empty context and extra, when no context came.
    while (sql.size() > 3 && sql.substr(sql.size() - 3) == " []") sql = Trim(sql.substr(0, sql.size() - 3));
    if (sql.empty()) return;
    Execution(sql, shown);
  }

 private:
  void Execution(std::string_view sql, bool shown) {
    bool named = false;
    for (const std::string& key : params_.keys) named = named || !AllDigits(key);
    const PlaceholderForm form = shown && named ? PlaceholderForm::kPrefixedName : PlaceholderForm::kQuestionMark;
    LogExecution& e = excerpt_.Add(form, QuotedBy::kAnythingButCode);
    e.statement.assign(sql);
    if (form == PlaceholderForm::kQuestionMark) FindPlaceholders(sql, form, placeholders_);
    if (shown) {
      const SqlDialect dialect = DialectOf(sql);
      // Statement::bindValue counts from 1; a PHP list passed whole counts
      // from 0.
      bool fromZero = params_.kind == jsonish::Kind::kArray;
      for (const std::string& key : params_.keys) fromZero = fromZero || key == "0";
      for (std::size_t k = 0; k < params_.items.size(); ++k) {
        std::string key;
        if (params_.kind == jsonish::Kind::kArray) {
          key = std::to_string(k + 1);
        } else if (named) {
          if (params_.keys[k].empty()) continue;
          key = params_.keys[k].front() == ':' ? params_.keys[k] : ":" + params_.keys[k];
        } else {
          key = fromZero ? NextNumber(params_.keys[k]) : params_.keys[k];
        }
        e.values.Bind(key, Literal(params_.items[k], TypeOf(k), dialect));
      }
    }
    e.valuesHidden = AnyUnbound(placeholders_, e.values);
    placeholders_.clear();
  }

  // The type given for the k-th parameter, by the same key or place.
  std::string_view TypeOf(std::size_t k) const {
    if (params_.kind == jsonish::Kind::kObject && types_.kind == jsonish::Kind::kObject) {
      for (std::size_t t = 0; t < types_.keys.size(); ++t) {
        if (types_.keys[t] == params_.keys[k]) return types_.items[t].text;
      }
      return {};
    }
    return k < types_.items.size() ? std::string_view(types_.items[k].text) : std::string_view();
  }

  // Bare when JSON holds a number or the type is INTEGER and the text a
  // number; otherwise as the JSON kind says.
  static std::string Literal(const jsonish::Value& value, std::string_view type, SqlDialect dialect) {
    if (value.kind == jsonish::Kind::kString && type == kIntegerType && jsonish::IsNumberText(value.text)) {
      return SqlLiteral(SqlValueKind::kNumber, value.text, dialect);
    }
    return jsonish::Literal(value, dialect);
  }

  LogExcerpt& excerpt_;
  jsonish::Value params_;
  jsonish::Value types_;
  std::vector<Placeholder> placeholders_;
};

bool HoldsMarks(std::string_view text) {
  return text.find("Executing statement: ") != kNone || text.find("doctrine.") != kNone;
}

}  // namespace

bool ReadDoctrineLog(std::string_view text, LogExcerpt& excerpt) {
  if (!HoldsMarks(text)) return false;
  Reader reader(excerpt);
  ForEachRecord(
      text, RecordStart, [](std::string_view) { return false; },
      [&](std::string_view record) { reader.Record(record); });
  return excerpt.Count() > 0;
}

}  // namespace morwick
