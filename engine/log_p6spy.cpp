// p6spy's statement log: one record per execution whose last field is the
// statement with its values already in, either on one line
// "<time>|<ms>|statement|connection 0|url jdbc:...|<SQL with ?>|<SQL>" or as
// a "#<time> | took 5ms | statement | connection 0| url ..." line followed
// by the two statements on lines of their own, the last ended by ";".
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "log_reader.h"
#include "sql_lex.h"

namespace morwick {
namespace {

using namespace logs;

// The categories that log a statement sent to the database; commit,
// rollback and result records repeat none that ran.
constexpr std::array<std::string_view, 2> kCategories = {"statement", "batch"};

constexpr std::string_view kTook = " | took ";

// The statement with its values `effective` is `prepared` with each of its
// ? in code replaced by something: the text between the ? stands in it in
// order, the first at its start and the last at its end.
bool FillsPlaceholders(std::string_view prepared, std::string_view effective) {
  std::vector<std::string_view> pieces;
  lex::CodeScan scan(prepared);
  std::size_t from = 0;
  for (std::size_t at = prepared.find('?'); at != kNone; at = prepared.find('?', at + 1)) {
    if (!scan.InCode(at)) continue;
    pieces.push_back(prepared.substr(from, at - from));
    from = at + 1;
  }
  const std::string_view last = prepared.substr(from);
  if (pieces.empty()) return prepared == effective;
  if (effective.size() < last.size() || effective.substr(effective.size() - last.size()) != last) return false;
  effective.remove_suffix(last.size());
  if (effective.substr(0, pieces[0].size()) != pieces[0]) return false;
  std::size_t at = pieces[0].size();
  // Each value takes at least one character; the leftmost place of each
  // piece leaves the most room for those after it.
  for (std::size_t k = 1; k < pieces.size(); ++k) {
    const std::size_t found = effective.find(pieces[k], at + 1);
    if (found == kNone) return false;
    at = found + pieces[k].size();
  }
  return at < effective.size();
}

// Each run of blanks as one space: an author who broke a long record over
// lines put a line break where p6spy wrote a space.
std::string OneSpaceApart(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!IsBlank(c)) {
      out.push_back(c);
    } else if (out.empty() || out.back() != ' ') {
      out.push_back(' ');
    }
  }
  return out;
}

bool Agree(std::string_view prepared, std::string_view effective) {
  return FillsPlaceholders(prepared, effective) || FillsPlaceholders(OneSpaceApart(prepared), OneSpaceApart(effective));
}

// Where, in "<SQL with ?>|<SQL>", the bar between the two stands: the one
// nearest the middle whose two sides agree, or npos. Values seldom hold a
// bar, so the middle one nearly always is it; a line of many bars is not
// tried every way.
std::size_t SplitPoint(std::string_view both) {
  std::vector<std::size_t> bars;
  for (std::size_t at = both.find('|'); at != kNone; at = both.find('|', at + 1)) bars.push_back(at);
  constexpr std::size_t kMostTries = 64;
  const std::size_t middle = bars.size() / 2;
  for (std::size_t d = 0, tries = 0; d <= middle + 1 && tries < kMostTries; ++d) {
    for (const std::size_t k : {middle + d, middle - d}) {
      if (k >= bars.size() || (d == 0 && tries > 0)) continue;
      ++tries;
      if (Agree(Trim(both.substr(0, bars[k])), Trim(both.substr(bars[k] + 1)))) return bars[k];
    }
  }
  return kNone;
}

// "|<digits>|<category>|" on the line: where the fields after the category
// begin, or npos.
std::size_t AfterCategory(std::string_view line) {
  for (std::string_view category : kCategories) {
    for (std::size_t at = line.find(category); at != kNone; at = line.find(category, at + 1)) {
      const std::size_t end = at + category.size();
      if (at < 2 || line[at - 1] != '|' || end >= line.size() || line[end] != '|') continue;
      std::size_t i = at - 1;
      while (i > 0 && IsDigit(line[i - 1])) --i;
      if (i == at - 1 || i == 0 || line[i - 1] != '|') continue;
      return end + 1;
    }
  }
  return kNone;
}

// The fields after the category that come before the two statements: the
// connection and the URL, either of which older versions leave out.
std::size_t AfterConnectionAndUrl(std::string_view text, std::size_t at) {
  for (std::string_view field : {std::string_view("connection "), std::string_view("url")}) {
    if (text.compare(at, field.size(), field) != 0) continue;
    const std::size_t bar = text.find('|', at);
    if (bar == kNone || text.find('\n', at) < bar) return at;
    at = bar + 1;
  }
  return at;
}

