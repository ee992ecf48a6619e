// EF Core's command log: "[Parameters=[@p0='1' (DbType = Int32), ...],
// CommandType=..." with the statement on the lines after it, or the
// "-- @name='value'" lines that ToQueryString puts above the statement.
#include <algorithm>
#include <vector>

#include "log_reader.h"
#include "sql_lex.h"

namespace morwick {
namespace {

using namespace logs;

constexpr std::string_view kListOpening = "[Parameters=[";
constexpr std::string_view kListClosing = "], CommandType=";

struct Item {
  std::string_view name;   // without its @
  std::string_view value;  // NULL, or the text between the quotes
  bool quoted = false;
  bool binary = false;  // "(DbType = Binary)": the value is written as 0x…
  bool ansi = false;    // "(DbType = AnsiString…)": sent as varchar, never N'…'
};

constexpr std::string_view kBinaryFacet = "(DbType = Binary)";
constexpr std::string_view kAnsiFacet = "(DbType = AnsiString";

// @name= at `at`; returns the offset just after the "=", or npos.
std::size_t AfterName(std::string_view text, std::size_t at) {
  if (at >= text.size() || text[at] != '@') return kNone;
  const std::size_t i = lex::NameEnd(text, at + 1);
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
  const std::size_t valueEnd = static_cast<std::size_t>(out.value.data() - item.data()) + out.value.size();
  out.binary = item.find(kBinaryFacet, valueEnd) != kNone;
  out.ansi = item.find(kAnsiFacet, valueEnd) != kNone;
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

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A facet that follows a value: " (Word = ...)". Returns the offset just
// after its ")", or npos.
std::size_t AfterFacet(std::string_view text, std::size_t at) {
  if (text.compare(at, 2, " (") != 0) return kNone;
  std::size_t i = at + 2;
  const std::size_t word = i;
  while (i < text.size() && IsLetter(text[i])) ++i;
  if (i == word || text.compare(i, 3, " = ") != 0) return kNone;
  const std::size_t close = text.find_first_of(")\r\n", i + 3);
  return close != kNone && text[close] == ')' ? close + 1 : kNone;
}

std::size_t AfterFacets(std::string_view text, std::size_t at) {
  for (std::size_t next = AfterFacet(text, at); next != kNone; next = AfterFacet(text, at)) at = next;
  return at;
}

// The "]" that closes the list, as the log goes on after it: the command's
// other settings, the bracket around them all, or the line's end.
bool ClosesList(std::string_view text, std::size_t at) {
  if (at >= text.size() || text[at] != ']') return false;
  return at + 1 == text.size() || std::string_view("]\r\n").find(text[at + 1]) != kNone ||
         text.compare(at, kListClosing.size(), kListClosing) == 0;
}

// EF Core writes the list as "@name=value" items, each value perhaps with
// facets, joined by ", " and closed by "]". It does not escape quotes in a
// value, so a value may hold all of ", @x=", " (Size = 1)" and "]": a
// quoted value ends only at a quote after which the list goes on, its
// facets first, with the next item or the list's end. Where several quotes
// allow that, the reading whose names are all placeholders of the statement
// below the list, each once, is taken; failing one, the earliest ends.
class ListReader {
 public:
  // `text` is the whole log; the list's first item begins at `from`.
  ListReader(std::string_view text, std::size_t from) : text_(text), from_(from) {}

  // False when the list does not read as such a list at all.
  bool Read(std::vector<Item>& items, std::size_t& close) {
    items.clear();
    tries_ = 0;
    if (!ReadFrom(from_, items, close, false)) return false;
    if (Fits(items, close)) return true;
    std::vector<Item> fitting;
    std::size_t fittingClose = kNone;
    tries_ = 0;
    if (ReadFrom(from_, fitting, fittingClose, true)) {
      items.swap(fitting);
      close = fittingClose;
    }
    return true;
  }

 private:
  // Most lists read at once; a tangle of quotes is given up on rather than
  // tried every way.
  static constexpr int kMostTries = 256;

  // Where the item after a value that ends at `at` begins (its "@"), or the
  // list's closing "]"; npos when the list cannot go on there.
  std::size_t GoesOnAt(std::size_t at, bool& closes) const {
    at = AfterFacets(text_, at);
    closes = ClosesList(text_, at);
    if (closes) return at;
    return text_.compare(at, 2, ", ") == 0 && AfterName(text_, at + 2) != kNone ? at + 2 : kNone;
  }

  // The end of the value of the item at `at` after `after` (a quote of
  // its value tried before, or npos for the first), and where the list
  // goes on from there; false when no later end lets it go on.
  bool NextEnd(std::size_t at, std::size_t after, Item& item, std::size_t& valueEnd, std::size_t& next,
               bool& closes) const {
    const std::size_t valueAt = AfterName(text_, at);
    if (valueAt == kNone) return false;
    item.name = text_.substr(at + 1, valueAt - at - 2);
    if (valueAt < text_.size() && text_[valueAt] == '\'') {
      const std::size_t from = after == kNone ? valueAt + 1 : after + 1;
      for (std::size_t quote = text_.find('\'', from); quote != kNone; quote = text_.find('\'', quote + 1)) {
        next = GoesOnAt(quote + 1, closes);
        if (next == kNone) continue;
        item.value = text_.substr(valueAt + 1, quote - valueAt - 1);
        item.quoted = true;
        const std::string_view facets = text_.substr(quote + 1, AfterFacets(text_, quote + 1) - quote - 1);
        item.binary = facets.find(kBinaryFacet) != kNone;
        item.ansi = facets.find(kAnsiFacet) != kNone;
        valueEnd = quote;
        return true;
      }
      return false;
    }
    // A value without quotes (NULL) holds none of what ends it: it has one
    // end only.
    if (after != kNone) return false;
    for (std::size_t end = valueAt; end < text_.size(); ++end) {
      next = GoesOnAt(end, closes);
      if (next == kNone) continue;
      item.value = Trim(text_.substr(valueAt, end - valueAt));
      item.quoted = false;
      item.binary = false;
      item.ansi = false;
      valueEnd = end;
      return true;
    }
    return false;
  }

  // Reads the items to the list's end, each value ending as early as the
  // list lets it go on. With `fitting`, later ends are tried until the
  // reading fits the statement. The items are kept in a stack rather than
  // on the call stack: a batch may bind thousands.
  bool ReadFrom(std::size_t from, std::vector<Item>& items, std::size_t& close, bool fitting) {
    struct Tried {
      std::size_t itemAt;
      std::size_t valueEnd;
    };
    std::vector<Tried> tried;
    items.clear();
    if (ClosesList(text_, from)) {
      close = from;
      return !fitting || Fits(items, close);
    }
    std::size_t at = from;
    std::size_t after = kNone;
    for (;;) {
      Item item;
      std::size_t valueEnd = kNone;
      std::size_t next = kNone;
      bool closes = false;
      if (NextEnd(at, after, item, valueEnd, next, closes)) {
        items.push_back(item);
        tried.push_back({at, valueEnd});
        if (!closes) {
          at = next;
          after = kNone;
          continue;
        }
        close = next;
        if (!fitting || Fits(items, close)) return true;
      }
      // Back to the last value that may end later.
      if (tried.empty() || ++tries_ > kMostTries) return false;
      at = tried.back().itemAt;
      after = tried.back().valueEnd;
      tried.pop_back();
      items.pop_back();
    }
  }

  // Every name is a placeholder of the statement on the lines after the
  // list, and none comes twice.
  bool Fits(const std::vector<Item>& items, std::size_t close) const {
    const std::string_view statement = text_.substr(NextLine(text_, close));
    for (std::size_t k = 0; k < items.size(); ++k) {
      for (std::size_t j = 0; j < k; ++j) {
        if (SameIgnoringCase(items[j].name, items[k].name)) return false;
      }
      if (!HoldsPlaceholder(statement, items[k].name)) return false;
    }
    return true;
  }

  static bool HoldsPlaceholder(std::string_view statement, std::string_view name) {
    for (std::size_t at = statement.find('@'); at != kNone; at = statement.find('@', at + 1)) {
      const std::size_t end = at + 1 + name.size();
      if (end <= statement.size() && SameIgnoringCase(statement.substr(at + 1, name.size()), name) &&
          (end == statement.size() || !IsNameCharacter(statement[end]))) {
        return true;
      }
    }
    return false;
  }

  std::string_view text_;
  std::size_t from_;
  int tries_ = 0;
};

// What EF Core prints for a value it cannot show, such as an array:
// 'System.Int32[]'.
bool IsTypeName(std::string_view value) {
  if (value.empty() || value.find(' ') != kNone) return false;
  return value.substr(0, 7) == "System." || (value.size() > 2 && value.substr(value.size() - 2) == "[]" &&
                                             value.find('.') != kNone);
}

// The first line of a log record: the console logger's "info: Category[20101]",
// a timestamp, or Serilog's "[10:00:00 INF]", perhaps after a comment marker
// where the paste put one on some lines only. A statement's lines are
// indented or begin with SQL, so only the line's start is looked at.
bool IsRecordHeader(std::string_view line) {
  for (std::string_view marker : {"//", "--", "#"}) {
    if (line.starts_with(marker)) {
      line.remove_prefix(marker.size());
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
      break;
    }
  }
  for (std::string_view level : {"trce:", "dbug:", "info:", "warn:", "fail:", "crit:"}) {
    if (line.starts_with(level)) return true;
  }
  if (BeginsWithTimestamp(line)) return true;
  return line.starts_with('[') && BeginsWithTimestamp(line.substr(1)) && line.find(']') != kNone;
}

// Where the record whose list opens at `opening` begins: the line of the
// list, or the console logger's header line above it.
std::size_t RecordStart(std::string_view text, std::size_t opening) {
  std::size_t at = LineBegin(text, opening);
  if (at > 0 && !IsRecordHeader(text.substr(at, LineEnd(text, at) - at))) {
    const std::size_t above = LineBegin(text, at - 1);
    if (IsRecordHeader(text.substr(above, LineEnd(text, above) - above))) at = above;
  }
  return at;
}

// The items of the list that begins at `from`, and where its statement
// begins; `text` ends where the record does.
std::size_t ReadListRecord(std::string_view text, std::size_t from, std::vector<Item>& items) {
  std::size_t close = kNone;
  if (!ListReader(text, from).Read(items, close)) {
    // Not a list as EF Core writes it: items are told apart as well as
    // their commas allow.
    items.clear();
    close = text.find(kListClosing, from);
    if (close == kNone) close = text.find(']', from);
    if (close == kNone) close = text.size();
    ReadList(text.substr(from, close - from), items);
  }
  return NextLine(text, close);
}

// ToQueryString: "-- @name='value'" lines from `at`, then the statement up
// to the next such line. Returns where the statement begins, or npos.
std::size_t ReadParameterLines(std::string_view text, std::size_t at, std::vector<Item>& items) {
  std::size_t statementFrom = kNone;
  for (; at < text.size(); at = NextLine(text, at)) {
    const std::string_view line = Trim(text.substr(at, LineEnd(text, at) - at));
    if (line.empty()) continue;
    if (line.substr(0, 3) != "-- " || AfterName(line, 3) == kNone) break;
    items.push_back(ReadItem(line.substr(3)));
    statementFrom = NextLine(text, at);
  }
  return statementFrom;
}

bool IsParameterLine(std::string_view line) {
  line = Trim(line);
  return line.substr(0, 3) == "-- " && AfterName(line, 3) != kNone;
}

// EF Core writes a byte array as '0x0102FF': SQL Server's binary literal in
// quotes.
bool IsHexBytes(std::string_view value) {
  if (!value.starts_with("0x")) return false;
  for (char c : value.substr(2)) {
    if (!IsDigit(c) && !((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

void AddExecution(std::string_view statement, const std::vector<Item>& items, LogExcerpt& excerpt) {
  LogExecution& e = excerpt.Add(PlaceholderForm::kAtName, QuotedBy::kAnythingButCode);
  e.statement.assign(StatementIn(statement, true));
  bool allHidden = !items.empty();
  for (const Item& item : items) allHidden = allHidden && item.quoted && item.value == "?";
  if (allHidden) {
    e.valuesHidden = true;
    return;
  }
  const TextPrefix prefix = TextPrefixOf(DialectOf(e.statement));
  for (const Item& item : items) {
    if (!item.quoted) {
      e.values.Bind(item.name, item.value);
    } else if (IsTypeName(item.value)) {
      e.values.Declare(item.name);
    } else if (item.binary && IsHexBytes(item.value)) {
      e.values.Bind(item.name, item.value);
    } else {
      e.values.Bind(item.name, SqlLiteral(SqlValueKind::kText, item.value, SqlDialect::kStandard,
                                          item.ansi ? TextPrefix::kNone : prefix));
    }
  }
}

// Serilog writes the list as one string, "[Parameters=["@p0='1', @p1='x'"]":
// `out` receives the text with each such string's content in its place,
// its \" and \\ unescaped. False when the text holds none.
bool UnquoteSerilogLists(std::string_view text, std::string& out) {
  constexpr std::string_view kQuotedOpening = "[Parameters=[\"";
  std::size_t open = text.find(kQuotedOpening);
  if (open == kNone) return false;
  out.clear();
  std::size_t copied = 0;
  for (; open != kNone; open = text.find(kQuotedOpening, copied)) {
    out.append(text.substr(copied, open + kListOpening.size() - copied));
    std::size_t at = open + kQuotedOpening.size();
    for (; at < text.size() && text[at] != '"'; ++at) {
      if (text[at] == '\\' && at + 1 < text.size() && (text[at + 1] == '"' || text[at + 1] == '\\')) ++at;
      out.push_back(text[at]);
    }
    // An unclosed string is read to the text's end, as it stands.
    copied = at < text.size() ? at + 1 : at;
  }
  out.append(text.substr(copied));
  return true;
}

}  // namespace

bool ReadEfCoreLog(std::string_view text, LogExcerpt& excerpt) {
  std::string unquoted;
  if (UnquoteSerilogLists(text, unquoted)) text = unquoted;
  std::vector<Item> items;
  if (std::size_t open = text.find(kListOpening); open != kNone) {
    // One record per list. A statement ends where the next record begins:
    // the next list's, or any other record's first line.
    while (open != kNone) {
      const std::size_t next = text.find(kListOpening, open + kListOpening.size());
      // Two lists on one line: the next record cannot begin before this
      // one's list, so it begins at its own.
      std::size_t recordEnd = next == kNone ? text.size() : RecordStart(text, next);
      if (recordEnd <= open) recordEnd = next;
      const std::string_view record = text.substr(0, recordEnd);
      items.clear();
      const std::size_t from = ReadListRecord(record, open + kListOpening.size(), items);
      std::size_t end = record.size();
      for (std::size_t at = from; at < end; at = NextLine(record, at)) {
        if (IsRecordHeader(record.substr(at, LineEnd(record, at) - at))) end = at;
      }
      AddExecution(record.substr(std::min(from, end), end - std::min(from, end)), items, excerpt);
      open = next;
    }
    return true;
  }
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == kNone || text.compare(first, 4, "-- @") != 0) return false;
  for (std::size_t at = 0; at < text.size();) {
    items.clear();
    const std::size_t from = ReadParameterLines(text, at, items);
    if (from == kNone) return excerpt.Count() > 0;
    std::size_t end = from;
    while (end < text.size() && !IsParameterLine(text.substr(end, LineEnd(text, end) - end))) end = NextLine(text, end);
    AddExecution(text.substr(from, end - from), items, excerpt);
    at = end;
  }
  return true;
}

}  // namespace morwick
