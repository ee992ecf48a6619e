// NHibernate's SQL log: the statement, a ";", then its values as
// "@p0 = 1 [Type: Int32 (0:0:0)], @p1 = ..." (or :p0, ?p0).
#include <array>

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

// The ";" that ends the statement: the first one followed, past blanks, by
// the first value.
std::size_t FindValuesStart(std::string_view text, std::size_t* semicolon) {
  for (std::size_t at = text.find(';'); at != kNone; at = text.find(';', at + 1)) {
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

// Text is logged in quotes, those inside it not doubled. @ names are SQL
// Server's, :p0 and ?p0 other databases'.
std::string Value(std::string_view name, std::string_view value, std::string_view type) {
  if (value == "NULL") return SqlLiteral(SqlValueKind::kNull, value);
  const SqlValueKind kind = KindOfType(kTypeKinds, type, SqlValueKind::kRaw);
  const SqlDialect dialect = name.starts_with('@') ? SqlDialect::kSqlServer : SqlDialect::kStandard;
  return SqlLiteral(kind, kind == SqlValueKind::kText ? WithoutQuotes(value) : value, dialect);
}

}  // namespace

LogReading ReadNHibernateLog(std::string_view text, std::string& statement, BoundValues& values) {
  std::size_t semicolon = kNone;
  std::size_t at = FindValuesStart(text, &semicolon);
  if (at == kNone) return LogReading::kNone;

  // Only the first command of a batch is read.
  std::size_t from = 0;
  const std::size_t batch = text.rfind("command 0:", semicolon);
  const std::size_t logger = text.rfind("NHibernate:", semicolon);
  if (batch != kNone) {
    from = batch + 10;
  } else if (logger != kNone) {
    from = logger + 11;
  }
  statement.assign(Trim(text.substr(from, semicolon - from)));

  values.Reset(PlaceholderForm::kPrefixedName, QuotedBy::kAnythingButCode);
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
    if (text.compare(close + 1, 2, ", ") != 0) break;
    at = close + 3;
  }
  return LogReading::kRead;
}

}  // namespace morwick
