#include "call_reader.h"

#include <array>
#include <span>

namespace morwick {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// `word` stands at `at`, letter case ignored.
bool WordAt(std::string_view text, std::size_t at, std::string_view word) {
  return at <= text.size() && SameIgnoringCase(text.substr(at, word.size()), word);
}

// Neither the character before nor the one after continues a name.
bool StandsAlone(std::string_view text, std::size_t at, std::size_t length) {
  if (at > 0 && IsNameCharacter(text[at - 1])) return false;
  return at + length >= text.size() || !IsNameCharacter(text[at + length]);
}

// Blanks, `--` comments up to the line end and `/* */` comments (not nested;
// an unclosed one runs to the end) stand between tokens.
std::size_t SkipBlanksAndComments(std::string_view text, std::size_t i) {
  while (i < text.size()) {
    if (IsBlank(text[i])) {
      ++i;
    } else if (text.compare(i, 2, "--") == 0) {
      const std::size_t eol = text.find_first_of("\r\n", i + 2);
      i = eol == kNone ? text.size() : eol;
    } else if (text.compare(i, 2, "/*") == 0) {
      const std::size_t close = text.find("*/", i + 2);
      i = close == kNone ? text.size() : close + 2;
    } else {
      break;
    }
  }
  return i;
}

std::size_t NameEnd(std::string_view text, std::size_t i) {
  while (i < text.size() && IsNameCharacter(text[i])) ++i;
  return i;
}

// The end of the literal whose opening quote is at `quote`, or npos when it
// has no closing quote; '' stands for a quote inside it.
std::size_t LiteralEnd(std::string_view text, std::size_t quote) {
  for (std::size_t i = quote + 1;; i += 2) {
    i = text.find('\'', i);
    if (i == kNone) return kNone;
    if (i + 1 >= text.size() || text[i + 1] != '\'') return i + 1;
  }
}

// Reads one value at `i`; false when none can be read there.
bool ReadValue(std::string_view text, std::size_t& i, CallArgument& arg) {
  if (i >= text.size()) return false;
  const char c = text[i];
  const bool prefixed = (c == 'N' || c == 'n') && i + 1 < text.size() && text[i + 1] == '\'';
  if (c == '\'' || prefixed) {
    const std::size_t end = LiteralEnd(text, prefixed ? i + 1 : i);
    if (end == kNone) return false;
    arg.kind = CallArgument::Kind::kLiteral;
    arg.value = text.substr(i, end - i);
    i = end;
    return true;
  }
  if (c == '@') {
    const std::size_t end = NameEnd(text, i + 1);
    if (end == i + 1) return false;
    arg.kind = CallArgument::Kind::kVariable;
    arg.value = text.substr(i, end - i);
    i = end;
    // An OUTPUT marker belongs to the variable before it.
    const std::size_t next = SkipBlanksAndComments(text, i);
    for (std::string_view marker : {std::string_view("OUTPUT"), std::string_view("OUT")}) {
      if (WordAt(text, next, marker) && StandsAlone(text, next, marker.size())) {
        i = next + marker.size();
        break;
      }
    }
    return true;
  }
  std::size_t end = i;
  while (end < text.size() && !IsBlank(text[end]) && text[end] != ',' && text[end] != '\'' && text[end] != ';') ++end;
  if (end == i) return false;
  arg.kind = CallArgument::Kind::kWord;
  arg.value = text.substr(i, end - i);
  i = end;
  return true;
}

// What each procedure's arguments mean. Positions count from 1; a value
// position of 0 means the values come from the sp_execute that follows.
struct Procedure {
  std::string_view name;
  int statementAt;
  int declarationsAt;
  int firstValueAt;
  std::array<std::string_view, 7> ownNames;  // upper case, never values
};

constexpr std::array<Procedure, 4> kProcedures = {{
    {"SP_EXECUTESQL", 1, 2, 3, {"STMT", "PARAMS"}},
    {"SP_PREPEXEC", 3, 2, 4, {"HANDLE", "PARAMS", "STMT"}},
    {"SP_PREPARE", 3, 2, 0, {"HANDLE", "PARAMS", "STMT", "OPTIONS"}},
    {"SP_CURSORPREPEXEC", 4, 3, 8, {"PREPARED_HANDLE", "CURSOR", "PARAMS", "STMT", "SCROLLOPT", "CCOPT", "ROWCOUNT"}},
}};
constexpr std::array<std::string_view, 4> kProcedureNames = {kProcedures[0].name, kProcedures[1].name,
                                                             kProcedures[2].name, kProcedures[3].name};
constexpr std::string_view kExecute = "SP_EXECUTE";
constexpr std::array<std::string_view, 1> kExecuteOwnNames = {"HANDLE"};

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

// The procedure's argument given as `@name`, else at `position`; the first
// of several by that name counts.
const CallArgument* Role(const std::vector<CallArgument>& args, std::string_view name, int position) {
  for (const CallArgument& a : args) {
    if (SameIgnoringCase(a.name, name)) return &a;
  }
  const std::size_t index = static_cast<std::size_t>(position - 1);
  return index < PositionalCount(args) ? &args[index] : nullptr;
}

std::string_view LiteralContent(std::string_view literal) {
  const std::size_t open = literal.find('\'');
  return literal.substr(open + 1, literal.size() - open - 2);
}

// A variable or DEFAULT gives its parameter nothing, though it speaks of it.
bool GivesNoValue(const CallArgument& a) {
  return a.kind == CallArgument::Kind::kVariable ||
         (a.kind == CallArgument::Kind::kWord && SameIgnoringCase(a.value, "DEFAULT"));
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

}  // namespace

std::vector<CallArgument> ReadCallArguments(std::string_view text, std::size_t from, std::size_t* end) {
  std::vector<CallArgument> args;
  std::size_t i = from;
  std::size_t lastEnd = from;
  for (;;) {
    i = SkipBlanksAndComments(text, i);
    CallArgument arg;
    if (i < text.size() && text[i] == '@') {
      const std::size_t nameEnd = NameEnd(text, i + 1);
      const std::size_t equals = SkipBlanksAndComments(text, nameEnd);
      if (nameEnd > i + 1 && equals < text.size() && text[equals] == '=') {
        arg.name = text.substr(i + 1, nameEnd - i - 1);
        i = SkipBlanksAndComments(text, equals + 1);
      }
    }
    if (!ReadValue(text, i, arg)) break;
    args.push_back(arg);
    lastEnd = i;
    i = SkipBlanksAndComments(text, i);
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
        names.push_back(list.substr(p + 1, NameEnd(list, p + 1) - p - 1));
      }
      pieceStart = i + 1;
    }
  }
  return names;
}

