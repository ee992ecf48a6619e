// The PostgreSQL JDBC driver's protocol trace: "FE=> Parse(stmt=S_1,
// query="... $1 ...",oids={23})" prepares a statement, and each
// "FE=> Bind(stmt=S_1,portal=null,$1=<5>:B:23)" after it runs it once with
// its values; "FE=> SimpleQuery(query="...")" runs a statement as it is.
#include <string>
#include <unordered_map>

#include "log_reader.h"
#include "sql_lex.h"
#include "sql_value.h"

namespace morwick {
namespace {

using namespace logs;

constexpr std::string_view kParse = "FE=> Parse(stmt=";
constexpr std::string_view kBind = "FE=> Bind(stmt=";
constexpr std::string_view kSimpleQuery = "FE=> SimpleQuery(query=\"";
constexpr std::string_view kQuery = ",query=\"";
// The driver does not escape the statement's own double quotes: it ends at
// the quote that the list of types follows, or the parenthesis that closes
// a simple query.
constexpr std::string_view kQueryEnd = "\",oids={";
constexpr std::string_view kSimpleQueryEnd = "\")";

// The statement's name from `at` to the comma after it.
std::string_view NameAt(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && text[end] != ',' && text[end] != ')' && !IsBlank(text[end])) ++end;
  return text.substr(at, end - at);
}

// The value in <...> at `open`: what it holds and the offset just after
// its ">". The driver writes it as SQL, a literal with any '' or \ inside,
// so a quoted one ends where the lexer ends it.
bool ReadValue(std::string_view text, std::size_t open, std::string_view& value, std::size_t& after) {
  if (open >= text.size() || text[open] != '<') return false;
  std::size_t i = open + 1;
  for (;;) {
    if (i >= text.size()) return false;
    const char c = text[i];
    if (c == '>') break;
    if (c == '\r' || c == '\n') return false;
    if (c == '\'') {
      const bool escape = i > open + 1 && (text[i - 1] == 'E' || text[i - 1] == 'e');
      i = escape ? lex::EscapeStringEnd(text, i) : lex::LiteralEnd(text, i);
      if (i == lex::kNone) return false;
    } else {
      ++i;
    }
  }
  value = text.substr(open + 1, i - open - 1);
  after = i + 1;
  return true;
}

// The values of the Bind whose list begins at `at` ("$1=<...>,$2=<...>)"):
// each as the driver wrote it, NULL as NULL; a "?" is a value it does not
// know.
void BindValues(std::string_view text, std::size_t at, LogExecution& execution) {
  while (at < text.size() && text[at] == '$') {
    const std::size_t digits = at + 1;
    std::size_t i = digits;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == digits || i >= text.size() || text[i] != '=') return;
    std::string_view value;
    std::size_t after = kNone;
    if (!ReadValue(text, i + 1, value, after)) return;
    const std::string_view number = text.substr(digits, i - digits);
    if (value == "?") {
      execution.valuesHidden = true;
    } else if (value == "NULL") {
      execution.values.Bind(number, SqlLiteral(SqlValueKind::kNull, value));
    } else {
      execution.values.Bind(number, SqlLiteral(SqlValueKind::kRaw, value));
    }
    // Newer drivers add the value's form and type: ":B:23", ":T:0".
    while (after < text.size() && text[after] == ':') {
      ++after;
      while (after < text.size() && text[after] != ':' && text[after] != ',' && text[after] != ')' &&
             !IsBlank(text[after])) {
        ++after;
      }
    }
    if (after >= text.size() || text[after] != ',') return;
    at = after + 1;
  }
}

// A placeholder of the statement in code without its value leaves the run
// short of values.
bool LacksValues(const LogExecution& execution) {
  const std::string_view statement = execution.statement;
  lex::CodeScan scan(statement, lex::kPostgresSql);
  for (std::size_t d = statement.find('$'); d != kNone; d = statement.find('$', d + 1)) {
    const std::size_t digits = d + 1;
    const std::size_t end = lex::NameEnd(statement, digits);
    if (end == digits || !IsDigit(statement[digits]) || !scan.InCode(d)) continue;
    std::string_view unused;
    if (execution.values.Find(statement.substr(digits, end - digits), &unused) != BoundValues::Lookup::kValue) {
      return true;
    }
  }
  return false;
}

// The first `needle` at or after `from`, for a `from` that only moves
// forward: a search that failed, or found one further on, is not run
// again, so a paste of records that lack their ends costs one pass over
// the text, not one per record.
class ForwardFind {
 public:
  ForwardFind(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}
  std::size_t From(std::size_t from) {
    if (!searched_ || (found_ != kNone && found_ < from)) found_ = text_.find(needle_, from);
    searched_ = true;
    return found_;
  }

 private:
  std::string_view text_;
  std::string_view needle_;
  std::size_t found_ = kNone;
  bool searched_ = false;
};

}  // namespace

bool ReadPgJdbcLog(std::string_view text, LogExcerpt& excerpt) {
  if (text.find("FE=> ") == kNone) return false;
  // Each name's statement as last prepared: the unnamed one ("null") is
  // prepared again before each run, a named one once for many.
  std::unordered_map<std::string_view, std::string_view> prepared;
  bool recognised = false;
  ForwardFind queryEnd(text, kQueryEnd);
  ForwardFind simpleQueryEnd(text, kSimpleQueryEnd);
  // Each record begins on a line of its own; a statement may span lines.
  for (std::size_t at = text.find("FE=> "); at != kNone; at = text.find("FE=> ", at + 1)) {
    if (text.compare(at, kParse.size(), kParse) == 0) {
      const std::size_t nameAt = at + kParse.size();
      const std::string_view name = NameAt(text, nameAt);
      const std::size_t queryAt = nameAt + name.size();
      if (text.compare(queryAt, kQuery.size(), kQuery) != 0) continue;
      const std::size_t from = queryAt + kQuery.size();
      const std::size_t end = queryEnd.From(from);
      if (end == kNone) continue;
      prepared[name] = text.substr(from, end - from);
      recognised = true;
      at = end;
    } else if (text.compare(at, kBind.size(), kBind) == 0) {
      const std::size_t nameAt = at + kBind.size();
      const std::string_view name = NameAt(text, nameAt);
      const auto statement = prepared.find(name);
      if (statement == prepared.end()) continue;
      recognised = true;
      LogExecution& execution = excerpt.Add(PlaceholderForm::kDollarNumber, QuotedBy::kAnythingButCode);
      execution.statement = Trim(statement->second);
      // ",portal=<name>," then the values.
      std::size_t list = nameAt + name.size();
      if (text.compare(list, 8, ",portal=") == 0) list += 8 + NameAt(text, list + 8).size();
      if (list < text.size() && text[list] == ',') BindValues(text, list + 1, execution);
      execution.valuesHidden = execution.valuesHidden || LacksValues(execution);
    } else if (text.compare(at, kSimpleQuery.size(), kSimpleQuery) == 0) {
      const std::size_t from = at + kSimpleQuery.size();
      const std::size_t end = simpleQueryEnd.From(from);
      if (end == kNone) continue;
      recognised = true;
      excerpt.Add(PlaceholderForm::kDollarNumber, QuotedBy::kAnythingButCode).statement = Trim(text.substr(from, end - from));
      at = end;
    }
  }
  // Statements prepared and never run show no execution.
  return recognised && excerpt.Count() > 0;
}

}  // namespace morwick
