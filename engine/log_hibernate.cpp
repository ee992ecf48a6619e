// Hibernate's SQL log: the statement after "Hibernate:" or the
// org.hibernate.SQL logger, and binder lines "binding parameter [1] as
// [BIGINT] - [5]" or "binding parameter (1:BIGINT) <- [5]".
#include <array>
#include <vector>

#include "log_reader.h"
#include "sql_value.h"

namespace morwick {
namespace {

using namespace logs;

constexpr std::string_view kBinder = "binding parameter ";

// JDBC type names, in any letter case; every other type goes in as text.
constexpr std::array<TypeKind, 11> kTypeKinds = {{{"INTEGER", SqlValueKind::kNumber},
                                                  {"BIGINT", SqlValueKind::kNumber},
                                                  {"SMALLINT", SqlValueKind::kNumber},
                                                  {"TINYINT", SqlValueKind::kNumber},
                                                  {"NUMERIC", SqlValueKind::kNumber},
                                                  {"DECIMAL", SqlValueKind::kNumber},
                                                  {"DOUBLE", SqlValueKind::kNumber},
                                                  {"FLOAT", SqlValueKind::kNumber},
                                                  {"REAL", SqlValueKind::kNumber},
                                                  {"BOOLEAN", SqlValueKind::kBoolean},
                                                  {"BIT", SqlValueKind::kBoolean}}};

struct Binding {
  std::string_view number;
  std::string_view type;
  std::string_view value;
};

// Reads the binder on `line`, if it holds one.
bool ReadBinder(std::string_view line, Binding& out) {
  std::size_t at = line.find(kBinder);
  if (at == kNone) return false;
  at += kBinder.size();
  const std::size_t valueOpen = line.find('[', at + 1);
  const std::size_t valueClose = line.rfind(']');
  if (at >= line.size() || valueOpen == kNone || valueClose == kNone || valueClose < valueOpen) return false;
  if (line[at] == '[') {
    // [N] as [TYPE] - [VALUE]
    const std::size_t numberEnd = line.find(']', at);
    const std::size_t typeOpen = line.find(" as [", numberEnd);
    const std::size_t typeClose = typeOpen == kNone ? kNone : line.find(']', typeOpen);
    if (typeClose == kNone) return false;
    const std::size_t dash = line.find('-', typeClose);
    const std::size_t open = dash == kNone ? kNone : line.find('[', dash);
    if (open == kNone || Trim(line.substr(typeClose + 1, dash - typeClose - 1)).size() != 0 ||
        Trim(line.substr(dash + 1, open - dash - 1)).size() != 0) {
      return false;
    }
    out = {line.substr(at + 1, numberEnd - at - 1), line.substr(typeOpen + 5, typeClose - typeOpen - 5),
           line.substr(open + 1, valueClose - open - 1)};
    return true;
  }
  if (line[at] == '(') {
    // (N:TYPE) <- [VALUE]
    const std::size_t colon = line.find(':', at);
    const std::size_t close = colon == kNone ? kNone : line.find(')', colon);
    const std::size_t arrow = close == kNone ? kNone : line.find("<- [", close);
    if (arrow == kNone) return false;
    out = {line.substr(at + 1, colon - at - 1), line.substr(colon + 1, close - colon - 1),
           line.substr(arrow + 4, valueClose - arrow - 4)};
    return true;
  }
  return false;
}

// Where the statement begins on a line with a marker, or npos.
std::size_t AfterMarker(std::string_view line) {
  for (std::string_view marker : {std::string_view("[Hibernate]"), std::string_view("[org.hibernate.SQL] -")}) {
    const std::size_t at = line.find(marker);
    if (at != kNone) return at + marker.size();
  }
  if (std::size_t at = line.find("org.hibernate.SQL"); at != kNone) {
    // "org.hibernate.SQL : select" or "org.hibernate.SQL - select"; else
    // the first colon after it, as in "org.hibernate.SQL(42): select".
    at += 17;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at < line.size() && (line[at] == ':' || line[at] == '-')) return at + 1;
    const std::size_t colon = line.find(':', at);
    if (colon != kNone) return colon + 1;
  }
  for (std::size_t at = line.find("Hibernate:"); at != kNone; at = line.find("Hibernate:", at + 1)) {
    if (at == 0 || !IsNameCharacter(line[at - 1])) return at + 10;
  }
  return kNone;
}

// The statement on the marked line at `at`, which begins `from` into it:
// up to the next timestamp, binder or marker. Returns where it ends.
std::size_t MarkedStatementEnd(std::string_view text, std::size_t at) {
  std::size_t end = NextLine(text, at);
  Binding unused;
  for (; end < text.size(); end = NextLine(text, end)) {
    const std::string_view next = text.substr(end, LineEnd(text, end) - end);
    if (BeginsWithTimestamp(next) || ReadBinder(next, unused) || AfterMarker(next) != kNone) break;
  }
  return end;
}

// Without a marker: every line that holds no binder.
std::string UnmarkedStatement(std::string_view text) {
  std::string statement;
  Binding unused;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t next = NextLine(text, at);
    if (!ReadBinder(text.substr(at, LineEnd(text, at) - at), unused)) statement.append(text.substr(at, next - at));
    at = next;
  }
  return std::string(Trim(statement));
}

