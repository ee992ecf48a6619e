// Entity Framework 6's Database.Log: each command's statement, then a line
// per parameter "-- @p0: '5' (Type = Int32)", then "-- Executing at ..."
// and "-- Completed in ...". Its bulk extensions open a command with
// "-- Executing Command:" and write the values without quotes,
// "-- @0_0: 5 (Type = Int32, Size = 4)".
#include <array>
#include <span>

#include "log_reader.h"
#include "sql_lex.h"
#include "sql_value.h"

namespace morwick {
namespace {

using namespace logs;

constexpr std::string_view kFacets = " (Type = ";
constexpr std::string_view kCommand = "-- Executing Command:";

// DbType names whose values go in bare or as a bit; every other type's
// value goes in as text, as logged.
constexpr std::array<TypeKind, 14> kTypeKinds = {{{"Byte", SqlValueKind::kNumber},
                                                  {"SByte", SqlValueKind::kNumber},
                                                  {"Int16", SqlValueKind::kNumber},
                                                  {"Int32", SqlValueKind::kNumber},
                                                  {"Int64", SqlValueKind::kNumber},
                                                  {"UInt16", SqlValueKind::kNumber},
                                                  {"UInt32", SqlValueKind::kNumber},
                                                  {"UInt64", SqlValueKind::kNumber},
                                                  {"Single", SqlValueKind::kNumber},
                                                  {"Double", SqlValueKind::kNumber},
                                                  {"Decimal", SqlValueKind::kNumber},
                                                  {"Currency", SqlValueKind::kNumber},
                                                  {"VarNumeric", SqlValueKind::kNumber},
                                                  {"Boolean", SqlValueKind::kBoolean}}};

// The lines EF6 writes around a command's statement that run nothing: its
// timing and result, and what the connection and transaction did.
constexpr std::array<std::string_view, 9> kCommandEnds = {"-- Executing at ",     "-- Executing asynchronously at ",
                                                          "-- Completed in ",     "-- Failed in ",
                                                          "-- Canceled in ",      "-- CommandTimeout:",
                                                          "-- Completed at ",     "-- Result:",
                                                          "-- Failed at "};
constexpr std::array<std::string_view, 8> kConnectionLines = {
    "Opened connection ", "Closed connection ",   "Started transaction ", "Committed transaction ",
    "Rolled back transaction ", "Disposed transaction ", "Failed to open connection ", "Failed to commit transaction "};

struct Parameter {
  std::string_view name;   // as logged, with its @ when it has one
  std::string_view value;  // without its quotes
  std::string_view type;
  bool quoted = false;
};

bool StartsWithAny(std::string_view line, std::span<const std::string_view> openings) {
  for (std::string_view opening : openings) {
    if (line.starts_with(opening)) return true;
  }
  return false;
}

// Reads "-- name: 'value' (Type = T, ...)" or, unquoted, "-- name: value
// (Type = T, ...)" from `at`; the value may run over lines where the text
// holds a line break. Returns the offset after its line, or npos.
std::size_t ReadParameter(std::string_view text, std::size_t at, Parameter& out) {
  if (text.compare(at, 3, "-- ") != 0) return kNone;
  std::size_t i = at + 3;
  const std::size_t name = i;
  if (i < text.size() && text[i] == '@') ++i;
  i = lex::NameEnd(text, i);
  if (i == name || (text[name] == '@' && i == name + 1) || text.compare(i, 2, ": ") != 0) return kNone;
  out.name = text.substr(name, i - name);
  const std::size_t valueAt = i + 2;
  out.quoted = valueAt < text.size() && text[valueAt] == '\'';
  // EF6 does not double quotes inside a value: it ends where its facets
  // begin, and they close their line. A value may run over lines, never
  // into the next line of EF6's own.
  for (std::size_t line = at; line < text.size(); line = NextLine(text, line)) {
    const std::size_t lineEnd = LineEnd(text, line);
    if (line != at && Trim(text.substr(line, lineEnd - line)).starts_with("-- ")) return kNone;
    const std::size_t inLine = text.substr(line, lineEnd - line).rfind(kFacets);
    const std::size_t facets = inLine == kNone ? kNone : line + inLine;
    if (facets == kNone || facets < valueAt) continue;
    const std::string_view rest = Trim(text.substr(facets, lineEnd - facets));
    if (rest.back() != ')' || rest.find(')') != rest.size() - 1) continue;
    if (out.quoted && (facets < valueAt + 2 || text[facets - 1] != '\'')) continue;
    out.value = out.quoted ? text.substr(valueAt + 1, facets - valueAt - 2) : text.substr(valueAt, facets - valueAt);
    const std::size_t typeAt = facets + kFacets.size();
    std::size_t typeEnd = typeAt;
    while (typeEnd < lineEnd && text[typeEnd] != ',' && text[typeEnd] != ')') ++typeEnd;
    out.type = Trim(text.substr(typeAt, typeEnd - typeAt));
    return NextLine(text, facets);
  }
  return kNone;
}

// A number as .NET writes it in any culture that SQL also reads: digits,
// a point, an exponent and signs. Another (a decimal comma) goes in as text
// rather than as two values.
bool IsPlainNumber(std::string_view value) {
  if (value.empty()) return false;
  for (char c : value) {
    if (!IsDigit(c) && c != '.' && c != '-' && c != '+' && c != 'E' && c != 'e') return false;
  }
  return IsDigit(value.front()) || value.size() > 1;
}

// EF6 writes a null as 'null' whatever the type; a byte array as its type
// name, which shows nothing of it. `prefix` is for text its provider sends
// as nvarchar; an AnsiString goes as varchar.
void Bind(const Parameter& p, TextPrefix prefix, LogExecution& execution) {
  const std::string_view key = p.name.starts_with('@') ? p.name.substr(1) : p.name;
  if (p.value == "null" || (!p.quoted && p.value == "NULL")) {
    execution.values.Bind(key, SqlLiteral(SqlValueKind::kNull, p.value));
    return;
  }
  if (p.value == "System.Byte[]") {
    execution.valuesHidden = true;
    return;
  }
  SqlValueKind kind = KindOfType(kTypeKinds, p.type, SqlValueKind::kText);
  // The bulk extensions leave a null's place empty.
  if (!p.quoted && p.value.empty() && kind != SqlValueKind::kText) kind = SqlValueKind::kNull;
  if (kind == SqlValueKind::kNumber && !IsPlainNumber(p.value)) kind = SqlValueKind::kText;
  if (p.type.starts_with("AnsiString")) prefix = TextPrefix::kNone;
  execution.values.Bind(key, SqlLiteral(kind, p.value, SqlDialect::kSqlServer, prefix));
}

// One command as it is read: its statement's lines and its parameters.
class Command {
 public:
  explicit Command(LogExcerpt& excerpt) : excerpt_(excerpt) {}

