#include "call_reader.h"

#include <algorithm>
#include <array>
#include <span>

#include "sql_lex.h"

namespace morwick {
namespace {

using lex::kNone;

// `word` stands at `at`, letter case ignored.
bool WordAt(std::string_view text, std::size_t at, std::string_view word) {
  return at <= text.size() && SameIgnoringCase(text.substr(at, word.size()), word);
}

// Neither the character before nor the one after continues a name.
bool StandsAlone(std::string_view text, std::size_t at, std::size_t length) {
  if (at > 0 && IsNameCharacter(text[at - 1])) return false;
  return at + length >= text.size() || !IsNameCharacter(text[at + length]);
}

// A comment opens at `i`, which ends a bare word.
bool CommentAt(std::string_view text, std::size_t i) {
  return text.compare(i, 2, "--") == 0 || text.compare(i, 2, "/*") == 0;
}

// Reads one value at `i`; false when none can be read there.
bool ReadValue(std::string_view text, std::size_t& i, CallArgument& arg) {
  if (i >= text.size()) return false;
  const char c = text[i];
  const bool prefixed = lex::OpensPrefixedLiteral(text, i);
  if (c == '\'' || prefixed) {
    const std::size_t end = lex::LiteralEnd(text, prefixed ? i + 1 : i);
    if (end == kNone) return false;
    arg.kind = CallArgument::Kind::kLiteral;
    arg.value = text.substr(i, end - i);
    i = end;
    return true;
  }
  if (c == '@') {
    const std::size_t end = lex::NameEnd(text, i + 1);
    if (end == i + 1) return false;
    arg.kind = CallArgument::Kind::kVariable;
    arg.value = text.substr(i, end - i);
    i = end;
    // An OUTPUT marker belongs to the variable before it.
    const std::size_t next = lex::SkipBlanksAndComments(text, i);
    for (std::string_view marker : {std::string_view("OUTPUT"), std::string_view("OUT")}) {
      if (WordAt(text, next, marker) && StandsAlone(text, next, marker.size())) {
        i = next + marker.size();
        break;
      }
    }
    return true;
  }
  // A comment may follow a value without a blank: 2--note is the value 2.
  std::size_t end = i;
  while (end < text.size() && !IsBlank(text[end]) && text[end] != ',' && text[end] != '\'' && text[end] != ';' &&
         !CommentAt(text, end)) {
    ++end;
  }
  if (end == i) return false;
  arg.kind = CallArgument::Kind::kWord;
  arg.value = text.substr(i, end - i);
  i = end;
  return true;
}

// Where a call's values stand: positional ones from `firstAt` (counting
// from 1), and every named one whose name is not one of the call's own.
struct ValueArguments {
  int firstAt;
  std::array<std::string_view, 8> ownNames;  // upper case, never values
};

// What each procedure's arguments mean. Positions count from 1. A procedure
// that only prepares its statement takes its values from the first call of
// `executedBy` after its own argument list.
struct Procedure {
  std::string_view name;
  int statementAt;
  int declarationsAt;
  std::string_view executedBy;  // empty: the values stand in this call
  ValueArguments values;        // of this call, or of the one that executes it
  int rerunBy = -1;             // the row of kRerunners that runs it again by its handle; -1 for none
};

// What runs a prepared statement again by the handle its preparation
// returned: the handle is the first argument, or the one by `handle`; the
// values stand as in the row `valuesOf` of kProcedures.
struct Rerunner {
  std::string_view name;
  std::string_view handle;
  std::size_t valuesOf;
};
constexpr std::array<Rerunner, 2> kRerunners = {{{"SP_EXECUTE", "HANDLE", 2}, {"SP_CURSOREXECUTE", "PREPARED_HANDLE", 5}}};

constexpr std::array<Procedure, 6> kProcedures = {{
    {"SP_EXECUTESQL", 1, 2, {}, {3, {"STMT", "STATEMENT", "PARAMS"}}},
    {"SP_PREPEXEC", 3, 2, {}, {4, {"HANDLE", "PARAMS", "STMT", "STATEMENT"}}, 0},
    {"SP_PREPARE", 3, 2, "SP_EXECUTE", {2, {"HANDLE"}}, 0},
    {"SP_CURSORPREPEXEC", 4, 3, {},
     {8, {"PREPARED_HANDLE", "CURSOR", "PARAMS", "STMT", "STATEMENT", "SCROLLOPT", "CCOPT", "ROWCOUNT"}}, 1},
    {"SP_CURSOROPEN", 2, 6, {},
     {7, {"CURSOR", "STMT", "STATEMENT", "SCROLLOPT", "CCOPT", "ROWCOUNT", "ROWS", "PARAMS"}}},
    {"SP_CURSORPREPARE", 3, 2, "SP_CURSOREXECUTE",
     {6, {"PREPARED_HANDLE", "CURSOR", "SCROLLOPT", "CCOPT", "ROWCOUNT", "ROWS"}}, 1},
}};
static_assert(kProcedures[kRerunners[0].valuesOf].executedBy == kRerunners[0].name);
static_assert(kProcedures[kRerunners[1].valuesOf].executedBy == kRerunners[1].name);
constexpr std::array<std::string_view, kProcedures.size()> kProcedureNames = [] {
  std::array<std::string_view, kProcedures.size()> names{};
  for (std::size_t k = 0; k < names.size(); ++k) names[k] = kProcedures[k].name;
  return names;
}();

// The statement argument goes by either name.
constexpr std::array<std::string_view, 2> kStatementNames = {"STMT", "STATEMENT"};
constexpr std::array<std::string_view, 1> kDeclarationsNames = {"PARAMS"};

bool IsOneOf(std::string_view name, std::span<const std::string_view> upperNames) {
  for (std::string_view own : upperNames) {
    if (!own.empty() && SameIgnoringCase(name, own)) return true;
  }
  return false;
}

// The arguments before the first named one; the server refuses a positional
// argument after a named one, so those play no part.
std::size_t PositionalCount(const std::vector<CallArgument>& args) {
  std::size_t n = 0;
  while (n < args.size() && args[n].name.empty()) ++n;
  return n;
}

// The procedure's argument given by one of `names`, else at `position`; the
// first of several by those names counts.
const CallArgument* Role(const std::vector<CallArgument>& args, std::span<const std::string_view> names, int position) {
  for (const CallArgument& a : args) {
    if (!a.name.empty() && IsOneOf(a.name, names)) return &a;
  }
  const std::size_t index = static_cast<std::size_t>(position - 1);
  return index < PositionalCount(args) ? &args[index] : nullptr;
}

std::string_view LiteralContent(std::string_view literal) {
  const std::size_t open = literal.find('\'');
  return literal.substr(open + 1, literal.size() - open - 2);
}

// DEFAULT gives its parameter nothing, though it speaks of it. A variable
// of the batch is a value like any other: its name goes in, and the batch's
// lines that give it its value go before the statement.
bool GivesNoValue(const CallArgument& a) {
  return a.kind == CallArgument::Kind::kWord && SameIgnoringCase(a.value, "DEFAULT");
}

// A named N'...' whose every byte is below 128 goes in as '...', as the
// parser of assignments has always done; other characters keep the N, or
// they would not survive as a varchar.
std::string_view NamedValueText(const CallArgument& a) {
  if (a.kind != CallArgument::Kind::kLiteral || a.value[0] != 'N' || !AllBelow128(a.value)) return a.value;
  return a.value.substr(1);
}

void BindValues(BoundValues& values, const std::vector<std::string_view>& declared,
                const std::vector<CallArgument>& args, std::size_t firstPositional,
                std::span<const std::string_view> ownNames) {
  const std::size_t positional = PositionalCount(args);
  for (std::size_t k = firstPositional, d = 0; k < positional && d < declared.size(); ++k, ++d) {
    if (GivesNoValue(args[k])) {
      values.Speak(declared[d]);
    } else {
      values.Bind(declared[d], args[k].value);
    }
  }
  for (std::size_t k = positional; k < args.size(); ++k) {
    const CallArgument& a = args[k];
    if (a.name.empty() || IsOneOf(a.name, ownNames)) continue;
    if (GivesNoValue(a)) {
      values.Speak(a.name);
    } else {
      values.Bind(a.name, NamedValueText(a));
    }
  }
}

// What BindValues can add to the table at most, counted before it binds so
// that a call of a hundred thousand values fills a table that never moves.
struct Room {
  std::size_t names = 0;
  std::size_t characters = 0;
};

Room RoomToBind(const std::vector<std::string_view>& declared, const std::vector<CallArgument>& args,
                std::size_t firstPositional, std::span<const std::string_view> ownNames) {
  Room room{declared.size(), 0};
  for (std::string_view name : declared) room.characters += name.size();
  const std::size_t positional = PositionalCount(args);
  for (std::size_t k = firstPositional, d = 0; k < positional && d < declared.size(); ++k, ++d) {
    room.characters += args[k].value.size();
  }
  for (std::size_t k = positional; k < args.size(); ++k) {
    const CallArgument& a = args[k];
    if (a.name.empty() || IsOneOf(a.name, ownNames)) continue;
    ++room.names;
    room.characters += a.name.size() + a.value.size();
  }
  return room;
}

// A new reading of `values`: the declared names, and what the arguments
// that `where` says hold values give them.
void BindCall(BoundValues& values, const std::vector<std::string_view>& declared, const std::vector<CallArgument>& given,
              const ValueArguments& where) {
  const std::size_t firstPositional = static_cast<std::size_t>(where.firstAt - 1);
  const std::span<const std::string_view> ownNames(where.ownNames);
  values.Reset(PlaceholderForm::kAtName, QuotedBy::kAnythingButCode);
  const Room room = RoomToBind(declared, given, firstPositional, ownNames);
  values.Reserve(room.names, room.characters);
  for (std::string_view name : declared) values.Declare(name);
  BindValues(values, declared, given, firstPositional, ownNames);
}

// The variables, without their @, that the call passes as values, sorted
// and each once.
std::vector<std::string_view> VariablesGiven(const std::vector<CallArgument>& args, std::size_t firstPositional,
                                             std::span<const std::string_view> ownNames) {
  std::vector<std::string_view> variables;
  const std::size_t positional = PositionalCount(args);
  for (std::size_t k = 0; k < args.size(); ++k) {
    const CallArgument& a = args[k];
    const bool isValue = k < positional ? k >= firstPositional : !IsOneOf(a.name, ownNames);
    if (isValue && a.kind == CallArgument::Kind::kVariable) variables.push_back(a.value.substr(1));
  }
  std::sort(variables.begin(), variables.end(), LessIgnoringCase);
  variables.erase(std::unique(variables.begin(), variables.end(),
                              [](std::string_view a, std::string_view b) { return SameIgnoringCase(a, b); }),
                  variables.end());
  return variables;
}

// The variable that `line` declares or sets, without its @: the line
// begins, after blanks, with DECLARE or SET, blanks and @name. Empty when it
// does not.
std::string_view VariableOfLine(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  std::size_t keyword = 0;
  for (std::string_view word : {std::string_view("DECLARE"), std::string_view("SET")}) {
    if (WordAt(line, i, word)) keyword = word.size();
  }
  if (keyword == 0) return {};
  std::size_t at = i + keyword;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  if (at == i + keyword || at >= line.size() || line[at] != '@') return {};
  const std::size_t end = lex::NameEnd(line, at + 1);
  return line.substr(at + 1, end - at - 1);
}

// The lines before `callAt` that declare or set one of `variables`. A line
// runs to the first line end outside a literal or a block comment, so a
// value that spans lines is taken whole; a line that the call stands in is
// not wholly before it and is never taken.
void CollectVariableLines(std::string_view text, std::size_t callAt, const std::vector<std::string_view>& variables,
                          std::vector<VariableLine>& lines) {
  // A -- comment does not hide the line end that closes it; quoted names
  // play no part, as the lines were always read without them.
  lex::CodeScan scan(text, lex::kLiterals | lex::kLineComments | lex::kBlockComments);
  std::size_t lineStart = 0;
  for (std::size_t i = text.find_first_of("\r\n"); i < callAt; i = text.find_first_of("\r\n", i)) {
    if (!scan.InCode(i)) {
      ++i;
      continue;
    }
    const std::string_view line = text.substr(lineStart, i - lineStart);
    const std::string_view variable = VariableOfLine(line);
    if (!variable.empty() && std::binary_search(variables.begin(), variables.end(), variable, LessIgnoringCase)) {
      lines.push_back({variable, line});
    }
    i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    lineStart = i;
  }
}


// ---- A paste of several calls ----

// Every name a paste's calls go by: the procedures, then what runs a
// prepared statement again.
constexpr std::array<std::string_view, kProcedures.size() + kRerunners.size()> kPasteNames = [] {
  std::array<std::string_view, kProcedures.size() + kRerunners.size()> names{};
  for (std::size_t k = 0; k < kProcedures.size(); ++k) names[k] = kProcedures[k].name;
  for (std::size_t k = 0; k < kRerunners.size(); ++k) names[kProcedures.size() + k] = kRerunners[k].name;
  return names;
}();

// The procedures a client calls around its statements that give none: a
// prepared handle released, a cursor fetched, tuned or closed, a pooled
// connection reset. Their lines go with the wrappers.
constexpr std::array<std::string_view, 6> kHousekeeping = {"SP_UNPREPARE",      "SP_CURSORUNPREPARE", "SP_CURSORFETCH",
                                                           "SP_CURSORCLOSE",    "SP_CURSOROPTION",    "SP_RESET_CONNECTION"};

// What the batch's lines, the calls' own aside, are: the paste's statements
// are these and the calls.
constexpr lex::Constructs kBatchConstructs = lex::kLiterals | lex::kLineComments | lex::kBlockComments;

// A call of the paste, where it stands and what it reads.
struct PastedCall {
  std::size_t lineStart = 0;  // where the line the call's name stands on begins, or the last call ends
  std::size_t at = 0;         // its name
  std::size_t end = 0;        // just after its argument list
  int procedure = -1;         // its row of kProcedures, or -1 for a row of kRerunners
  int rerunner = -1;
  std::vector<CallArgument> args;
  std::string_view handleShown;  // a preparation's handle as the capture shows it; a rerun's as it names it
  int prepared = -1;             // a rerun: the call that prepared what it runs, -1 when none stands before
  bool rerun = false;            // a preparation that some later call runs again
};

enum class LineKind : std::uint8_t {
  kNothing,    // blanks, comments or a lone ;
  kWrapper,    // go, select @p1, a housekeeping call
  kDeclare,    // declare @v ...
  kSet,        // set @v=...
  kStatement,  // anything else: the batch's own
};

// A line of the batch between the calls, its line end not counted.
struct BatchLine {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t gap = 0;  // the number of the call it stands before; the count of calls after the last
  LineKind kind = LineKind::kNothing;
  std::string_view variable;  // kDeclare and kSet: without its @
  std::string_view value;     // kSet: the value as written, NULL included
};

std::string_view WithoutLeadingBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return text.substr(i);
}

// The words from `i` are only blanks, @names and the commas between them:
// what a SELECT that shows output variables holds.
bool OnlyVariables(std::string_view line, std::size_t i) {
  bool any = false;
  for (;;) {
    i = lex::SkipBlanksAndComments(line, i);
    if (i >= line.size() || line[i] == ';') return any && lex::SkipBlanksAndComments(line, i + 1) >= line.size();
    if (line[i] != '@' || lex::NameEnd(line, i + 1) == i + 1) return false;
    i = lex::SkipBlanksAndComments(line, lex::NameEnd(line, i + 1));
    any = true;
    if (i < line.size() && line[i] == ',') ++i;
  }
}

// EXEC or EXECUTE, a qualifier such as [sys]. and one of the housekeeping
// procedures, and nothing but its arguments after.
bool IsHousekeepingCall(std::string_view line, std::size_t i) {
  for (std::string_view exec : {std::string_view("EXECUTE"), std::string_view("EXEC")}) {
    if (WordAt(line, i, exec) && StandsAlone(line, i, exec.size())) {
      i = lex::SkipBlanksAndComments(line, i + exec.size());
      break;
    }
  }
  const WordFound found = FindWord(line, i, kHousekeeping.data(), kHousekeeping.size());
  if (found.at == kNone) return false;
  for (std::size_t q = i; q < found.at; ++q) {
    if (!IsNameCharacter(line[q]) && line[q] != '.' && line[q] != '[' && line[q] != ']' && line[q] != '"') return false;
  }
  return true;
}

LineKind KindOfLine(std::string_view line, std::string_view& variable, std::string_view& value) {
  const std::size_t i = lex::SkipBlanksAndComments(line, 0);
  if (i >= line.size() || (line[i] == ';' && lex::SkipBlanksAndComments(line, i + 1) >= line.size())) {
    return LineKind::kNothing;
  }
  if (WordAt(line, i, "GO") && StandsAlone(line, i, 2)) {
    std::size_t after = lex::SkipBlanksAndComments(line, i + 2);
    while (after < line.size() && IsDigit(line[after])) ++after;
    if (lex::SkipBlanksAndComments(line, after) >= line.size()) return LineKind::kWrapper;
  }
  variable = VariableOfLine(line.substr(i));
  if (!variable.empty()) {
    if (WordAt(line, i, "DECLARE")) return LineKind::kDeclare;
    // set @v=4, as the capture shows what a call gave back.
    std::size_t at = lex::SkipBlanksAndComments(line, static_cast<std::size_t>(variable.data() - line.data()) + variable.size());
    if (at < line.size() && line[at] == '=') {
      at = lex::SkipBlanksAndComments(line, at + 1);
      std::size_t valueEnd = at;
      while (valueEnd < line.size() && !IsBlank(line[valueEnd]) && line[valueEnd] != ';' && !CommentAt(line, valueEnd)) {
        ++valueEnd;
      }
      value = line.substr(at, valueEnd - at);
    }
    return LineKind::kSet;
  }
  if (WordAt(line, i, "SELECT") && StandsAlone(line, i, 6) && OnlyVariables(line, i + 6)) return LineKind::kWrapper;
  if (IsHousekeepingCall(line, i)) return LineKind::kWrapper;
  return LineKind::kStatement;
}

// The calls of the paste that stand in code, in order; false when one of
// the procedures of kProcedures has no literal statement, which leaves the
// paste to the reading of one call.
bool FindPastedCalls(std::string_view text, std::vector<PastedCall>& calls) {
  lex::CodeScan scan(text, kBatchConstructs);
  std::size_t from = 0;
  for (WordFound found = FindWord(text, 0, kPasteNames.data(), kPasteNames.size()); found.at != kNone;
       found = FindWord(text, from, kPasteNames.data(), kPasteNames.size())) {
    if (!scan.InCode(found.at)) {
      from = found.at + 1;
      continue;
    }
    PastedCall call;
    call.at = found.at;
    const std::size_t lastEnd = calls.empty() ? 0 : calls.back().end;
    const std::size_t lineEnd = text.substr(lastEnd, found.at - lastEnd).find_last_of("\r\n");
    call.lineStart = lineEnd == kNone ? lastEnd : lastEnd + lineEnd + 1;
    std::size_t listFrom = found.at + kPasteNames[found.which].size();
    if (listFrom < text.size() && (text[listFrom] == ']' || text[listFrom] == '"')) ++listFrom;
    call.end = listFrom;
    call.args = ReadCallArguments(text, listFrom, &call.end);
    if (found.which < kProcedures.size()) {
      call.procedure = static_cast<int>(found.which);
      const Procedure& proc = kProcedures[found.which];
      const CallArgument* stmt = Role(call.args, kStatementNames, proc.statementAt);
      if (stmt == nullptr || stmt->kind != CallArgument::Kind::kLiteral) return false;
    } else {
      call.rerunner = static_cast<int>(found.which - kProcedures.size());
    }
    from = call.end;
    calls.push_back(std::move(call));
  }
  return true;
}

// The batch's lines between the calls, each with its kind. A line runs to
// the first line end outside a literal or a comment, as for the lines that
// give a variable its value.
std::vector<BatchLine> ReadBatchLines(std::string_view text, const std::vector<PastedCall>& calls) {
  std::vector<BatchLine> lines;
  lex::CodeScan scan(text, kBatchConstructs);
  for (std::size_t gap = 0; gap <= calls.size(); ++gap) {
    const std::size_t gapStart = gap == 0 ? 0 : calls[gap - 1].end;
    const std::size_t gapEnd = gap < calls.size() ? calls[gap].lineStart : text.size();
    std::size_t lineStart = gapStart;
    for (std::size_t i = gapStart; i <= gapEnd; ++i) {
      const bool ends = i == gapEnd || ((text[i] == '\r' || text[i] == '\n') && scan.InCode(i));
      if (!ends) continue;
      BatchLine line;
      line.start = lineStart;
      line.end = i;
      line.gap = gap;
      line.kind = KindOfLine(text.substr(lineStart, i - lineStart), line.variable, line.value);
      if (line.kind != LineKind::kNothing) lines.push_back(line);
      lineStart = i + 1;
    }
  }
  return lines;
}

// The handle that the capture shows a preparation returned into `variable`:
// a set of it among the wrapper lines of the call, after its declaration
// before the call (as a trace prints what a call gave back), else before
// its next declaration after the call. Empty when none shows one.
std::string_view HandleShown(const std::vector<BatchLine>& lines, std::size_t callNo, std::string_view variable) {
  const auto first = std::lower_bound(lines.begin(), lines.end(), callNo,
                                      [](const BatchLine& line, std::size_t gap) { return line.gap < gap; });
  std::string_view before;
  bool declared = false;
  for (auto it = first; it != lines.end() && it->gap == callNo; ++it) {
    const BatchLine& line = *it;
    if (!SameIgnoringCase(line.variable, variable)) continue;
    if (line.kind == LineKind::kDeclare) {
      declared = true;
      before = {};
    } else if (line.kind == LineKind::kSet && declared && !SameIgnoringCase(line.value, "NULL")) {
      before = line.value;
    }
  }
  if (!before.empty()) return before;
  for (auto it = first; it != lines.end() && it->gap <= callNo + 1; ++it) {
    const BatchLine& line = *it;
    if (line.gap != callNo + 1 || !SameIgnoringCase(line.variable, variable)) continue;
    if (line.kind == LineKind::kDeclare) break;
    if (line.kind == LineKind::kSet && !line.value.empty() && !SameIgnoringCase(line.value, "NULL")) return line.value;
  }
  return {};
}

// Which call each rerun runs again: the nearest preparation before it
// whose shown handle is the one it names, else the nearest before it.
void MatchReruns(std::vector<PastedCall>& calls, const std::vector<BatchLine>& lines) {
  for (std::size_t k = 0; k < calls.size(); ++k) {
    PastedCall& call = calls[k];
    const int runBy = call.procedure >= 0 ? kProcedures[static_cast<std::size_t>(call.procedure)].rerunBy : call.rerunner;
    if (runBy < 0) continue;
    const Rerunner& rerunner = kRerunners[static_cast<std::size_t>(runBy)];
    const CallArgument* handle = Role(call.args, std::span<const std::string_view>(&rerunner.handle, 1), 1);
    if (handle == nullptr) continue;
    if (handle->kind == CallArgument::Kind::kWord) {
      call.handleShown = handle->value;
    } else if (call.procedure >= 0 && handle->kind == CallArgument::Kind::kVariable) {
      call.handleShown = HandleShown(lines, k, handle->value.substr(1));
    }
  }
  for (std::size_t k = 0; k < calls.size(); ++k) {
    PastedCall& call = calls[k];
    if (call.rerunner < 0) continue;
    int nearest = -1;
    for (std::size_t p = k; p-- > 0;) {
      const PastedCall& prep = calls[p];
      if (prep.procedure < 0 || kProcedures[static_cast<std::size_t>(prep.procedure)].rerunBy != call.rerunner) continue;
      if (nearest < 0) nearest = static_cast<int>(p);
      if (!call.handleShown.empty() && prep.handleShown == call.handleShown) {
        nearest = static_cast<int>(p);
        break;
      }
    }
    call.prepared = nearest;
    if (nearest >= 0) calls[static_cast<std::size_t>(nearest)].rerun = true;
  }
}

// The lines before `before` that declare or set one of `variables`, each
// variable's from its last declaration on: what the batch ran for it last.
void CollectPastedVariableLines(std::string_view text, const std::vector<BatchLine>& lines, std::size_t before,
                                const std::vector<std::string_view>& variables, std::vector<VariableLine>& out) {
  std::vector<std::size_t> taken;
  for (std::size_t k = 0; k < lines.size() && lines[k].end <= before; ++k) {
    const BatchLine& line = lines[k];
    if (line.kind != LineKind::kDeclare && line.kind != LineKind::kSet) continue;
    if (!std::binary_search(variables.begin(), variables.end(), line.variable, LessIgnoringCase)) continue;
    if (line.kind == LineKind::kDeclare) {
      std::erase_if(taken, [&](std::size_t t) { return SameIgnoringCase(lines[t].variable, line.variable); });
    }
    taken.push_back(k);
  }
  for (std::size_t t : taken) {
    out.push_back({lines[t].variable, text.substr(lines[t].start, lines[t].end - lines[t].start)});
  }
}

}  // namespace

