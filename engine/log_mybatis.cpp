// MyBatis's statement log: "==>  Preparing: SELECT ... WHERE id = ?" and
// "==> Parameters: 5(Integer), abc(String), null".
#include <array>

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

}  // namespace

LogReading ReadMyBatisLog(std::string_view text, std::string& statement, BoundValues& values) {
  const std::size_t preparing = text.find(kPreparing);
  if (preparing == kNone) return LogReading::kNone;
  const std::size_t parameters = text.find(kParameters);
  if (parameters == kNone) return LogReading::kNone;

  const std::size_t from = preparing + kPreparing.size();
  statement.assign(Trim(text.substr(from, LineEnd(text, from) - from)));

  const std::size_t listFrom = parameters + kParameters.size();
  std::string_view list = text.substr(listFrom, LineEnd(text, listFrom) - listFrom);
  while (!list.empty() && (list.back() == ' ' || list.back() == '\t')) list.remove_suffix(1);

  const SqlDialect dialect = DialectOf(statement);
  values.Reset(PlaceholderForm::kQuestionMark, QuotedBy::kAnythingButCode, true);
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
  return LogReading::kRead;
}

}  // namespace morwick
