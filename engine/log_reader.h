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

inline constexpr std::string_view kValuesHiddenMessage = "The log does not show the parameter values.";

// Tries the families in turn, after taking off what consoles and publishers
// put round the log (logs::TakeOffDecorations); the first that recognises the text
// reads every execution it shows into `excerpt`. False when none does.
bool ReadLogExcerpt(std::string_view text, LogExcerpt& excerpt);

// A family's reader: true when it recognises the text, and then `excerpt`
// holds every execution the text shows, in the order logged, each leaving
// its statement with its placeholders and binding the values by the key
// its placeholder form uses. False leaves `excerpt` as it was.
using LogFamilyReader = bool (*)(std::string_view text, LogExcerpt& excerpt);

// The families, in the order in which they are tried.
bool ReadPostgresLog(std::string_view text, LogExcerpt& excerpt);
bool ReadEfCoreLog(std::string_view text, LogExcerpt& excerpt);
bool ReadNHibernateLog(std::string_view text, LogExcerpt& excerpt);
bool ReadHibernateLog(std::string_view text, LogExcerpt& excerpt);
bool ReadMyBatisLog(std::string_view text, LogExcerpt& excerpt);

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

// Where a statement stands in `text`, which begins just after the reader's
// mark (`beginsLine` false) or at the start of a line (true): without
// blanks after its end, and with the blanks before its first line where
// that line is its own, as the log indented it; the layout takes off the
// indentation its lines share. Blanks after a mark on the mark's line and
// lines holding only blanks before it go.
std::string_view StatementIn(std::string_view text, bool beginsLine);
// The offset where the line holding `at` begins, and where it ends (at its
// CR or LF, or the end of the text).
std::size_t LineBegin(std::string_view text, std::size_t at);
std::size_t LineEnd(std::string_view text, std::size_t at);
// The offset of the next line after the one holding `at`, or the text's end.
std::size_t NextLine(std::string_view text, std::size_t at);

// Whether `line` begins with a date (2023-04-08, then anything) or a time
// of day (15:24:25): the first line of most loggers' records.
bool BeginsWithTimestamp(std::string_view line);

// Reads a log whose records each open on a line that a mark begins, and
// run to the next such line, a line that `endsRecord` says ends one, or the
// text's end: `record` receives each record's text from where
// `recordStart` (kNone for a line that opens none) says it begins on its
// first line. Returns how many records opened.
template <typename Start, typename Ends, typename Record>
std::size_t ForEachRecord(std::string_view text, Start recordStart, Ends endsRecord, Record record) {
  std::size_t open = kNone;
  std::size_t records = 0;
  const auto close = [&](std::size_t end) {
    if (open != kNone) record(text.substr(open, end - open));
    open = kNone;
  };
  for (std::size_t at = 0; at < text.size(); at = NextLine(text, at)) {
    const std::string_view line = text.substr(at, LineEnd(text, at) - at);
    const std::size_t start = recordStart(line);
    if (start != kNone) {
      close(at);
      open = at + start;
      ++records;
    } else if (endsRecord(line)) {
      close(at);
    }
  }
  close(text.size());
  return records;
}

// Whether `statement` holds `sign` (? or $) in code, outside literals,
// quoted names and comments; with `digitAfter`, only where a digit follows.
// An execution logged without values is told by it from one that needs none.
bool HoldsPlaceholderSign(std::string_view statement, char sign, bool digitAfter = false);

// When every non-blank line begins with the same comment marker (//, //"",
// --, *, # or pytest's "E ", blanks before it; "*" between the lines that
// open and close a Javadoc comment, which go), `out` receives the text with
// it taken off, and the result is true.
bool StripCommentMarkers(std::string_view text, std::string& out);

// Takes off, in turn, colour codes (with their ESC or without it: "[1m"),
// the indentation of the whole block, docker compose service prefixes
// ("web_1  | ") and comment markers on every line, and the indentation they
// leave. True, with `out` holding what is left, when anything came off.
bool TakeOffDecorations(std::string_view text, std::string& out);

}  // namespace logs
}  // namespace morwick