std::vector<CallArgument> ReadCallArguments(std::string_view text, std::size_t from, std::size_t* end) {
  std::vector<CallArgument> args;
  std::size_t i = from;
  std::size_t lastEnd = from;
  for (;;) {
    i = lex::SkipBlanksAndComments(text, i);
    CallArgument arg;
    if (i < text.size() && text[i] == '@') {
      const std::size_t nameEnd = lex::NameEnd(text, i + 1);
      const std::size_t equals = lex::SkipBlanksAndComments(text, nameEnd);
      if (nameEnd > i + 1 && equals < text.size() && text[equals] == '=') {
        arg.name = text.substr(i + 1, nameEnd - i - 1);
        i = lex::SkipBlanksAndComments(text, equals + 1);
      }
    }
    if (!ReadValue(text, i, arg)) break;
    args.push_back(arg);
    lastEnd = i;
    i = lex::SkipBlanksAndComments(text, i);
    if (i >= text.size() || text[i] != ',') break;
    ++i;
  }
  if (end != nullptr) *end = lastEnd;
  return args;
}

WordFound FindWord(std::string_view text, std::size_t from, const std::string_view* names, std::size_t count) {
  // Every name begins with SP_, so one search for its underscore, the
  // rarest of the three, serves them all.
  for (std::size_t u = text.find('_', from + 2); u != kNone; u = text.find('_', u + 1)) {
    const std::size_t i = u - 2;
    if (UpperAscii(text[i]) != 'S' || UpperAscii(text[i + 1]) != 'P') continue;
    for (std::size_t n = 0; n < count; ++n) {
      if (WordAt(text, i, names[n]) && StandsAlone(text, i, names[n].size())) return {i, n};
    }
  }
  return {};
}

