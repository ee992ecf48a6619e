// log4jdbc's statement loggers: jdbc.sqlonly prints the statement with its
// values already in, jdbc.sqltiming the same followed by
// " {executed in 6 msec}"; at debug level (and in log4jdbc-log4j2) the
// caller comes first and the statement goes on the next line after its
// connection's number, "1. ".
#include <algorithm>
#include <array>

#include "log_reader.h"
#include "sql_lex.h"

namespace morwick {
namespace {

using namespace logs;

constexpr std::array<std::string_view, 2> kLoggers = {"jdbc.sqlonly", "jdbc.sqltiming"};
// log4jdbc's other loggers, whose lines end a statement's record.
constexpr std::array<std::string_view, 4> kOtherLoggers = {"jdbc.audit", "jdbc.resultset", "jdbc.connection",
                                                            "jdbc.benchmark"};
// What jdbc.sqltiming puts after the statement, the milliseconds between.
constexpr std::array<std::string_view, 2> kTimings = {"{executed in ", "{FAILED after "};
constexpr std::string_view kMilliseconds = " msec}";

// Where the record of one of the statement loggers begins on the line: just
// after the logger's name and what separates it from the message.
std::size_t AfterLogger(std::string_view line) {
  for (std::string_view logger : kLoggers) {
    const std::size_t at = line.find(logger);
    if (at == kNone) continue;
    std::size_t i = at + logger.size();
    // The logger may be bracketed, or followed by " - " or " : ".
    bool separated = false;
    for (; i < line.size() && (line[i] == ' ' || line[i] == ']' || line[i] == '\t'); ++i) {
      if (line[i] == ']') separated = true;
    }
    if (i < line.size() && (line[i] == '-' || line[i] == ':')) {
      separated = true;
      ++i;
    }
    if (!separated) continue;
    return i;
  }
  return kNone;
}

// " {executed in 6 msec}" at `at`: the offset just after it, or npos.
std::size_t AfterTiming(std::string_view text, std::size_t at) {
  for (std::string_view timing : kTimings) {
    if (text.compare(at, timing.size(), timing) != 0) continue;
    std::size_t i = at + timing.size();
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i > at + timing.size() && text.compare(i, kMilliseconds.size(), kMilliseconds) == 0) {
      return i + kMilliseconds.size();
    }
  }
  return kNone;
}

// The first timing in code in the text from `from` to `to`, or npos: a
// literal may hold the words. `scan` reads the record from its start.
std::size_t FindTiming(std::string_view text, std::size_t record, std::size_t from, std::size_t to,
                       lex::CodeScan& scan) {
  for (std::size_t at = text.find('{', from); at != kNone && at < to; at = text.find('{', at + 1)) {
    if (AfterTiming(text, at) != kNone && scan.InCode(at - record)) return at;
  }
  return kNone;
}

// A caller as the debug level prints it:
// "org.hibernate.engine.jdbc.internal.ResultSetReturnImpl.executeUpdate(ResultSetReturnImpl.java:197)".
bool IsCaller(std::string_view text) {
  text = Trim(text);
  if (text.empty() || text.back() != ')') return false;
  const std::size_t open = text.find('(');
  if (open == kNone || open == 0 || text.find(' ') < open) return false;
  const std::string_view where = text.substr(open + 1, text.size() - open - 2);
  return where.find(".java:") != kNone || where == "Unknown Source" || where == "Native Method";
}

// "12. " before the statement: the connection's number.
std::string_view WithoutConnectionNumber(std::string_view statement) {
  std::size_t i = 0;
  while (i < statement.size() && IsDigit(statement[i])) ++i;
  if (i > 0 && statement.compare(i, 2, ". ") == 0) return statement.substr(i + 2);
  return statement;
}

// A line that begins another log record: another logger's line with a
// timestamp or a level first. A statement's own lines never begin so.
bool BeginsRecord(std::string_view line) {
  line = Trim(line);
  const auto digitsAt = [&](std::size_t from, std::size_t n) {
    if (line.size() < from + n) return false;
    for (std::size_t i = from; i < from + n; ++i) {
      if (!IsDigit(line[i])) return false;
    }
    return true;
  };
  if (digitsAt(0, 4) && line.size() > 5 && line[4] == '-' && digitsAt(5, 2)) return true;
  if (digitsAt(0, 2) && line.size() > 3 && line[2] == ':' && digitsAt(3, 2)) return true;
  for (std::string_view level : {"TRACE ", "DEBUG ", "INFO ", "WARN ", "ERROR "}) {
    if (line.starts_with(level)) return true;
  }
  return false;
}

bool HoldsOtherLogger(std::string_view line) {
  for (std::string_view logger : kOtherLoggers) {
    if (line.find(logger) != kNone) return true;
  }
  return false;
}

void AddStatement(std::string_view statement, LogExcerpt& excerpt) {
  statement = Trim(WithoutConnectionNumber(Trim(statement)));
  if (!statement.empty()) excerpt.Add(PlaceholderForm::kQuestionMark, QuotedBy::kAnythingButCode).statement = statement;
}

}  // namespace

bool ReadLog4jdbcLog(std::string_view text, LogExcerpt& excerpt) {
  // A record needs a logger's name or a timing: a text with neither is
  // told at one look, before any line is read.
  if (text.find("jdbc.sql") == kNone &&
      std::none_of(kTimings.begin(), kTimings.end(), [&](std::string_view t) { return text.find(t) != kNone; })) {
    return false;
  }
  // Records begin at a statement logger's line; without one (the author
  // kept the message alone) the text is one record when a timing ends it.
  bool recognised = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t lineEnd = LineEnd(text, at);
    const std::size_t after = AfterLogger(text.substr(at, lineEnd - at));
    if (after == kNone) {
      at = NextLine(text, at);
      continue;
    }
    recognised = true;
    std::size_t from = at + after;
    if (IsCaller(text.substr(from, lineEnd - from))) from = NextLine(text, at);
    // The record runs to its timing, the next record or another logger's
    // line.
    std::size_t end = NextLine(text, from);
    lex::CodeScan scan(text.substr(from));
    std::size_t statementEnd = kNone;
    if (const std::size_t timing = FindTiming(text, from, from, LineEnd(text, from), scan); timing != kNone) {
      statementEnd = timing;
      end = NextLine(text, timing);
    }
    while (statementEnd == kNone && end < text.size()) {
      const std::size_t e = LineEnd(text, end);
      const std::string_view line = text.substr(end, e - end);
      if (AfterLogger(line) != kNone || BeginsRecord(line) || HoldsOtherLogger(line)) break;
      if (const std::size_t timing = FindTiming(text, from, end, e, scan); timing != kNone) {
        statementEnd = timing;
        end = NextLine(text, timing);
        break;
      }
      end = NextLine(text, end);
    }
    if (statementEnd == kNone) statementEnd = end;
    AddStatement(text.substr(from, statementEnd - from), excerpt);
    at = end;
  }
  if (recognised) return excerpt.Count() > 0;

  lex::CodeScan scan(text);
  const std::size_t timing = FindTiming(text, 0, 0, text.size(), scan);
  if (timing == kNone || Trim(text.substr(AfterTiming(text, timing))).size() != 0) return false;
  AddStatement(text.substr(0, timing), excerpt);
  return excerpt.Count() > 0;
}

}  // namespace morwick
