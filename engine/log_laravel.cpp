// Laravel's DB::getQueryLog() as dd() or dump() prints it:
//   0 => array:3 [▼
//     "query" => "select * from `users` where `id` = ?"
//     "bindings" => array:1 [▼
//       0 => 5
//     ]
// (▼ and a closing ◀ where an HTML dump was copied as text, [▶] where an
// array was left collapsed), and the same log written out as JSON.
#include <vector>

#include "log_placeholders.h"
#include "log_reader.h"
#include "log_values_json.h"

namespace morwick {
namespace {

using namespace logs;

constexpr std::string_view kQuery = "\"query\" => ";
constexpr std::string_view kBindings = "\"bindings\" => ";
constexpr std::string_view kOpened = "\xE2\x96\xBC";     // ▼: an array shown open
constexpr std::string_view kCollapsed = "\xE2\x96\xB6";  // ▶: an array whose items are not shown
constexpr std::string_view kToggle = "\xE2\x97\x80";     // ◀: after a long string
constexpr std::string_view kTripleQuote = "\"\"\"";

// The dumper writes strings as they are, without escapes.
constexpr jsonish::Syntax kDumpSyntax{jsonish::Strings::kVerbatim, true};

bool Begins(std::string_view body, std::string_view mark) { return body.substr(0, mark.size()) == mark; }
bool Ends(std::string_view body, std::string_view mark) {
  return body.size() >= mark.size() && body.substr(body.size() - mark.size()) == mark;
}

// A dumped value without the marks an HTML dump leaves after it.
std::string_view WithoutMarks(std::string_view value) {
  value = Trim(value);
  for (std::string_view mark : {kToggle, kOpened}) {
    if (Ends(value, mark)) value = Trim(value.substr(0, value.size() - mark.size()));
  }
  return value;
}

// Opens a nested array or object that the dump then lists line by line.
bool OpensBlock(std::string_view value) { return Ends(value, "[") || Ends(value, "{") || Ends(value, kOpened); }

class DumpReader {
 public:
  DumpReader(std::string_view text, LogExcerpt& excerpt) : text_(text), excerpt_(excerpt) {}

  void Read() {
    for (at_ = 0; at_ < text_.size(); at_ = NextLine(text_, at_)) {
      const std::string_view body = Trim(Line(at_));
      if (Begins(body, kQuery)) {
        Flush();
        Query(body.substr(kQuery.size()));
      } else if (Begins(body, kBindings) && open_) {
        Bindings(WithoutMarks(body.substr(kBindings.size())));
        Flush();
      }
    }
    Flush();
  }

 private:
  std::string_view Line(std::size_t at) const { return text_.substr(at, LineEnd(text_, at) - at); }

  void Query(std::string_view value) {
    open_ = true;
    hidden_ = false;
    named_ = false;
    bindings_.clear();
    keys_.clear();
    value = WithoutMarks(value);
    if (value == kTripleQuote) {
      // A string of several lines: each line indented as the closing quotes.
      sql_.clear();
      for (std::size_t at = NextLine(text_, at_); at < text_.size(); at = NextLine(text_, at)) {
        const std::string_view line = Line(at);
        const std::string_view body = Trim(line);
        if (body == kTripleQuote) {
          at_ = at;
          return;
        }
        if (!sql_.empty()) sql_.push_back('\n');
        sql_.append(body);
      }
      at_ = text_.size();
      return;
    }
    jsonish::Value v;
    if (jsonish::Parse(value, 0, kDumpSyntax, v) != jsonish::kNone && v.kind == jsonish::Kind::kString) {
      // A long string copied from an HTML dump keeps its toggle inside the
      // quotes.
      sql_.assign(WithoutMarks(v.text));
    } else {
      open_ = false;
    }
  }