std::vector<std::string_view> DeclaredNames(std::string_view list) {
  std::vector<std::string_view> names;
  std::size_t pieceStart = 0;
  int depth = 0;
  for (std::size_t i = 0; i <= list.size(); ++i) {
    const char c = i < list.size() ? list[i] : ',';
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (c == ',' && (depth == 0 || i == list.size())) {
      std::size_t p = pieceStart;
      while (p < i && IsBlank(list[p])) ++p;
      if (p + 1 < i && list[p] == '@' && IsNameCharacter(list[p + 1])) {
        names.push_back(list.substr(p + 1, lex::NameEnd(list, p + 1) - p - 1));
      }
      pieceStart = i + 1;
    }
  }
  return names;
}

bool ReadCapturedCall(std::string_view text, std::string_view& statement, BoundValues& values,
                      std::vector<VariableLine>* lines) {
  const WordFound found = FindWord(text, 0, kProcedureNames.data(), kProcedureNames.size());
  if (found.at == kNone) return false;
  const Procedure& proc = kProcedures[found.which];

  std::size_t from = found.at + proc.name.size();
  // [sp_executesql] and "sp_executesql" close right after the name.
  if (from < text.size() && (text[from] == ']' || text[from] == '"')) ++from;
  std::size_t listEnd = from;
  const std::vector<CallArgument> args = ReadCallArguments(text, from, &listEnd);

  const CallArgument* stmt = Role(args, kStatementNames, proc.statementAt);
  if (stmt == nullptr || stmt->kind != CallArgument::Kind::kLiteral) return false;
  statement = LiteralContent(stmt->value);

  std::vector<std::string_view> declared;
  const CallArgument* params = Role(args, kDeclarationsNames, proc.declarationsAt);
  if (params != nullptr && params->kind == CallArgument::Kind::kLiteral) declared = DeclaredNames(LiteralContent(params->value));

  // A prepared statement gets its values from the first call that executes
  // it after its own list; with none, it gets none.
  std::size_t valuesCallAt = found.at;
  std::vector<CallArgument> executeArgs;
  if (!proc.executedBy.empty()) {
    const WordFound execute = FindWord(text, listEnd, &proc.executedBy, 1);
    valuesCallAt = execute.at;
    if (execute.at != kNone) executeArgs = ReadCallArguments(text, execute.at + proc.executedBy.size());
  }
  const std::vector<CallArgument>& given = proc.executedBy.empty() ? args : executeArgs;
  const std::size_t firstPositional = static_cast<std::size_t>(proc.values.firstAt - 1);
  const std::span<const std::string_view> ownNames(proc.values.ownNames);

  BindCall(values, declared, given, proc.values);

  if (lines != nullptr && valuesCallAt != kNone) {
    const std::vector<std::string_view> variables = VariablesGiven(given, firstPositional, ownNames);
    if (!variables.empty()) CollectVariableLines(text, valuesCallAt, variables, *lines);
  }
  return true;
}

