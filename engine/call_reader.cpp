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
};

constexpr std::array<Procedure, 6> kProcedures = {{
    {"SP_EXECUTESQL", 1, 2, {}, {3, {"STMT", "STATEMENT", "PARAMS"}}},
    {"SP_PREPEXEC", 3, 2, {}, {4, {"HANDLE", "PARAMS", "STMT", "STATEMENT"}}},
    {"SP_PREPARE", 3, 2, "SP_EXECUTE", {2, {"HANDLE"}}},
    {"SP_CURSORPREPEXEC", 4, 3, {},
     {8, {"PREPARED_HANDLE", "CURSOR", "PARAMS", "STMT", "STATEMENT", "SCROLLOPT", "CCOPT", "ROWCOUNT"}}},
    {"SP_CURSOROPEN", 2, 6, {},
     {7, {"CURSOR", "STMT", "STATEMENT", "SCROLLOPT", "CCOPT", "ROWCOUNT", "ROWS", "PARAMS"}}},
    {"SP_CURSORPREPARE", 3, 2, "SP_CURSOREXECUTE",
     {6, {"PREPARED_HANDLE", "CURSOR", "SCROLLOPT", "CCOPT", "ROWCOUNT", "ROWS"}}},
}};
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

  values.Reset(PlaceholderForm::kAtName, QuotedBy::kOddQuoteCount);
  const Room room = RoomToBind(declared, given, firstPositional, ownNames);
  values.Reserve(room.names, room.characters);
  for (std::string_view name : declared) values.Declare(name);
  BindValues(values, declared, given, firstPositional, ownNames);

  if (lines != nullptr && valuesCallAt != kNone) {
    const std::vector<std::string_view> variables = VariablesGiven(given, firstPositional, ownNames);
    if (!variables.empty()) CollectVariableLines(text, valuesCallAt, variables, *lines);
  }
  return true;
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