  void Bindings(std::string_view value) {
    if (value == "[]") return;
    if (value.find(kCollapsed) != kNone || !OpensBlock(value)) {
      hidden_ = true;
      return;
    }
    int depth = 0;
    std::size_t position = 0;  // ? by place among the items, shown or not
    for (std::size_t at = NextLine(text_, at_); at < text_.size(); at = NextLine(text_, at)) {
      const std::string_view body = Trim(Line(at));
      at_ = at;
      if (body == "]" || body == "}") {
        if (depth == 0) return;
        --depth;
        continue;
      }
      if (depth > 0) continue;
      const std::size_t arrow = body.find(" => ");
      if (arrow == kNone) continue;
      const std::string_view item = WithoutMarks(body.substr(arrow + 4));
      const std::string_view name = body.substr(0, arrow);
      ++position;
      jsonish::Value v;
      // An object (a Carbon date {#…}) or an array is not read: its value
      // is not shown as SQL would take it.
      if (OpensBlock(body)) ++depth;
      if (item.find("{#") != kNone || OpensBlock(body) ||
          jsonish::Parse(item, 0, kDumpSyntax, v) != item.size()) {
        hidden_ = true;
        continue;
      }
      // A name in quotes binds :name; a number binds its place.
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        named_ = true;
        const std::string_view bare = name.substr(1, name.size() - 2);
        keys_.push_back(bare.substr(0, 1) == ":" ? std::string(bare) : ":" + std::string(bare));
      } else {
        keys_.push_back(std::to_string(position));
      }
      bindings_.push_back(std::move(v));
    }
  }

  void Flush() {
    if (!open_) return;
    open_ = false;
    const std::string_view sql = Trim(sql_);
    if (sql.empty()) return;
    const PlaceholderForm form = named_ ? PlaceholderForm::kPrefixedName : PlaceholderForm::kQuestionMark;
    LogExecution& e = excerpt_.Add(form, QuotedBy::kAnythingButCode);
    e.statement.assign(sql);
    FindPlaceholders(sql, PlaceholderForm::kQuestionMark, placeholders_);
    const SqlDialect dialect = DialectOf(sql);
    for (std::size_t k = 0; k < bindings_.size(); ++k) {
      e.values.Bind(keys_[k], LiteralFor(bindings_[k], keys_[k], placeholders_, dialect));
    }
    e.valuesHidden = hidden_ || (!named_ && AnyUnbound(placeholders_, e.values));
  }

  std::string_view text_;
  LogExcerpt& excerpt_;
  std::size_t at_ = 0;  // the line being read
  bool open_ = false;   // a query is read and its execution not yet added
  bool hidden_ = false;
  bool named_ = false;  // the bindings are keyed by name
  std::string sql_;
  std::vector<std::string> keys_;
  std::vector<jsonish::Value> bindings_;
  std::vector<Placeholder> placeholders_;
};

// [{"query":"…","bindings":[…],"time":1.2}, …] as json_encode writes it.
bool ReadJson(std::string_view text, LogExcerpt& excerpt) {
  jsonish::Value log;
  if (jsonish::Parse(text, 0, {}, log) == jsonish::kNone || log.kind != jsonish::Kind::kArray) return false;
  std::vector<Placeholder> placeholders;
  for (const jsonish::Value& entry : log.items) {
    const jsonish::Value* query = nullptr;
    const jsonish::Value* bindings = nullptr;
    for (std::size_t k = 0; k < entry.keys.size(); ++k) {
      if (entry.keys[k] == "query") query = &entry.items[k];
      if (entry.keys[k] == "bindings") bindings = &entry.items[k];
    }
    if (query == nullptr || query->kind != jsonish::Kind::kString) continue;
    const std::string_view sql = Trim(query->text);
    if (sql.empty()) continue;
    LogExecution& e = excerpt.Add(PlaceholderForm::kQuestionMark, QuotedBy::kAnythingButCode);
    e.statement.assign(sql);
    FindPlaceholders(sql, PlaceholderForm::kQuestionMark, placeholders);
    const SqlDialect dialect = DialectOf(sql);
    if (bindings != nullptr && bindings->kind == jsonish::Kind::kArray) {
      for (std::size_t k = 0; k < bindings->items.size(); ++k) {
        const std::string key = std::to_string(k + 1);
        e.values.Bind(key, LiteralFor(bindings->items[k], key, placeholders, dialect));
      }
    }
    e.valuesHidden = AnyUnbound(placeholders, e.values);
  }
  return excerpt.Count() > 0;
}

}  // namespace

bool ReadLaravelLog(std::string_view text, LogExcerpt& excerpt) {
  const std::string_view body = Trim(text);
  if (Begins(body, "[{\"query\":")) return ReadJson(body, excerpt);
  if (text.find(kQuery) == kNone || text.find(kBindings) == kNone) return false;
  DumpReader(text, excerpt).Read();
  return excerpt.Count() > 0;
}

}  // namespace morwick
