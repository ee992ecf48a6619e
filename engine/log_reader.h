// Reads a statement and its parameter values from what an ORM or a database
// server logs, where the two are printed apart: one reader per family of
// logs, tried in a fixed order, and the text helpers they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bound_values.h"
#include "log_excerpt.h"
#include "sql_value.h"

namespace morwick {

enum class LogReading : std::uint8_t {
  kNone,          // no family recognises the text
  kRead,          // `statement` and the values are read
  kValuesHidden,  // read, but the log shows no values to put in
};

inline constexpr std::string_view kValuesHiddenMessage = "The log does not show the parameter values.";

// Tries the families in turn, after taking off comment markers that a
// publisher put in front of every line; the first that recognises the text
// reads every execution it shows into `excerpt`. False when none does.
bool ReadLogExcerpt(std::string_view text, LogExcerpt& excerpt);

// A family's reader: true when it recognises the text, and then `excerpt`
// holds every execution the text shows, in the order logged, each leaving
// its statement with its placeholders and binding the values by the key
// its placeholder form uses. False leaves `excerpt` as it was.
using LogFamilyReader = bool (*)(std::string_view text, LogExcerpt& excerpt);

// The families that read one execution, in the order in which they are
// tried.
LogReading ReadPostgresLog(std::string_view text, std::string& statement, BoundValues& values);
LogReading ReadEfCoreLog(std::string_view text, std::string& statement, BoundValues& values);
LogReading ReadNHibernateLog(std::string_view text, std::string& statement, BoundValues& values);
LogReading ReadHibernateLog(std::string_view text, std::string& statement, BoundValues& values);
LogReading ReadMyBatisLog(std::string_view text, std::string& statement, BoundValues& values);

bool ReadSqlAlchemyLog(std::string_view text, LogExcerpt& excerpt);
bool ReadDjangoLog(std::string_view text, LogExcerpt& excerpt);
bool ReadTypeOrmLog(std::string_view text, LogExcerpt& excerpt);
bool ReadSequelizeLog(std::string_view text, LogExcerpt& excerpt);
bool ReadPrismaLog(std::string_view text, LogExcerpt& excerpt);
bool ReadDoctrineLog(std::string_view text, LogExcerpt& excerpt);
bool ReadLaravelLog(std::string_view text, LogExcerpt& excerpt);
bool ReadRailsLog(std::string_view text, LogExcerpt& excerpt);
bool ReadKnexLog(std::string_view text, LogExcerpt& excerpt);
bool ReadGormLog(std::string_view text, LogExcerpt& excerpt);
bool ReadGoSqlLog(std::string_view text, LogExcerpt& excerpt);
bool ReadP6SpyLog(std::string_view text, LogExcerpt& excerpt);
bool ReadLog4jdbcLog(std::string_view text, LogExcerpt& excerpt);
bool ReadJdbcdslogLog(std::string_view text, LogExcerpt& excerpt);
bool ReadPgJdbcLog(std::string_view text, LogExcerpt& excerpt);
bool ReadEf6Log(std::string_view text, LogExcerpt& excerpt);

namespace logs {

constexpr std::size_t kNone = std::string_view::npos;

// Without blanks (space, TAB, CR, LF) at either end.
std::string_view Trim(std::string_view text);
// The offset where the line holding `at` begins, and where it ends (at its
// CR or LF, or the end of the text).
std::size_t LineBegin(std::string_view text, std::size_t at);
std::size_t LineEnd(std::string_view text, std::size_t at);
// The offset of the next line after the one holding `at`, or the text's end.
std::size_t NextLine(std::string_view text, std::size_t at);

// `value` as an SQL string literal: in single quotes, each quote doubled.
// The EF Core reader still calls it by this name.
inline std::string Literal(std::string_view value) { return SqlLiteral(SqlValueKind::kText, value); }

// When every non-blank line begins with the same comment marker (//, --, *
// or #, blanks before it), `out` receives the text with it taken off, and
// the result is true.
bool StripCommentMarkers(std::string_view text, std::string& out);

}  // namespace logs
}  // namespace morwick