bool ReadCallPaste(std::string_view text, std::vector<PastedStatement>& statements) {
  statements.clear();
  // Most texts hold one call: they are told apart before anything is kept.
  {
    lex::CodeScan scan(text, kBatchConstructs);
    int names = 0;
    for (WordFound found = FindWord(text, 0, kPasteNames.data(), kPasteNames.size()); found.at != kNone && names < 2;
         found = FindWord(text, found.at + 1, kPasteNames.data(), kPasteNames.size())) {
      if (scan.InCode(found.at)) ++names;
    }
    if (names < 2) return false;
  }
  std::vector<PastedCall> calls;
  if (!FindPastedCalls(text, calls)) return false;
  const std::vector<BatchLine> lines = ReadBatchLines(text, calls);
  MatchReruns(calls, lines);

  std::size_t fromCalls = 0;
  std::size_t nextLine = 0;
  // The batch's own statements of one gap: each run of their lines, as
  // written.
  const auto addBatchStatements = [&](std::size_t gap) {
    for (; nextLine < lines.size() && lines[nextLine].gap == gap; ++nextLine) {
      if (lines[nextLine].kind != LineKind::kStatement) continue;
      const std::size_t start = lines[nextLine].start;
      while (nextLine + 1 < lines.size() && lines[nextLine + 1].gap == gap &&
             lines[nextLine + 1].kind == LineKind::kStatement) {
        ++nextLine;
      }
      PastedStatement& s = statements.emplace_back();
      s.statement = WithoutLeadingBlanks(text.substr(start, lines[nextLine].end - start));
    }
  };
  for (std::size_t k = 0; k < calls.size(); ++k) {
    addBatchStatements(k);
    const PastedCall& call = calls[k];
    // A preparation that a later call runs gives its statement there, not
    // here; one that nothing runs gives it here, its names without values.
    const PastedCall* source = &call;
    const std::vector<CallArgument>* given = &call.args;
    const ValueArguments* where = nullptr;
    if (call.procedure >= 0) {
      const Procedure& proc = kProcedures[static_cast<std::size_t>(call.procedure)];
      if (!proc.executedBy.empty() && call.rerun) continue;
      static const std::vector<CallArgument> kNothingGiven;
      if (!proc.executedBy.empty()) given = &kNothingGiven;
      where = &proc.values;
    } else if (call.prepared >= 0) {
      source = &calls[static_cast<std::size_t>(call.prepared)];
      where = &kProcedures[kRerunners[static_cast<std::size_t>(call.rerunner)].valuesOf].values;
    } else {
      // A run of a statement prepared before the paste began: nothing tells
      // what it runs, so it stays as written.
      PastedStatement& s = statements.emplace_back();
      s.statement = WithoutLeadingBlanks(text.substr(call.lineStart, call.end - call.lineStart));
      continue;
    }
    const Procedure& proc = kProcedures[static_cast<std::size_t>(source->procedure)];
    PastedStatement& s = statements.emplace_back();
    s.fromCall = true;
    s.statement = LiteralContent(Role(source->args, kStatementNames, proc.statementAt)->value);
    std::vector<std::string_view> declared;
    const CallArgument* params = Role(source->args, kDeclarationsNames, proc.declarationsAt);
    if (params != nullptr && params->kind == CallArgument::Kind::kLiteral) declared = DeclaredNames(LiteralContent(params->value));
    BindCall(s.values, declared, *given, *where);
    const std::vector<std::string_view> variables = VariablesGiven(
        *given, static_cast<std::size_t>(where->firstAt - 1), std::span<const std::string_view>(where->ownNames));
    if (!variables.empty()) CollectPastedVariableLines(text, lines, call.lineStart, variables, s.lines);
    ++fromCalls;
  }
  addBatchStatements(calls.size());
  if (fromCalls >= 2) return true;
  statements.clear();
  return false;
}

bool ReadDeclaredStatement(std::string_view text, std::string_view& statement) {
  std::size_t open = 0;
  while (open < text.size() && IsBlank(text[open])) ++open;
  if (open >= text.size() || text[open] != '(') return false;
  // Types such as decimal(18,2) nest parentheses, and their commas split
  // nothing.
  int depth = 0;
  std::size_t pieceStart = open + 1;
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0) {
      --depth;
    } else if (depth == 0 && (c == ',' || c == ')')) {
      std::size_t p = pieceStart;
      while (p < i && IsBlank(text[p])) ++p;
      if (p + 1 >= i || text[p] != '@' || !IsNameCharacter(text[p + 1])) return false;
      pieceStart = i + 1;
      if (c == ')') {
        statement = text.substr(i + 1);
        // A list with nothing after it shows no statement.
        return std::any_of(statement.begin(), statement.end(), [](char s) { return !IsBlank(s); });
      }
    }
  }
  return false;
}

}  // namespace morwick
