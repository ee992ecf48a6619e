// EF Core's command log: "[Parameters=[@p0='1' (DbType = Int32), ...],
// CommandType=..." with the statement on the lines after it, or the
// "-- @name='value'" lines that ToQueryString puts above the statement.
#include <vector>

#include "log_reader.h"

namespace morwick {
namespace {

using namespace logs;

constexpr std::string_view kListOpening = "[Parameters=[";
constexpr std::string_view kListClosing = "], CommandType=";

struct Item {
  std::string_view name;   // without its @
  std::string_view value;  // NULL, or the text between the quotes
  bool quoted = false;
};

// @name= at `at`; returns the offset just after the "=", or npos.
std::size_t AfterName(std::string_view text, std::size_t at) {
  if (at >= text.size() || text[at] != '@') return kNone;
  std::size_t i = at + 1;
  while (i < text.size() && IsNameCharacter(text[i])) ++i;
  return i > at + 1 && i < text.size() && text[i] == '=' ? i + 1 : kNone;
}

// Annotations such as "(Size = 100)" or "(Nullable = false)" close an item.
std::string_view WithoutAnnotations(std::string_view value) {
  for (;;) {
    value = Trim(value);
    if (value.empty() || value.back() != ')') return value;
    const std::size_t open = value.rfind('(');
    if (open == kNone || value.substr(open).find(" = ") == kNone) return value;
    value = value.substr(0, open);
  }
}

Item ReadItem(std::string_view item) {
  const std::size_t equals = item.find('=');
  Item out{item.substr(1, equals - 1), WithoutAnnotations(item.substr(equals + 1))};
  // The text runs to the last quote: quotes inside are not doubled.
  if (!out.value.empty() && out.value.front() == '\'') {
    const std::size_t last = out.value.rfind('\'');
    out.value = last > 0 ? out.value.substr(1, last - 1) : out.value.substr(1);
    out.quoted = true;
  }
  return out;
}

// An item starts at each @name= at the list's start or after ", ".
void ReadList(std::string_view list, std::vector<Item>& items) {
  std::size_t start = AfterName(list, 0) != kNone ? 0 : kNone;
  while (start != kNone) {
    std::size_t next = kNone;
    for (std::size_t at = list.find(", @", start + 1); at != kNone; at = list.find(", @", at + 1)) {
      if (AfterName(list, at + 2) != kNone) {
        next = at;
        break;
      }
    }
    items.push_back(ReadItem(list.substr(start, (next == kNone ? list.size() : next) - start)));
    start = next == kNone ? kNone : next + 2;
  }
}

// What EF Core prints for a value it cannot show, such as an array:
// 'System.Int32[]'.
bool IsTypeName(std::string_view value) {
  if (value.empty() || value.find(' ') != kNone) return false;
  return value.substr(0, 7) == "System." || (value.size() > 2 && value.substr(value.size() - 2) == "[]" &&
                                             value.find('.') != kNone);
}

}  // namespace

LogReading ReadEfCoreLog(std::string_view text, std::string& statement, BoundValues& values) {
  std::vector<Item> items;
  std::size_t statementFrom = kNone;
  if (const std::size_t open = text.find(kListOpening); open != kNone) {
    const std::size_t from = open + kListOpening.size();
    std::size_t close = text.find(kListClosing, from);
    if (close == kNone) close = text.find(']', from);
    if (close == kNone) close = text.size();
    ReadList(text.substr(from, close - from), items);
    statementFrom = NextLine(text, close);
  } else {
    // ToQueryString: leading "-- @name='value'" lines, then the statement.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == kNone || text.compare(first, 4, "-- @") != 0) return LogReading::kNone;
    for (std::size_t at = 0; at < text.size(); at = NextLine(text, at)) {
      const std::string_view line = Trim(text.substr(at, LineEnd(text, at) - at));
      if (line.empty()) continue;
      if (line.substr(0, 3) != "-- " || AfterName(line, 3) == kNone) break;
      items.push_back(ReadItem(line.substr(3)));
      statementFrom = NextLine(text, at);
    }
    if (statementFrom == kNone) return LogReading::kNone;
  }
  statement.assign(Trim(text.substr(statementFrom)));

  values.Reset(PlaceholderForm::kAtName, QuotedBy::kQuotesNamesAndComments);
  bool allHidden = !items.empty();
  for (const Item& item : items) allHidden = allHidden && item.quoted && item.value == "?";
  if (allHidden) return LogReading::kValuesHidden;

  for (const Item& item : items) {
    if (!item.quoted) {
      values.Bind(item.name, item.value);
    } else if (IsTypeName(item.value)) {
      values.Declare(item.name);
    } else {
      values.Bind(item.name, Literal(item.value));
    }
  }
  return LogReading::kRead;
}

}  // namespace morwick
