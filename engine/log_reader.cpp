#include "log_reader.h"

#include "byte_scan.h"
#include "sql_lex.h"

namespace morwick {
namespace logs {

std::string_view Trim(std::string_view text) {
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

std::string_view StatementIn(std::string_view text, bool beginsLine) {
  const std::string_view body = Trim(text);
  if (body.empty()) return body;
  const std::size_t bodyAt = static_cast<std::size_t>(body.data() - text.data());
  const std::size_t lineAt = LineBegin(text, bodyAt);
  // A first line of its own begins after a line end, or where the text
  // does when that is a line's start.
  const bool ownLine = lineAt > 0 || beginsLine;
  const std::size_t from = ownLine ? lineAt : bodyAt;
  return text.substr(from, bodyAt + body.size() - from);
}

// Not find_first_of, which tries each character against the set one by
// one: these run over every line of every text repaired.
std::size_t LineBegin(std::string_view text, std::size_t at) {
  while (at > 0 && text[at - 1] != '\n' && text[at - 1] != '\r') --at;
  return at;
}

// Every family looks for line ends over the whole text before it knows
// the text is its own: the line end is found sixteen bytes at a time.
std::size_t LineEnd(std::string_view text, std::size_t at) {
  static const ByteSet kLineBreaks{'\n', '\r'};
  if (at >= text.size()) return at;
  const std::size_t end = kLineBreaks.FindFirst(text, at, text.size());
  return end == ByteSet::npos ? text.size() : end;
}

std::size_t NextLine(std::string_view text, std::size_t at) {
  std::size_t i = LineEnd(text, at);
  if (i < text.size() && text[i] == '\r') ++i;
  if (i < text.size() && text[i] == '\n') ++i;
  return i;
}

bool BeginsWithTimestamp(std::string_view line) {
  const auto digits = [&](std::size_t from, std::size_t n) {
    if (line.size() < from + n) return false;
    for (std::size_t i = from; i < from + n; ++i) {
      if (!IsDigit(line[i])) return false;
    }
    return true;
  };
  if (digits(0, 4) && line.size() > 10 && line[4] == '-' && digits(5, 2) && line[7] == '-' && digits(8, 2)) return true;
  return digits(0, 2) && line.size() > 7 && line[2] == ':' && digits(3, 2) && line[5] == ':' && digits(6, 2);
}

bool HoldsPlaceholderSign(std::string_view statement, char sign, bool digitAfter) {
  lex::CodeScan scan(statement);
  for (std::size_t at = statement.find(sign); at != kNone; at = statement.find(sign, at + 1)) {
    if (digitAfter && (at + 1 >= statement.size() || !IsDigit(statement[at + 1]))) continue;
    if (scan.InCode(at)) return true;
  }
  return false;
}

}  // namespace logs

namespace {

// Every family, in the order in which they are tried: a family whose marks
// another family's text may also hold comes after that family.
// The JDBC spies come before Hibernate and MyBatis, whose lines they
// print the same executions beside; EF6 before EF Core and NHibernate,
// whose "-- @name" and "@p0 = " forms its own " (Type = " tells apart.
constexpr auto kFamilies = std::to_array<LogFamilyReader>({
    ReadPostgresLog,
    ReadP6SpyLog,
    ReadLog4jdbcLog,
    ReadJdbcdslogLog,
    ReadPgJdbcLog,
    ReadEf6Log,
    ReadEfCoreLog,
    ReadNHibernateLog,
    ReadHibernateLog,
    ReadMyBatisLog,
    ReadSqlAlchemyLog,
    ReadDjangoLog,
    ReadTypeOrmLog,
    ReadSequelizeLog,
    ReadPrismaLog,
    ReadDoctrineLog,
    ReadLaravelLog,
    ReadRailsLog,
    ReadKnexLog,
    ReadGormLog,
    ReadGoSqlLog,
});

}  // namespace

bool ReadLogExcerpt(std::string_view text, LogExcerpt& excerpt) {
  excerpt.Clear();
  std::string plainText;
  const std::string_view plain = logs::TakeOffDecorations(text, plainText) ? std::string_view(plainText) : text;
  for (LogFamilyReader read : kFamilies) {
    if (read(plain, excerpt)) return true;
    excerpt.Clear();
  }
  return false;
}

}  // namespace morwick
