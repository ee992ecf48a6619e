// The server's own log: a statement after "execute NAME:", "statement:",
// "STATEMENT:" or "Query Text:", its values in "parameters: $1 = ..." after
// DETAIL: or CONTEXT: (or "Query Parameters:"), in either order.
#include <array>

#include "log_reader.h"
#include "sql_lex.h"

namespace morwick {
namespace {

using namespace logs;

constexpr std::string_view kParameters = "parameters: $1 = ";
constexpr std::string_view kQueryParameters = "Query Parameters: $1 = ";

// Where the first list of values begins (at its "$1"), or npos.
std::size_t FindParameterList(std::string_view text) {
  std::size_t best = kNone;
  const std::size_t query = text.find(kQueryParameters);
  if (query != kNone) best = query + kQueryParameters.size() - 5;
  for (std::size_t at = text.find(kParameters); at != kNone && at < best; at = text.find(kParameters, at + 1)) {
    const std::string_view before = text.substr(LineBegin(text, at), at - LineBegin(text, at));
    if (before.find("DETAIL:") != kNone || before.find("CONTEXT:") != kNone) return at + kParameters.size() - 5;
  }
  return best;
}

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

// Where the statement begins, just after the first of its markers.
std::size_t FindStatement(std::string_view text) {
  std::size_t best = kNone;
  for (std::string_view marker : {std::string_view("statement:"), std::string_view("STATEMENT:"),
                                  std::string_view("Query Text:")}) {
    const std::size_t at = text.find(marker);
    if (at != kNone && (best == kNone || at + marker.size() < best)) best = at + marker.size();
  }
  // execute NAME: where NAME is one run without blanks (<unnamed>, S_1).
  for (std::size_t at = text.find("execute "); at != kNone && at < best; at = text.find("execute ", at + 1)) {
    std::size_t i = at + 8;
    while (i < text.size() && !IsBlank(text[i]) && text[i] != ':') ++i;
    if (i > at + 8 && i < text.size() && text[i] == ':') return i + 1;
  }
  return best;
}

bool EndsStatement(std::string_view line) {
  for (std::string_view marker : {"DETAIL:", "LOG:", "CONTEXT:", "Query Parameters:"}) {
    if (line.find(marker) != kNone) return true;
  }
  return false;
}

}  // namespace

LogReading ReadPostgresLog(std::string_view text, std::string& statement, BoundValues& values) {
  const std::size_t list = FindParameterList(text);
  if (list == kNone) return LogReading::kNone;
  const std::size_t from = FindStatement(text);
  if (from == kNone) return LogReading::kNone;

  std::size_t end = NextLine(text, from);
  while (end < text.size() && !EndsStatement(text.substr(end, LineEnd(text, end) - end))) end = NextLine(text, end);
  statement.assign(Trim(text.substr(from, end - from)));

  values.Reset(PlaceholderForm::kDollarNumber, QuotedBy::kAnythingButPostgresCode, true);
  ReadValues(text, list, values);
  return LogReading::kRead;
}

}  // namespace morwick