  void AddLine(std::string_view text, std::size_t at, std::size_t next) {
    if (from_ == kNone) from_ = at;
    to_ = next;
    text_ = text;
  }
  void AddParameter(const Parameter& p) {
    Open();
    Bind(p, prefix_, *execution_);
  }
  // The command ran: what it gathered is one execution.
  void Close() {
    Open();
    if (execution_->statement.empty()) {
      excerpt_.DropLast();
    }
    execution_ = nullptr;
    from_ = kNone;
    prefix_ = TextPrefix::kNone;
  }
  bool Empty() const { return from_ == kNone && execution_ == nullptr; }

 private:
  void Open() {
    if (execution_ == nullptr) execution_ = &excerpt_.Add(PlaceholderForm::kAtName, QuotedBy::kAnythingButCode);
    if (from_ != kNone) {
      execution_->statement.assign(Trim(text_.substr(from_, to_ - from_)));
      // Only a statement that brackets its names is surely SQL Server's.
      prefix_ = TextPrefixOf(DialectOf(execution_->statement));
      from_ = kNone;
    }
  }

  LogExcerpt& excerpt_;
  LogExecution* execution_ = nullptr;
  std::string_view text_;
  std::size_t from_ = kNone;
  std::size_t to_ = kNone;
  TextPrefix prefix_ = TextPrefix::kNone;
};

// The marks EF6 writes and no other log: a parameter with its facets, a
// command's timing, the bulk extensions' opening.
bool IsEf6Log(std::string_view text) {
  // Only a "-- " that begins its line counts, so a line is looked at once,
  // however many of them a long line holds.
  for (std::size_t line = 0; line < text.size(); line = NextLine(text, line)) {
    std::size_t at = line;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    if (text.compare(at, 3, "-- ") != 0) continue;
    Parameter unused;
    if (text.compare(at, kCommand.size(), kCommand) == 0 ||
        StartsWithAny(text.substr(at, 32), std::span(kCommandEnds).first(2)) || ReadParameter(text, at, unused) != kNone) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool ReadEf6Log(std::string_view text, LogExcerpt& excerpt) {
  if (!IsEf6Log(text)) return false;
  Command command(excerpt);
  bool parametersSeen = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t lineEnd = LineEnd(text, at);
    const std::string_view line = Trim(text.substr(at, lineEnd - at));
    std::size_t body = at;
    while (body < lineEnd && (text[body] == ' ' || text[body] == '\t')) ++body;
    Parameter p;
    if (line.starts_with(kCommand)) {
      if (!command.Empty()) command.Close();
      parametersSeen = false;
      at = NextLine(text, at);
    } else if (line.starts_with("-- ") && StartsWithAny(line, kCommandEnds)) {
      if (!command.Empty()) command.Close();
      parametersSeen = false;
      at = NextLine(text, at);
    } else if (line.starts_with("-- ") && body < text.size() && ReadParameter(text, body, p) != kNone) {
      command.AddParameter(p);
      parametersSeen = true;
      at = ReadParameter(text, body, p);
    } else if (StartsWithAny(line, kConnectionLines)) {
      at = NextLine(text, at);
    } else {
      // A statement's line after parameters opens the next command, whose
      // own timing lines the author left out.
      if (parametersSeen && !line.empty()) {
        command.Close();
        parametersSeen = false;
      }
      if (!line.empty()) command.AddLine(text, at, lineEnd);
      at = NextLine(text, at);
    }
  }
  if (!command.Empty()) command.Close();
  return excerpt.Count() > 0;
}

}  // namespace morwick