bool ReadCapturedCall(std::string_view text, std::string_view& statement, BoundValues& values) {
  const WordFound found = FindWord(text, 0, kProcedureNames.data(), kProcedureNames.size());
  if (found.at == kNone) return false;
  const Procedure& proc = kProcedures[found.which];

  std::size_t from = found.at + proc.name.size();
  // [sp_executesql] and "sp_executesql" close right after the name.
  if (from < text.size() && (text[from] == ']' || text[from] == '"')) ++from;
  std::size_t listEnd = from;
  const std::vector<CallArgument> args = ReadCallArguments(text, from, &listEnd);

  const CallArgument* stmt = Role(args, "STMT", proc.statementAt);
  if (stmt == nullptr || stmt->kind != CallArgument::Kind::kLiteral) return false;
  statement = LiteralContent(stmt->value);

  std::vector<std::string_view> declared;
  const CallArgument* params = Role(args, "PARAMS", proc.declarationsAt);
  if (params != nullptr && params->kind == CallArgument::Kind::kLiteral) declared = DeclaredNames(LiteralContent(params->value));

  // A prepared statement gets its values from the first sp_execute after it;
  // that call's first argument is the handle.
  std::vector<CallArgument> executeArgs;
  if (proc.firstValueAt == 0) {
    const WordFound execute = FindWord(text, listEnd, &kExecute, 1);
    if (execute.at != kNone) executeArgs = ReadCallArguments(text, execute.at + kExecute.size());
  }
  const bool valuesHere = proc.firstValueAt != 0;
  const std::vector<CallArgument>& given = valuesHere ? args : executeArgs;
  const std::size_t firstPositional = valuesHere ? static_cast<std::size_t>(proc.firstValueAt - 1) : 1;
  const std::span<const std::string_view> ownNames = valuesHere ? std::span<const std::string_view>(proc.ownNames)
                                                                : std::span<const std::string_view>(kExecuteOwnNames);

  values.Reset(PlaceholderForm::kAtName, QuotedBy::kOddQuoteCount);
  const Room room = RoomToBind(declared, given, firstPositional, ownNames);
  values.Reserve(room.names, room.characters);
  for (std::string_view name : declared) values.Declare(name);
  BindValues(values, declared, given, firstPositional, ownNames);
  return true;
}

}  // namespace morwick
