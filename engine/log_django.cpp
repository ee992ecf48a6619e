// Django's django.db.backends log: "(0.001) <SQL>; args=(…); alias=default",
// the SQL as the driver interpolated it, or, from a later 1.x base backend,
// "QUERY = u'… %s …' - PARAMS = (…)" with the values apart.
#include <string>

#include "log_reader.h"
#include "log_values_python.h"
#include "sql_lex.h"

namespace morwick {
namespace {

using namespace logs;

constexpr std::string_view kArgs = "; args=";
constexpr std::string_view kAlias = "; alias=";
constexpr std::string_view kQuery = "QUERY = ";
constexpr std::string_view kParams = " - PARAMS = ";

// The end of the duration "(0.001) " that opens a record, the first in
// [from, to); kNone when there is none.
std::size_t DurationEnd(std::string_view text, std::size_t from, std::size_t to) {
  for (std::size_t at = text.find('(', from); at != kNone && at < to; at = text.find('(', at + 1)) {
    std::size_t i = at + 1;
    const std::size_t whole = i;
    while (i < to && IsDigit(text[i])) ++i;
    if (i == whole || i >= to || text[i] != '.') continue;
    const std::size_t fraction = ++i;
    while (i < to && IsDigit(text[i])) ++i;
    if (i == fraction || i + 1 >= to || text[i] != ')' || text[i + 1] != ' ') continue;
    return i + 2;
  }
  return kNone;
}

// Django 1.x on SQLite put the values in without quotes: a text argument
// that stands in the SQL bare but nowhere quoted. No reading can tell where
// such a value ends.
bool IsUnquotedForm(std::string_view sql, const pyrepr::Value& args) {
  for (const pyrepr::Value& item : args.items) {
    if (item.shape != pyrepr::Shape::kString || item.text.empty()) continue;
    if (item.text.find_first_of("'\\") != kNone) continue;
    const std::string quoted = "'" + item.text + "'";
    if (sql.find(quoted) == kNone && sql.find(item.text) != kNone) return true;
  }
  return false;
}

bool IsSet(const pyrepr::Value& v) {
  return v.shape == pyrepr::Shape::kTuple || v.shape == pyrepr::Shape::kList || v.shape == pyrepr::Shape::kDict;
}

// executemany logs the SQL with its placeholders and a list of sets.
bool IsManySets(const pyrepr::Value& v) {
  if ((v.shape != pyrepr::Shape::kList && v.shape != pyrepr::Shape::kTuple) || v.items.empty()) return false;
  for (const pyrepr::Value& item : v.items) {
    if (!IsSet(item) && item.shape != pyrepr::Shape::kCut) return false;
  }
  return true;
}

// "QUERY = u'…' - PARAMS = (…)": the statement with %s and its values.
bool ReadQueryForm(std::string_view sql, LogExcerpt& excerpt) {
  pyrepr::Value query;
  const std::size_t end = pyrepr::Read(sql, kQuery.size(), query);
  if (end == pyrepr::kNone || query.shape != pyrepr::Shape::kString) return false;
  pyrepr::Value params;
  const bool shown = sql.compare(end, kParams.size(), kParams) == 0 &&
                     pyrepr::Read(sql, end + kParams.size(), params) != pyrepr::kNone && IsSet(params);
  pyrepr::AddExecution(excerpt, query.text, shown ? &params : nullptr, true);
  return true;
}

}  // namespace

bool ReadDjangoLog(std::string_view text, LogExcerpt& excerpt) {
  const std::size_t before = excerpt.Count();
  std::size_t from = 0;
  for (std::size_t args = text.find(kArgs); args != kNone; args = text.find(kArgs, from)) {
    const std::size_t begin = DurationEnd(text, from, args);
    pyrepr::Value values;
    std::size_t end = pyrepr::Read(text, args + kArgs.size(), values);
    if (end == pyrepr::kNone) end = LineEnd(text, args);
    if (text.compare(end, kAlias.size(), kAlias) == 0) end = lex::NameEnd(text, end + kAlias.size());
    from = end;
    if (begin == kNone) continue;
    const std::string_view sql = Trim(text.substr(begin, args - begin));
    if (sql.substr(0, kQuery.size()) == kQuery && ReadQueryForm(sql, excerpt)) continue;
    if (IsUnquotedForm(sql, values)) {
      while (excerpt.Count() > before) excerpt.DropLast();
      return false;
    }
    if (IsSet(values) && pyrepr::HoldsPlaceholder(sql, true)) {
      if (IsManySets(values)) {
        for (const pyrepr::Value& set : values.items) pyrepr::AddExecution(excerpt, sql, IsSet(set) ? &set : nullptr, true);
      } else {
        pyrepr::AddExecution(excerpt, sql, &values, true);
      }
      continue;
    }
    // The driver put the values in already.
    LogExecution& e = excerpt.Add(PlaceholderForm::kPercentS, QuotedBy::kAnythingButCode);
    e.statement.assign(sql);
  }
  return excerpt.Count() > before;
}

}  // namespace morwick
