// The server's own log: a statement after "execute NAME:", "bind NAME:"
// (with its duration), "statement:", "STATEMENT:" or "Query Text:", its values in "parameters: $1 = ..." after
// DETAIL: or CONTEXT: (or "Query Parameters:"), in either order.
#include <array>
#include <vector>

#include "log_reader.h"
#include "sql_lex.h"

namespace morwick {
namespace {

using namespace logs;

constexpr std::string_view kParameters = "parameters: $1 = ";
constexpr std::string_view kQueryParameters = "Query Parameters: $1 = ";

// $1 = '...', $2 = NULL, ...: the values as written, quotes already doubled.
void ReadValues(std::string_view text, std::size_t at, BoundValues& values) {
  for (;;) {
    if (at >= text.size() || text[at] != '$') return;
    std::size_t digits = at + 1;
    while (digits < text.size() && IsDigit(text[digits])) ++digits;
    if (digits == at + 1 || text.compare(digits, 3, " = ") != 0) return;
    const std::string_view number = text.substr(at + 1, digits - at - 1);
    std::size_t v = digits + 3;
    std::size_t end = v;
    if (v < text.size() && text[v] == '\'') {
      // The server writes every value as a plain literal, never as E'...':
      // an unclosed one runs to the end of the text.
      end = lex::LiteralEnd(text, v);
      if (end == lex::kNone) end = text.size();
    } else {
      while (end < text.size() && text[end] != ',' && text[end] != '\r' && text[end] != '\n') ++end;
    }
    values.Bind(number, Trim(text.substr(v, end - v)));
    if (text.compare(end, 2, ", ") != 0) return;
    at = end + 2;
  }
}

// "execute NAME:" at `at`, where NAME is one run without blanks (<unnamed>,
// S_1): the offset after its colon, or npos.
std::size_t AfterPortalMark(std::string_view line, std::size_t at, std::size_t word) {
  std::size_t i = at + word;
  while (i < line.size() && !IsBlank(line[i]) && line[i] != ':') ++i;
  return i > at + word && i < line.size() && line[i] == ':' ? i + 1 : kNone;
}

// Where a statement begins on `line`, just after the first of its markers;
// npos when none does. `executed` tells whether the marker names a portal
// the server executed (execute, bind), whose placeholders must have had
// values.
std::size_t StatementStart(std::string_view line, bool* executed = nullptr) {
  std::size_t best = kNone;
  for (std::string_view marker : {std::string_view("statement:"), std::string_view("STATEMENT:"),
                                  std::string_view("Query Text:")}) {
    const std::size_t at = line.find(marker);
    if (at != kNone && (best == kNone || at + marker.size() < best)) best = at + marker.size();
  }
  if (executed != nullptr) *executed = false;
  for (std::size_t at = line.find("execute "); at != kNone && at < best; at = line.find("execute ", at + 1)) {
    if (const std::size_t after = AfterPortalMark(line, at, 8); after != kNone) {
      if (executed != nullptr) *executed = true;
      return after;
    }
  }
  // log_min_duration_statement writes the bind of a portal with its
  // duration, and its values after it as an execute's.
  const std::size_t duration = line.find("duration: ");
  if (duration == kNone) return best;
  for (std::size_t at = line.find("bind ", duration); at != kNone && at < best; at = line.find("bind ", at + 1)) {
    if (const std::size_t after = AfterPortalMark(line, at, 5); after != kNone) {
      if (executed != nullptr) *executed = true;
      return after;
    }
  }
  return best;
}

// Where the list of values on `line` begins (at its "$1"), or npos.
std::size_t ListStart(std::string_view line) {
  std::size_t best = kNone;
  const std::size_t query = line.find(kQueryParameters);
  if (query != kNone) best = query + kQueryParameters.size() - 5;
  for (std::size_t at = line.find(kParameters); at != kNone && at < best; at = line.find(kParameters, at + 1)) {
    const std::string_view before = line.substr(0, at);
    if (before.find("DETAIL:") != kNone || before.find("CONTEXT:") != kNone) return at + kParameters.size() - 5;
  }
  return best;
}

bool EndsStatement(std::string_view line) {
  for (std::string_view marker : {"DETAIL:", "LOG:", "CONTEXT:", "Query Parameters:"}) {
    if (line.find(marker) != kNone) return true;
  }
  return false;
}

// With several statements in a paste, a record of another kind that follows
// one (the error it raised) ends it as well.
bool EndsOneOfSeveral(std::string_view line) {
  for (std::string_view marker : {"ERROR:", "WARNING:", "FATAL:", "PANIC:", "NOTICE:", "HINT:"}) {
    if (line.find(marker) != kNone) return true;
  }
  return StatementStart(line) != kNone;
}

struct Record {
  bool statement;
  std::size_t from;  // in the text
  std::size_t end;   // the statement's; a list reads to its own end
};

}  // namespace

bool ReadPostgresLog(std::string_view text, LogExcerpt& excerpt) {
  // The marks are sought in the whole text first: most texts hold none. A
  // log without values is the server's only by its "LOG:" before an
  // executed portal.
  const bool anyList = text.find(kParameters) != kNone || text.find(kQueryParameters) != kNone;
  if (!anyList && text.find("LOG:") == kNone) return false;

  std::vector<Record> records;
  std::size_t statements = 0;
  bool loggedPortal = false;
  for (std::size_t at = 0; at < text.size(); at = NextLine(text, at)) {
    const std::string_view line = text.substr(at, LineEnd(text, at) - at);
    if (const std::size_t list = anyList ? ListStart(line) : kNone; list != kNone) {
      records.push_back({false, at + list, kNone});
    }
    bool executed = false;
    if (const std::size_t from = StatementStart(line, &executed); from != kNone) {
      records.push_back({true, at + from, kNone});
      ++statements;
      const std::size_t log = line.find("LOG:");
      loggedPortal = loggedPortal || (executed && log != kNone && log < from);
    }
  }
  const std::size_t lists = records.size() - statements;
  if (statements == 0 || (lists == 0 && !loggedPortal)) return false;
  // A list and a statement on one line: the list was found first, but it
  // stands after the statement's marker.
  for (std::size_t k = 1; k < records.size(); ++k) {
    if (records[k].statement && !records[k - 1].statement && records[k].from < records[k - 1].from) {
      std::swap(records[k], records[k - 1]);
    }
  }

  for (Record& r : records) {
    if (!r.statement) continue;
    std::size_t end = NextLine(text, r.from);
    while (end < text.size()) {
      const std::string_view line = text.substr(end, LineEnd(text, end) - end);
      if (EndsStatement(line) || (statements > 1 && EndsOneOfSeveral(line))) break;
      end = NextLine(text, end);
    }
    r.end = end;
  }
  if (lists == 0) {
    // Only what a statement without its values would hide makes this a log
    // to read: one that needs none is read as any other text.
    bool hidden = false;
    for (const Record& r : records) {
      hidden = hidden || HoldsPlaceholderSign(StatementIn(text.substr(r.from, r.end - r.from), false), '$', true);
    }
    if (!hidden) return false;
  }

  // A lone statement takes the first list, wherever it stands. With
  // several, each takes the first list after it, or failing one the last
  // list before it that no statement took (an error's CONTEXT comes before
  // its STATEMENT).
  std::vector<bool> taken(records.size(), false);
  for (std::size_t k = 0; k < records.size(); ++k) {
    if (!records[k].statement) continue;
    std::size_t list = kNone;
    if (statements == 1) {
      for (std::size_t j = 0; j < records.size() && list == kNone; ++j) {
        if (!records[j].statement) list = j;
      }
    } else if (k + 1 < records.size() && !records[k + 1].statement) {
      list = k + 1;
    } else if (k > 0 && !records[k - 1].statement && !taken[k - 1]) {
      list = k - 1;
    }
    LogExecution& e = excerpt.Add(PlaceholderForm::kDollarNumber, QuotedBy::kAnythingButPostgresCode);
    e.statement.assign(StatementIn(text.substr(records[k].from, records[k].end - records[k].from), false));
    if (list == kNone) {
      // Logged without its values, or needing none (BEGIN, COMMIT).
      e.valuesHidden = HoldsPlaceholderSign(e.statement, '$', true);
      continue;
    }
    taken[list] = true;
    e.values.Reset(PlaceholderForm::kDollarNumber, QuotedBy::kAnythingButPostgresCode, true);
    ReadValues(text, records[list].from, e.values);
  }
  return true;
}

}  // namespace morwick
