#include "log_reader.h"

#include <algorithm>
#include <array>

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

// Plain loops: find_first_of tries each character against the set one by
// one, and these run over every line of every text repaired.
std::size_t LineBegin(std::string_view text, std::size_t at) {
  while (at > 0 && text[at - 1] != '\n' && text[at - 1] != '\r') --at;
  return at;
}

std::size_t LineEnd(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] != '\n' && text[at] != '\r') ++at;
  return at;
}

std::size_t NextLine(std::string_view text, std::size_t at) {
  std::size_t i = LineEnd(text, at);
  if (i < text.size() && text[i] == '\r') ++i;
  if (i < text.size() && text[i] == '\n') ++i;
  return i;
}

namespace {

constexpr std::array<std::string_view, 4> kMarkers = {"//", "--", "*", "#"};

// The marker that begins the line at `from`, after its blanks; empty when
// none does.
std::string_view MarkerOf(std::string_view line) {
  const std::string_view body = Trim(line);
  for (std::string_view m : kMarkers) {
    if (body.substr(0, m.size()) == m) return m;
  }
  return {};
}

// EF Core's own ToQueryString lines begin with "-- @name=", and are no
// publisher's comment.
bool IsEfCoreParameterLine(std::string_view line) {
  const std::string_view body = Trim(line);
  if (body.substr(0, 4) != "-- @") return false;
  const std::size_t i = lex::NameEnd(body, 4);
  return i > 4 && i < body.size() && body[i] == '=';
}

}  // namespace

bool StripCommentMarkers(std::string_view text, std::string& out) {
  // Most texts have no marker on their first line; they are told at once.
  const std::size_t first = std::min(text.find_first_not_of(" \t\r\n"), text.size());
  if (MarkerOf(text.substr(first, 2)).empty()) return false;

  std::string_view marker;
  for (std::size_t at = 0; at < text.size(); at = NextLine(text, at)) {
    const std::string_view line = text.substr(at, LineEnd(text, at) - at);
    if (Trim(line).empty()) continue;
    if (marker.empty()) {
      if (IsEfCoreParameterLine(line)) return false;
      marker = MarkerOf(line);
      if (marker.empty()) return false;
    } else if (MarkerOf(line) != marker) {
      return false;
    }
  }
  if (marker.empty()) return false;

  out.clear();
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = NextLine(text, at);
    const std::string_view line = text.substr(at, end - at);
    const std::size_t m = line.find(marker);
    if (Trim(line).empty() || m == kNone) {
      out.append(line);
    } else {
      out.append(line.substr(m + marker.size()));
    }
    at = end;
  }
  return true;
}

}  // namespace logs

namespace {

// A family that reads one statement and its values, as one execution.
template <LogReading (*Read)(std::string_view, std::string&, BoundValues&)>
bool OneExecution(std::string_view text, LogExcerpt& excerpt) {
  LogExecution& execution = excerpt.Add(PlaceholderForm::kAtName, QuotedBy::kOddQuoteCount);
  const LogReading reading = Read(text, execution.statement, execution.values);
  if (reading == LogReading::kNone) {
    excerpt.DropLast();
    return false;
  }
  execution.valuesHidden = reading == LogReading::kValuesHidden;
  return true;
}

// Every family, in the order in which they are tried: a family whose marks
// another family's text may also hold comes after that family.
// The JDBC spies come before Hibernate and MyBatis, whose lines they
// print the same executions beside; EF6 before EF Core and NHibernate,
// whose "-- @name" and "@p0 = " forms its own " (Type = " tells apart.
constexpr auto kFamilies = std::to_array<LogFamilyReader>({
    OneExecution<ReadPostgresLog>,
    ReadP6SpyLog,
    ReadLog4jdbcLog,
    ReadJdbcdslogLog,
    ReadPgJdbcLog,
    ReadEf6Log,
    OneExecution<ReadEfCoreLog>,
    OneExecution<ReadNHibernateLog>,
    OneExecution<ReadHibernateLog>,
    OneExecution<ReadMyBatisLog>,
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
  std::string stripped;
  const std::string_view plain = logs::StripCommentMarkers(text, stripped) ? std::string_view(stripped) : text;
  for (LogFamilyReader read : kFamilies) {
    if (read(plain, excerpt)) return true;
    excerpt.Clear();
  }
  return false;
}

}  // namespace morwick
