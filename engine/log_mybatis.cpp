// MyBatis's statement log: "==>  Preparing: SELECT ... WHERE id = ?" and
// "==> Parameters: 5(Integer), abc(String), null".
#include <algorithm>
#include <array>
#include <vector>

#include "log_reader.h"
#include "sql_value.h"

namespace morwick {
namespace {

using namespace logs;

constexpr std::string_view kPreparing = "Preparing: ";
constexpr std::string_view kParameters = "Parameters: ";

// Java class names, so letter case counts; every other class goes in as
// text.
constexpr std::array<TypeKind, 9> kTypeKinds = {{{"Integer", SqlValueKind::kNumber},
                                                 {"Long", SqlValueKind::kNumber},
                                                 {"Short", SqlValueKind::kNumber},
                                                 {"Byte", SqlValueKind::kNumber},
                                                 {"BigDecimal", SqlValueKind::kNumber},
                                                 {"BigInteger", SqlValueKind::kNumber},
                                                 {"Double", SqlValueKind::kNumber},
                                                 {"Float", SqlValueKind::kNumber},
                                                 {"Boolean", SqlValueKind::kBoolean}}};

bool IsTypeChar(char c) { return IsNameCharacter(c) || c == '.' || c == '[' || c == ']'; }

// The value at `at` and its type; returns the offset after it, or npos.
std::size_t ReadValue(std::string_view list, std::size_t at, std::string_view& value, std::string_view& type) {
  const auto endsHere = [&](std::size_t i) { return i >= list.size() || list[i] == ','; };
  for (std::string_view null : {std::string_view("null(null)"), std::string_view("null")}) {
    if (list.compare(at, null.size(), null) == 0 && endsHere(at + null.size())) {
      value = "null";
      type = {};
      return at + null.size();
    }
  }
  // A value runs to the first (Type) that a separator or the end follows.
  for (std::size_t open = list.find('(', at); open != kNone; open = list.find('(', open + 1)) {
    std::size_t close = open + 1;
    while (close < list.size() && IsTypeChar(list[close])) ++close;
    if (close == open + 1 || close >= list.size() || list[close] != ')' || !endsHere(close + 1)) continue;
    value = list.substr(at, open - at);
    type = list.substr(open + 1, close - open - 1);
    return close + 1;
  }
  return kNone;
}

// A null is the one value that comes without a type.
SqlValueKind KindOf(std::string_view type) {
  return type.empty() ? SqlValueKind::kNull : KindOfType(kTypeKinds, type, SqlValueKind::kText, TypeCase::kExact);
}

// Binds "5(Integer), abc(String), null" by position.
void ReadValues(std::string_view list, SqlDialect dialect, BoundValues& values) {
  while (!list.empty() && (list.back() == ' ' || list.back() == '\t')) list.remove_suffix(1);
  int number = 0;
  for (std::size_t at = 0; at < list.size();) {
    while (at < list.size() && (list[at] == ' ' || list[at] == '\t')) ++at;
    std::string_view value;
    std::string_view type;
    const std::size_t end = ReadValue(list, at, value, type);
    if (end == kNone) break;
    values.Bind(std::to_string(++number), SqlLiteral(KindOf(type), value, dialect));
    at = end + 1;
  }
}

}  // namespace

bool ReadMyBatisLog(std::string_view text, LogExcerpt& excerpt) {
  if (text.find(kPreparing) == kNone) return false;
  const bool anyParameters = text.find(kParameters) != kNone;

  // Each Preparing line begins a statement; each Parameters line after it
  // is one execution of it (a batch prepares once and binds many times).
  // Values logged before the first statement are the first statement's.
  struct Line {
    bool preparing;
    std::string_view rest;  // the statement, or the list of values
  };
  std::vector<Line> lines;
  for (std::size_t at = 0; at < text.size(); at = NextLine(text, at)) {
    const std::string_view line = text.substr(at, LineEnd(text, at) - at);
    const std::size_t preparing = line.find(kPreparing);
    const std::size_t parameters = line.find(kParameters);
    if (parameters != kNone && parameters < preparing) lines.push_back({false, line.substr(parameters + kParameters.size())});
    if (preparing != kNone) lines.push_back({true, Trim(line.substr(preparing + kPreparing.size()))});
    if (parameters != kNone && preparing != kNone && parameters > preparing) {
      lines.push_back({false, line.substr(parameters + kParameters.size())});
    }
  }
  const auto firstStatement =
      std::find_if(lines.begin(), lines.end(), [](const Line& l) { return l.preparing; });
  if (firstStatement != lines.begin()) std::rotate(lines.begin(), firstStatement, firstStatement + 1);
  if (!anyParameters) {
    // Without a Parameters line the log is read only for what its
    // statements hide; one that needs no values is read as any other text.
    bool hidden = false;
    for (const Line& line : lines) hidden = hidden || HoldsPlaceholderSign(line.rest, '?');
    if (!hidden) return false;
  }

  std::string_view statement;
  SqlDialect dialect = SqlDialect::kStandard;
  bool bound = true;  // the statement has had its values
  const auto withoutValues = [&] {
    if (bound) return;
    LogExecution& e = excerpt.Add(PlaceholderForm::kQuestionMark, QuotedBy::kAnythingButCode);
    e.statement.assign(statement);
    e.valuesHidden = HoldsPlaceholderSign(statement, '?');
  };
  for (const Line& line : lines) {
    if (line.preparing) {
      withoutValues();
      statement = line.rest;
      dialect = DialectOf(statement);
      bound = false;
      continue;
    }
    LogExecution& e = excerpt.Add(PlaceholderForm::kQuestionMark, QuotedBy::kAnythingButCode);
    e.statement.assign(statement);
    e.values.Reset(PlaceholderForm::kQuestionMark, QuotedBy::kAnythingButCode, true);
    ReadValues(line.rest, dialect, e.values);
    bound = true;
  }
  withoutValues();
  return true;
}

}  // namespace morwick