// A single-line record: the two statements after the URL, the last of
// which may run on over the lines after it where an author broke it; it
// ends at the first line where the two agree.
bool ReadSingleLine(std::string_view text, std::size_t lineAt, std::size_t fields, LogExcerpt& excerpt,
                    std::size_t& next) {
  const std::size_t from = AfterConnectionAndUrl(text, fields);
  // An author's breaks are few: a record that agrees within a few lines
  // does so, and the lines after one that never agrees are not tried again
  // and again.
  constexpr std::size_t kMostLines = 16;
  next = NextLine(text, lineAt);
  for (std::size_t end = LineEnd(text, lineAt), lines = 1;; end = LineEnd(text, next), next = NextLine(text, next), ++lines) {
    const std::string_view both = text.substr(from, end - from);
    const std::size_t split = SplitPoint(both);
    if (split != kNone) {
      const std::string_view effective = Trim(both.substr(split + 1));
      if (!effective.empty()) excerpt.Add(PlaceholderForm::kQuestionMark, QuotedBy::kAnythingButCode).statement = effective;
      return true;
    }
    if (next >= text.size() || lines >= kMostLines ||
        AfterCategory(text.substr(next, LineEnd(text, next) - next)) != kNone) {
      break;
    }
  }
  // The two never agree: the record's own line gives what p6spy ran as its
  // last field.
  next = NextLine(text, lineAt);
  const std::string_view line = text.substr(from, LineEnd(text, lineAt) - from);
  const std::size_t bar = line.rfind('|');
  if (bar == kNone) return false;
  const std::string_view effective = Trim(line.substr(bar + 1));
  if (!effective.empty()) excerpt.Add(PlaceholderForm::kQuestionMark, QuotedBy::kAnythingButCode).statement = effective;
  return true;
}

// "#<digits> | took <n>ms | <category> | ..." at the start of the line.
bool IsMultiLineHeader(std::string_view line) {
  line = Trim(line);
  if (line.size() < 2 || line[0] != '#' || !IsDigit(line[1])) return false;
  const std::size_t took = lex::NameEnd(line, 1);
  if (line.compare(took, kTook.size(), kTook) != 0) return false;
  for (std::string_view category : kCategories) {
    const std::size_t at = line.find(category, took);
    if (at != kNone && line.compare(at - 2, 2, "| ") == 0 && line.compare(at + category.size(), 2, " |") == 0) {
      return true;
    }
  }
  return false;
}

// A multi-line record: the lines after the header to the next one hold the
// statement with its ? and then the statement p6spy ran, ended by ";". Both
// may span lines, so the line break between them is the one where the two
// agree; lines after the ";" that ends the statement belong to other
// loggers.
void ReadMultiLine(std::string_view body, LogExcerpt& excerpt) {
  std::vector<std::size_t> breaks;
  std::vector<std::size_t> ends;
  for (std::size_t at = 0; at < body.size(); at = NextLine(body, at)) {
    const std::size_t end = LineEnd(body, at);
    if (end < body.size()) breaks.push_back(end);
    const std::string_view line = Trim(body.substr(at, end - at));
    if (!line.empty() && line.back() == ';') ends.push_back(end);
  }
  // Records are short; a long one is not tried every way, so a header
  // followed by pages of other text costs a bounded look.
  constexpr std::size_t kMostCharactersTried = std::size_t{1} << 22;
  const std::size_t mostTries = std::max<std::size_t>(16, kMostCharactersTried / (body.size() + 1));
  std::size_t tries = 0;
  for (std::size_t split : breaks) {
    for (std::size_t end : ends) {
      if (end <= split) continue;
      if (++tries > mostTries) return;
      std::string_view effective = Trim(body.substr(split, end - split));
      effective.remove_suffix(1);
      if (!Agree(Trim(body.substr(0, split)), Trim(effective))) continue;
      effective = Trim(effective);
      if (!effective.empty()) excerpt.Add(PlaceholderForm::kQuestionMark, QuotedBy::kAnythingButCode).statement = effective;
      return;
    }
  }
}

}  // namespace

bool ReadP6SpyLog(std::string_view text, LogExcerpt& excerpt) {
  // Both layouts part their fields with |: a text without one is told at
  // one look, before any line is read.
  if (text.find('|') == kNone) return false;
  bool recognised = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::string_view line = text.substr(at, LineEnd(text, at) - at);
    if (const std::size_t fields = AfterCategory(line); fields != kNone) {
      std::size_t next = kNone;
      if (ReadSingleLine(text, at, at + fields, excerpt, next)) {
        recognised = true;
        at = next;
        continue;
      }
    } else if (IsMultiLineHeader(line)) {
      recognised = true;
      std::size_t end = NextLine(text, at);
      const std::size_t bodyAt = end;
      while (end < text.size() && !IsMultiLineHeader(text.substr(end, LineEnd(text, end) - end))) {
        end = NextLine(text, end);
      }
      ReadMultiLine(text.substr(bodyAt, end - bodyAt), excerpt);
      at = end;
      continue;
    }
    at = NextLine(text, at);
  }
  // Records of commits alone, or none that agrees, show no execution.
  return recognised && excerpt.Count() > 0;
}

}  // namespace morwick