// The binder prints a null as "null" whatever the type; "NULL" in a
// VARCHAR is text.
SqlValueKind KindOf(const Binding& b) {
  return b.value == "null" ? SqlValueKind::kNull : KindOfType(kTypeKinds, b.type, SqlValueKind::kText);
}

struct Statement {
  std::string_view text;
  std::vector<Binding> bindings;
};

void AddExecution(std::string_view statement, const std::vector<Binding>& bindings, LogExcerpt& excerpt) {
  LogExecution& e = excerpt.Add(PlaceholderForm::kQuestionMark, QuotedBy::kAnythingButCode);
  e.statement.assign(statement);
  if (bindings.empty()) {
    // Logged without its binders (a later statement's values are not its).
    e.valuesHidden = HoldsPlaceholderSign(statement, '?');
    return;
  }
  const SqlDialect dialect = DialectOf(statement);
  e.values.Reset(PlaceholderForm::kQuestionMark, QuotedBy::kAnythingButCode, true);
  for (const Binding& b : bindings) e.values.Bind(Trim(b.number), SqlLiteral(KindOf(b), b.value, dialect));
}

}  // namespace

bool ReadHibernateLog(std::string_view text, LogExcerpt& excerpt) {
  // Without binders, only a marker tells the log (show_sql, the SQL logger).
  const bool anyBinder = text.find(kBinder) != kNone;
  if (!anyBinder && text.find("ibernate") == kNone) return false;
  // Each marked statement takes the binders after it; binders before the
  // first are the first statement's.
  std::vector<Statement> statements;
  std::vector<Binding> early;
  bool anyBinding = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::string_view line = text.substr(at, LineEnd(text, at) - at);
    Binding b;
    if (ReadBinder(line, b)) {
      (statements.empty() ? early : statements.back().bindings).push_back(b);
      anyBinding = true;
    } else if (const std::size_t from = AfterMarker(line); from != kNone) {
      const std::size_t end = MarkedStatementEnd(text, at);
      statements.push_back({StatementIn(text.substr(at + from, end - at - from), false), {}});
      at = end;
      continue;
    }
    at = NextLine(text, at);
  }
  if (!anyBinding) {
    // A marked statement logged without binders is read for what it hides;
    // one that needs no values is read as any other text.
    bool hidden = false;
    for (const Statement& st : statements) hidden = hidden || HoldsPlaceholderSign(st.text, '?');
    if (!hidden) return false;
  }

  if (statements.empty()) {
    AddExecution(UnmarkedStatement(text), early, excerpt);
    return true;
  }
  early.insert(early.end(), statements.front().bindings.begin(), statements.front().bindings.end());
  statements.front().bindings.swap(early);
  for (std::size_t k = 0; k < statements.size(); ++k) {
    // show_sql and the SQL logger print one statement twice; the copy
    // with the binders after it is the one that ran.
    if (statements[k].bindings.empty() && k + 1 < statements.size() && statements[k + 1].text == statements[k].text) {
      continue;
    }
    AddExecution(statements[k].text, statements[k].bindings, excerpt);
  }
  return true;
}

}  // namespace morwick
