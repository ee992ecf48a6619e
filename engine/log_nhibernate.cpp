// NHibernate's SQL log: the statement, a ";", then its values as
// "@p0 = 1 [Type: Int32 (0:0:0)], @p1 = ..." (or :p0, ?p0).
#include <algorithm>
#include <array>
#include <vector>

#include "log_reader.h"
#include "sql_lex.h"
#include "sql_value.h"

namespace morwick {
namespace {

using namespace logs;

// NHibernate's type names, in any letter case. The log writes every other
// type's value as SQL already (numbers, 0x binaries).
constexpr std::array<TypeKind, 13> kTypeKinds = {{{"STRING", SqlValueKind::kText},
                                                  {"ANSISTRING", SqlValueKind::kText},
                                                  {"STRINGFIXEDLENGTH", SqlValueKind::kText},
                                                  {"ANSISTRINGFIXEDLENGTH", SqlValueKind::kText},
                                                  {"GUID", SqlValueKind::kText},
                                                  {"DATETIME", SqlValueKind::kText},
                                                  {"DATETIME2", SqlValueKind::kText},
                                                  {"DATETIMEOFFSET", SqlValueKind::kText},
                                                  {"DATE", SqlValueKind::kText},
                                                  {"TIME", SqlValueKind::kText},
                                                  {"TIMESPAN", SqlValueKind::kText},
                                                  {"XML", SqlValueKind::kText},
                                                  {"BOOLEAN", SqlValueKind::kBoolean}}};

// The ";" that ends a statement: the first one from `from` followed, past
// blanks, by the first value; the offset of that value, or npos.
std::size_t FindValuesStart(std::string_view text, std::size_t from, std::size_t* semicolon) {
  for (std::size_t at = text.find(';', from); at != kNone; at = text.find(';', at + 1)) {
    std::size_t i = at + 1;
    while (i < text.size() && IsBlank(text[i])) ++i;
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("@p0 = ") || rest.starts_with(":p0 = ") || rest.starts_with("?p0 = ")) {
      *semicolon = at;
      return i;
    }
  }
  return kNone;
}

// "command 3:" of a batch at `at`; returns the offset after it, or npos.
std::size_t AfterCommandMark(std::string_view text, std::size_t at) {
  if (text.compare(at, 8, "command ") != 0) return kNone;
  std::size_t i = at + 8;
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i > at + 8 && i < text.size() && text[i] == ':' ? i + 1 : kNone;
}

// The logger's name as log4net, NLog and Serilog print it at `at`
// ("NHibernate.SQL - ", "NHibernate.SQL|", "NHibernate.SQL [(null)] - "):
// the offset after the separator that follows it, or npos.
std::size_t AfterLoggerName(std::string_view text, std::size_t at) {
  constexpr std::string_view kLogger = "NHibernate.SQL";
  if (text.compare(at, kLogger.size(), kLogger) != 0) return kNone;
  std::size_t i = at + kLogger.size();
  const auto skipBlanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  skipBlanks();
  // log4net's context, "[(null)]", may stand between the name and the separator.
  if (i < text.size() && text[i] == '[') {
    const std::size_t close = text.find(']', i);
    if (close == kNone || close > LineEnd(text, i)) return kNone;
    i = close + 1;
    skipBlanks();
  }
  return i < text.size() && (text[i] == '-' || text[i] == '|' || text[i] == ':') ? i + 1 : kNone;
}

// Where each statement in `part` begins, just after its mark: a batch's
// "command N:" marks when it has any, else the logger's "NHibernate:" or
// its name with a logging library's separator after it.
void FindStatementMarks(std::string_view part, std::vector<std::size_t>& marks) {
  marks.clear();
  for (std::size_t at = part.find("command "); at != kNone; at = part.find("command ", at + 1)) {
    if (const std::size_t after = AfterCommandMark(part, at); after != kNone) marks.push_back(after);
  }
  if (!marks.empty()) return;
  for (std::size_t at = part.find("NHibernate"); at != kNone; at = part.find("NHibernate", at + 1)) {
    if (part.compare(at, 11, "NHibernate:") == 0) {
      marks.push_back(at + 11);
    } else if (const std::size_t after = AfterLoggerName(part, at); after != kNone) {
      marks.push_back(after);
    }
  }
}

// Text is logged in quotes, those inside it not doubled. @ names are SQL
// Server's, whose driver sends text as nvarchar but AnsiString as varchar;
// :p0 and ?p0 other databases'.
std::string Value(std::string_view name, std::string_view value, std::string_view type) {
  if (value == "NULL") return SqlLiteral(SqlValueKind::kNull, value);
  const SqlValueKind kind = KindOfType(kTypeKinds, type, SqlValueKind::kRaw);
  const SqlDialect dialect = name.starts_with('@') ? SqlDialect::kSqlServer : SqlDialect::kStandard;
  const bool ansi = type.size() >= 4 && SameIgnoringCase(type.substr(0, 4), "ANSI");
  return SqlLiteral(kind, kind == SqlValueKind::kText ? WithoutQuotes(value) : value, dialect,
                    ansi ? TextPrefix::kNone : TextPrefixOf(dialect));
}

// Binds the values from `at` ("@p0 = 1 [Type: Int32 (0:0:0)], ...");
// returns where they end.
std::size_t ReadValues(std::string_view text, std::size_t at, BoundValues& values) {
  std::size_t end = at;
  for (;;) {
    const std::size_t equals = text.find(" = ", at);
    const std::size_t typeTag = equals == kNone ? kNone : text.find(" [Type: ", equals + 3);
    if (typeTag == kNone) break;
    const std::size_t typeFrom = typeTag + 8;
    const std::size_t typeEnd = lex::NameEnd(text, typeFrom);
    const std::size_t close = text.find(']', typeEnd);
    if (close == kNone) break;
    const std::string_view name = text.substr(at, equals - at);
    values.Bind(name, Value(name, text.substr(equals + 3, typeTag - equals - 3), text.substr(typeFrom, typeEnd - typeFrom)));
    end = close + 1;
    if (text.compare(close + 1, 2, ", ") != 0) break;
    at = close + 3;
  }
  return end;
}

// Statements logged without values between `from` and `to`, each from its
// mark to the next; what stands before the first mark is no statement.
// Returns where the last statement begins (its mark), or `from` without one.
std::size_t AddStatementsWithoutValues(std::string_view text, std::size_t from, std::size_t to, bool lastHasValues,
                                       std::vector<std::size_t>& marks, LogExcerpt& excerpt) {
  const std::string_view part = text.substr(from, to - from);
  FindStatementMarks(part, marks);
  const std::size_t withoutValues = lastHasValues && !marks.empty() ? marks.size() - 1 : marks.size();
  for (std::size_t k = 0; k < withoutValues; ++k) {
    const std::size_t end = k + 1 < marks.size() ? LineBegin(part, marks[k + 1]) : part.size();
    LogExecution& e = excerpt.Add(PlaceholderForm::kPrefixedName, QuotedBy::kAnythingButCode);
    e.statement.assign(StatementIn(part.substr(marks[k], std::max(end, marks[k]) - marks[k]), false));
  }
  return marks.empty() ? from : from + marks.back();
}

}  // namespace

bool ReadNHibernateLog(std::string_view text, LogExcerpt& excerpt) {
  std::size_t semicolon = kNone;
  std::size_t at = FindValuesStart(text, 0, &semicolon);
  if (at == kNone) return false;

  // Each list of values closes the statement before it; between one list
  // and the next statement there may be statements that bound nothing.
  std::vector<std::size_t> marks;
  std::size_t from = 0;
  while (at != kNone) {
    const std::size_t start = AddStatementsWithoutValues(text, from, semicolon, true, marks, excerpt);
    LogExecution& e = excerpt.Add(PlaceholderForm::kPrefixedName, QuotedBy::kAnythingButCode);
    e.statement.assign(StatementIn(text.substr(start, semicolon - start), false));
    from = ReadValues(text, at, e.values);
    at = FindValuesStart(text, from, &semicolon);
  }
  AddStatementsWithoutValues(text, from, text.size(), false, marks, excerpt);
  return true;
}

}  // namespace morwick
