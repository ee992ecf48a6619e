#include "layout.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "byte_scan.h"
#include "quote_scan.h"
#include "sql_lex.h"
#include "trace.h"

namespace morwick {
namespace {

constexpr int kBreaksPerKeyword = 30;
constexpr std::string_view kLineBreak = "\n\t";

// The blanks a line is indented with and a line end may be padded with.
constexpr bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// The SearchTail + 1 characters of a text, upper-cased, compared with a
// token once trailing spaces are ignored: the token padded with spaces to
// that length, or no match at all when its clipped form is longer.
class TokenMatch {
 public:
  TokenMatch(std::string_view token, int tail) : length_(static_cast<std::size_t>(std::max(tail, 0)) + 1) {
    const std::string_view clipped = Clipped(token);
    possible_ = clipped.size() <= length_;
    padded_.assign(length_, ' ');
    if (possible_) padded_.replace(0, clipped.size(), clipped);
  }

  // The characters a match can begin with: those whose upper case is the
  // token's first; none when it matches nowhere.
  std::string Leads() const {
    if (!possible_) return {};
    const char first = padded_[0];
    const bool letter = first >= 'A' && first <= 'Z';
    return letter ? std::string{first, static_cast<char>(first - 'A' + 'a')} : std::string(1, first);
  }

  bool At(const SpaceBuffer& text, int pos) const {
    if (!possible_ || UpperAscii(text.At(pos)) != padded_[0]) return false;
    for (std::size_t i = 1; i < length_; ++i) {
      if (UpperAscii(text.At(pos + static_cast<int>(i))) != padded_[i]) return false;
    }
    return true;
  }

 private:
  std::size_t length_;
  bool possible_;
  std::string padded_;
};

// The last character that is not a space at or before a position, for
// positions asked for from right to left: each character is looked at once
// over a whole pass, however many positions are asked for.
class LastNonSpace {
 public:
  explicit LastNonSpace(std::string_view text) : text_(text) {}

  // 1-based; 0 when there is none.
  int AtOrBefore(int pos) {
    if (pos >= found_ && pos <= askedAt_) return found_;
    int q = pos;
    while (q > 0 && text_[static_cast<std::size_t>(q - 1)] == ' ') --q;
    askedAt_ = pos;
    found_ = q;
    return q;
  }

 private:
  std::string_view text_;
  int askedAt_ = 0;
  int found_ = 1;
};

// Whether only blanks stand before 0-based `at` on its line: a place the
// statement's own layout already begins a line at, which a break would only
// leave a line of blanks before.
bool OnlyBlanksBefore(std::string_view text, std::size_t at) {
  while (at > 0 && IsSpaceOrTab(text[at - 1])) --at;
  return at == 0 || text[at - 1] == '\n';
}

// The same for 1-based positions asked for from right to left, as the wrap
// walk asks: each blank is looked at once over a whole pass, however long
// the run of blanks every one of which is a match.
class BlanksBefore {
 public:
  explicit BlanksBefore(std::string_view text) : text_(text) {}

  bool Only(int pos) {
    if (pos > askedAt_ || pos <= found_) {
      int q = pos - 1;
      while (q > 0 && IsSpaceOrTab(text_[static_cast<std::size_t>(q - 1)])) --q;
      found_ = q;
    }
    askedAt_ = pos;
    return found_ == 0 || text_[static_cast<std::size_t>(found_ - 1)] == '\n';
  }

 private:
  std::string_view text_;
  int askedAt_ = 0;
  int found_ = 0;  // the last character before askedAt_ that is no blank, 0 for none
};

// An earlier pass already began a line at 1-based `pos`, which is past 3:
// "\n\t" or "\n\t," stands just before it.
bool BegunAt(std::string_view text, int pos) {
  const char* match = text.data() + pos - 1;
  const char lineFeed = kLineBreak[0];
  const char indent = kLineBreak[1];
  return (match[-2] == lineFeed && match[-1] == indent) ||
         (match[-3] == lineFeed && match[-2] == indent && match[-1] == ',');
}

// Puts kLineBreak before each of `breaks`, 1-based positions in `text`
// (ClipOut's) from right to left, building the new text once.
void InsertBreaks(RepairWork& work, std::string_view text, const std::vector<int>& breaks) {
  const std::size_t newSize = text.size() + breaks.size() * kLineBreak.size();
  char* const out = work.Scratch.area.Room(newSize);
  char* write = out;
  std::size_t from = 0;
  for (auto it = breaks.rbegin(); it != breaks.rend(); ++it) {
    const std::size_t at = static_cast<std::size_t>(*it - 1);
    std::memcpy(write, text.data() + from, at - from);
    write += at - from;
    std::memcpy(write, kLineBreak.data(), kLineBreak.size());
    write += kLineBreak.size();
    from = at;
  }
  std::memcpy(write, text.data() + from, text.size() - from);
  work.ClipOut.Adopt(work.Scratch.area, newSize);
  work.TextLen = static_cast<std::int32_t>(newSize);
}

// A text with some of its bytes left out, built only once the first is:
// the pieces between them are copied into storage sized once, so that many
// short pieces cost no more than the bytes they hold.
class TextWithout {
 public:
  TextWithout(std::string_view text, BuildArea& storage) : text_(text), storage_(storage) {}

  // Positions come in increasing order.
  void LeaveOut(std::size_t at) {
    if (leftOut_ == 0) out_ = storage_.Room(text_.size());
    if (at != kept_) Copy(at);
    kept_ = at + 1;
    ++leftOut_;
  }

  std::size_t LeftOut() const { return leftOut_; }

  // Only once something was left out; then `text` is no longer read and
  // `buffer` takes the new text over.
  void Finish(SpaceBuffer& buffer) {
    Copy(text_.size());
    buffer.Adopt(storage_, written_);
  }

 private:
  void Copy(std::size_t upTo) {
    std::memcpy(out_ + written_, text_.data() + kept_, upTo - kept_);
    written_ += upTo - kept_;
  }

  std::string_view text_;
  BuildArea& storage_;
  char* out_ = nullptr;
  std::size_t kept_ = 0;
  std::size_t written_ = 0;
  std::size_t leftOut_ = 0;
};

// Whether places of a text without quotes of either kind lie in a
// bracketed name, asked from left to right: a place does when the nearest
// bracket before it opens one, so each question looks back no further than
// the one before it.
class BracketScan {
 public:
  explicit BracketScan(std::string_view text) : text_(text) {}

  // `index` is never less than the last asked.
  bool At(std::size_t index) {
    static const ByteSet kBrackets{'[', ']'};
    const std::size_t bracket = kBrackets.FindLast(text_, judged_, index);
    if (bracket != ByteSet::npos) inBracket_ = text_[bracket] == '[';
    judged_ = index;
    return inBracket_;
  }

 private:
  std::string_view text_;
  std::size_t judged_ = 0;  // inBracket_ holds here
  bool inBracket_ = false;
};

// Whether places of a text lie inside a literal or a quoted name, asked
// from left to right: one forward scan serves them all, passing whole blocks
// where their marks allow it.
class InsideScan {
 public:
  InsideScan(std::string_view text, QuoteMarks marks)
      : text_(text), quoted_(marks.Any()), brackets_(text) {}

  // `index` is never less than the last asked.
  bool At(std::size_t index) {
    if (!quoted_) return brackets_.At(index);
    static const QuoteStops kStops('[', ']', "", "", "");
    constexpr std::size_t kBlock = 64;
    while (scanned_ < index) {
      if (scanned_ + kBlock <= index &&
          kStops.StepBlockForward(inQuote_, inDoubleQuote_, inBracket_, text_.data() + scanned_)) {
        scanned_ += kBlock;
        continue;
      }
      const std::size_t blockEnd = std::min(index, scanned_ + kBlock);
      while (scanned_ < blockEnd) {
        const std::size_t at = kStops.For(inQuote_, inDoubleQuote_, inBracket_).FindFirst(text_, scanned_, blockEnd);
        if (at == ByteSet::npos) {
          scanned_ = blockEnd;
          break;
        }
        StepQuotes(inQuote_, inDoubleQuote_, inBracket_, text_[at], '[', ']');
        scanned_ = at + 1;
      }
    }
    return inQuote_ || inDoubleQuote_ || inBracket_;
  }

 private:
  std::string_view text_;
  bool quoted_;
  BracketScan brackets_;  // for a text without quotes
  std::size_t scanned_ = 0;
  bool inQuote_ = false;
  bool inDoubleQuote_ = false;
  bool inBracket_ = false;
};

// A literal or a quoted name holds its blanks and line ends as data, told
// by the one lexer; a comment is code to the layout.
bool HoldsData(lex::Inside inside) {
  switch (inside) {
    case lex::Inside::kLiteral:
    case lex::Inside::kEscapeString:
    case lex::Inside::kDollarQuoted:
    case lex::Inside::kDoubleQuotedName:
    case lex::Inside::kBracketedName:
    case lex::Inside::kBackquotedName:
      return true;
    default:
      return false;
  }
}

// What places of a text stand inside, asked from right to left as the wrap
// walk asks: the stretches that are no code are found by one forward scan,
// and each question looks back no further than the one before it.
class RegionsFromTheRight {
 public:
  RegionsFromTheRight(std::string_view text, lex::Constructs constructs, std::vector<lex::Region>& store)
      : regions_(store) {
    regions_.clear();
    for (std::size_t from = 0;;) {
      const lex::Region region = lex::NextRegion(text, from, constructs);
      if (region.begin == lex::kNone) break;
      regions_.push_back(region);
      from = region.end;
    }
    next_ = regions_.size();
  }

  // `index` is never more than the last asked.
  lex::Inside At(std::size_t index) {
    while (next_ > 0 && regions_[next_ - 1].begin > index) --next_;
    return next_ > 0 && index < regions_[next_ - 1].end ? regions_[next_ - 1].inside : lex::Inside::kCode;
  }

 private:
  std::vector<lex::Region>& regions_;
  std::size_t next_;  // the regions from here on begin after the last place asked
};

// One line of a text: its characters [begin, end), and where the next line
// begins. The CR of a CR LF belongs to the line end.
struct Line {
  std::size_t begin;
  std::size_t end;
  std::size_t next;
};

Line LineFrom(std::string_view text, std::size_t begin) {
  const std::size_t lf = text.find('\n', begin);
  if (lf == std::string_view::npos) return {begin, text.size(), text.size()};
  return {begin, lf > begin && text[lf - 1] == '\r' ? lf - 1 : lf, lf + 1};
}

// Whether the line that begins at `begin` begins inside a literal or a
// quoted name, asked of lines in the order of the text: it does when the line
// end before it stands inside one.
bool BeginsInData(lex::CodeScan& scan, std::size_t begin) { return begin > 0 && HoldsData(scan.At(begin - 1)); }

// Where the blanks that begin a line end.
std::size_t AfterIndentation(std::string_view text, const Line& line) {
  std::size_t i = line.begin;
  while (i < line.end && IsSpaceOrTab(text[i])) ++i;
  return i;
}

// Whether blanks stand before the line end whose LF is at `lf`.
bool PaddedLineEnd(std::string_view text, std::size_t lf) {
  const std::size_t end = lf > 0 && text[lf - 1] == '\r' ? lf - 1 : lf;
  return end > 0 && IsSpaceOrTab(text[end - 1]);
}

// Whether any line end of a text has blanks before it, told 64 bytes at a
// time: a wrapped text has a line end every few dozen bytes, and looking at
// each on its own would cost more than the rest of the step.
bool AnyPaddedLineEnd(std::string_view text) {
  std::size_t i = 0;
  std::uint64_t lastBlanks = 0;  // the block before's
  std::uint64_t lastCrs = 0;
  for (; i + 64 <= text.size(); i += 64) {
    const auto [lineFeeds, spaces, tabs, crs] = MatchBytes64<'\n', ' ', '\t', '\r'>(text.data() + i);
    const std::uint64_t blanks = spaces | tabs;
    const std::uint64_t blankBefore = (blanks << 1) | (lastBlanks >> 63);
    const std::uint64_t crBefore = (crs << 1) | (lastCrs >> 63);
    const std::uint64_t blankTwoBefore = (blanks << 2) | (lastBlanks >> 62);
    if ((lineFeeds & (blankBefore | (crBefore & blankTwoBefore))) != 0) return true;
    lastBlanks = blanks;
    lastCrs = crs;
  }
  for (std::size_t lf = text.find('\n', i); lf != std::string_view::npos; lf = text.find('\n', lf + 1)) {
    if (PaddedLineEnd(text, lf)) return true;
  }
  return false;
}

// Adds the wrap breaks just put in before the 1-based positions `inserted`,
// given from right to left, to the breaks noted before, each of which moves
// two places for every one put in to its left. Merged from the right, in
// place.
void NoteWrapBreaks(LayoutBreaks& record, const std::vector<int>& inserted) {
  std::vector<LayoutBreaks::Break>& noted = record.List();
  std::size_t earlier = noted.size();  // noted before, still to place
  std::size_t next = 0;                // the next of `inserted` to place
  noted.resize(noted.size() + inserted.size());
  for (std::size_t place = noted.size(); place-- > 0;) {
    const std::size_t leftOfIt = inserted.size() - next;  // put in at or left of what is placed now
    const std::size_t at = next < inserted.size() ? static_cast<std::size_t>(inserted[next] - 1) : 0;
    if (next < inserted.size() && (earlier == 0 || at > noted[earlier - 1].at)) {
      noted[place] = {at + 2 * (leftOfIt - 1), LayoutBreaks::Kind::kWrap};
      ++next;
    } else {
      --earlier;
      noted[place] = {noted[earlier].at + 2 * leftOfIt, noted[earlier].kind};
    }
  }
}

// The wrap walk of the plain road, by the layout's older quote rule.
template <typename BreakBefore>
void WrapByQuoteRule(RepairWork& work, std::string_view text, const TokenMatch& token, bool commaOrSpace,
                     BreakBefore& breakBefore) {
  const int shortestRun = work.ShortestRunToBreak;
  BlanksBefore blanksBefore(text);
  bool inQuote = false;
  bool inDoubleQuote = false;
  bool inBracket = false;
  // A byte, as it has always been: past 255 open groups it wraps.
  std::uint8_t parenDepth = 0;
  int runLen = 0;  // from here to the line feed or the break to the right

  // The walk goes from stop to stop: a character that the quote rule acts
  // on where the walk stands, a line feed where it ends a line, and outside
  // names a parenthesis and, where a break may go, the token's first
  // character. Those between only lengthen the line. Long IN lists and
  // lists of bracketed names are mostly such runs; passing them at once
  // makes a whole repair of a long IN list about 1.7 times as fast as a
  // walk that looks at every character, and one of a wide select list 1.4.
  static const QuoteStops kStops(']', '[', "", "\n", "\n()");
  ByteSet breakStops = kStops.For(false, false, false);
  for (const char lead : token.Leads()) breakStops.Add(lead);
  for (std::size_t end = text.size(); end > 0;) {
    const bool mayBreak = !inQuote && !inDoubleQuote && !inBracket && !(parenDepth > 0 && commaOrSpace);
    const ByteSet& stops = mayBreak ? breakStops : kStops.For(inQuote, inDoubleQuote, inBracket);
    const std::size_t at = stops.FindLast(text, 0, end);
    if (at == ByteSet::npos) break;
    runLen += static_cast<int>(end - at - 1);
    end = at;

    const int pos = static_cast<int>(at) + 1;
    const char c = text[at];
    if (c == '\n' && !inQuote && !inDoubleQuote) {
      runLen = 0;
      continue;
    }
    ++runLen;
    // Walking backwards, "]" opens a bracketed name and ")" a group.
    if (StepQuotes(inQuote, inDoubleQuote, inBracket, c, ']', '[')) continue;
    if (c == ')') {
      ++parenDepth;
    } else if (c == '(' && parenDepth > 0) {
      --parenDepth;
    }
    if (parenDepth > 0 && commaOrSpace) continue;
    if (runLen < shortestRun || pos <= 3 || !token.At(work.ClipOut, pos)) continue;
    // A match where an earlier pass already began a line only ends the
    // line that the line feed just before it ends anyway.
    if (!BegunAt(text, pos)) {
      // Where the statement's own layout begins the line, the match is
      // none: the line runs on to its left.
      if (blanksBefore.Only(pos)) continue;
      breakBefore(pos);
    }
    runLen = 0;
  }
}

// The same walk where the statement's SQL tells what is code: only code
// breaks and counts parentheses. A line break inside a literal or a quoted
// name is data and runs the line on; one that ends a -- comment, or stands
// inside a /* */ one, ends the line as it is seen.
template <typename BreakBefore>
void WrapCode(RepairWork& work, std::string_view text, const TokenMatch& token, bool commaOrSpace,
              BreakBefore& breakBefore) {
  const int shortestRun = work.ShortestRunToBreak;
  BlanksBefore blanksBefore(text);
  RegionsFromTheRight inside(text, work.LayoutCode, work.Scratch.regions);
  ByteSet stops{'\n', '(', ')'};
  for (const char lead : token.Leads()) stops.Add(lead);
  std::uint8_t parenDepth = 0;  // wraps past 255 open groups, as the older walk's
  int runLen = 0;
  for (std::size_t end = text.size(); end > 0;) {
    const std::size_t at = stops.FindLast(text, 0, end);
    if (at == ByteSet::npos) break;
    runLen += static_cast<int>(end - at - 1);
    end = at;

    const int pos = static_cast<int>(at) + 1;
    const char c = text[at];
    const lex::Inside where = inside.At(at);
    if (c == '\n' && !HoldsData(where)) {
      runLen = 0;
      continue;
    }
    ++runLen;
    if (where != lex::Inside::kCode) continue;
    if (c == ')') {
      ++parenDepth;
    } else if (c == '(' && parenDepth > 0) {
      --parenDepth;
    }
    if (parenDepth > 0 && commaOrSpace) continue;
    if (runLen < shortestRun || pos <= 3 || !token.At(work.ClipOut, pos)) continue;
    if (!BegunAt(text, pos)) {
      if (blanksBefore.Only(pos)) continue;
      breakBefore(pos);
    }
    runLen = 0;
  }
}

}  // namespace

void BreakClauses(RepairWork& work) {
  const std::string_view token = work.SearchFor.Text();
  if (token.empty()) {
    work.Pos = 0;
    return;
  }
  BreakClauses(work, CaseBlindSearches{token}, 1, QuoteMarksIn(work.ClipOut.Text()));
}

std::uint32_t BreakClauses(RepairWork& work, const CaseBlindSearches& tokens, std::size_t breaking,
                           QuoteMarks marks) {
  work.Pos = 0;
  breaking = std::min(breaking, tokens.Count());
  // A match holds some of its token's letters, so it begins within the text;
  // the spaces after it take part only as far as a token can reach into them.
  std::size_t longest = 0;
  for (std::size_t k = 0; k < breaking; ++k) longest = std::max(longest, tokens.Token(k).size());
  const std::size_t textLen = static_cast<std::size_t>(std::max(work.TextLen, 0));
  const std::string_view text = work.ClipOut.View().substr(0, textLen + longest);

  // Whether a match lies inside a literal or a quoted name is judged by a
  // forward scan from the start, and a LF put in place of a space does not
  // move that scan: one scan serves the matches of every token, and those
  // inside are dropped before any token breaks.
  std::vector<CaseBlindSearches::Found>& found = work.Scratch.found;
  const std::uint32_t breakingBits = (std::uint32_t{1} << breaking) - 1;
  const std::uint32_t held = tokens.FindAll(text, found, breakingBits);
  std::size_t kept = 0;
  if (work.LayoutCode != 0) {
    // The blank a match begins with stands in code, and so then does the
    // word after it: a letter opens nothing.
    lex::CodeScan scan(text, work.LayoutCode);
    for (const CaseBlindSearches::Found& match : found) {
      if (match.at <= textLen && scan.InCode(match.at)) found[kept++] = match;
    }
  } else {
    InsideScan inside(text, marks);
    for (const CaseBlindSearches::Found& match : found) {
      if (match.at <= textLen && !inside.At(match.at)) found[kept++] = match;
    }
  }
  found.resize(kept);

  // Token by token, in the order of the list, as if each were sought alone
  // in the text the ones before it left: a LF an earlier token put in place
  // of its space may have taken the space a later match needs.
  work.Breaks.Track(work.ClipOut);
  std::vector<LayoutBreaks::Break>& noted = work.Breaks.List();
  const std::size_t notedBefore = noted.size();
  for (std::size_t k = 0; k < breaking; ++k) {
    int broken = 0;
    for (const CaseBlindSearches::Found& match : found) {
      if (match.token != k || !tokens.StandsAt(work.ClipOut.View(), match.at, k)) continue;
      if (OnlyBlanksBefore(work.ClipOut.View(), match.at)) continue;
      work.Pos = static_cast<int>(match.at) + 1;
      work.ClipOut.Set(work.Pos, '\n');
      noted.push_back({match.at, LayoutBreaks::Kind::kClause});
      if (++broken == kBreaksPerKeyword) break;
    }
    if (broken < kBreaksPerKeyword) work.Pos = 0;
  }
  // Each token breaks from left to right, the tokens one after another: a
  // few dozen places at most to put in order.
  if (noted.size() != notedBefore) {
    std::sort(noted.begin(), noted.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
  }
  return held;
}

void WrapLines(RepairWork& work) {
  const std::string_view searchFor = work.SearchFor.Text();
  // Inside parentheses the comma and space passes leave the text alone.
  const std::string_view clippedFor = Clipped(searchFor);
  const bool commaOrSpace = clippedFor.empty() || clippedFor == ",";
  const TokenMatch token(searchFor, work.SearchTail);
  const std::string_view text = work.ClipOut.Slice(1, work.TextLen);

  // A long line breaks thousands of times, each with its debug line, and
  // the lines differ only in the position. Only the text up to its last
  // non-space can show, and of that only what reaches the debug line is
  // read.
  PlaceTrace trace(work.Host, "SearchFor=\"" + std::string(searchFor) + "\" ThisLen=", " Sub=");
  LastNonSpace traced(text);
  std::vector<int>& breaks = work.Scratch.positions;
  breaks.clear();
  // Every break the pass puts in is decided here: a line break goes in
  // before 1-based `pos`.
  const auto breakBefore = [&](int pos) {
    if (trace.On()) {
      std::array<char, 16> digits;
      const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), pos);
      trace.Write({digits.data(), static_cast<std::size_t>(written.ptr - digits.data())},
                  text.substr(0, static_cast<std::size_t>(traced.AtOrBefore(pos))));
    }
    breaks.push_back(pos);
  };

  // The walk runs right to left, counting the line from its end, and a
  // break only ever goes in to the right of what is still to be walked, so
  // every break is found on the text as it stands and the new text is built
  // once at the end.
  if (work.LayoutCode != 0) {
    WrapCode(work, text, token, commaOrSpace, breakBefore);
  } else {
    WrapByQuoteRule(work, text, token, commaOrSpace, breakBefore);
  }
  work.Pos = 0;
  work.Breaks.Track(work.ClipOut);
  if (breaks.empty()) return;
  InsertBreaks(work, text, breaks);
  NoteWrapBreaks(work.Breaks, breaks);
  work.Breaks.Stamp(work.ClipOut);
}

QuoteMarks QuoteMarksIn(std::string_view text) {
  return {text.find('\'') != std::string_view::npos, text.find('"') != std::string_view::npos};
}

WrapSurvey SurveyWrap(std::string_view text, QuoteMarks marks, lex::Constructs code) {
  if (code != 0) {
    // Judged as WrapCode judges it: a line break ends a run unless a
    // literal or a quoted name holds it. Every comma counts, in code or
    // not, which can only say a pass may break where it cannot.
    lex::CodeScan scan(text, code);
    std::size_t longest = 0;
    std::size_t runBegin = 0;
    for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', lf + 1)) {
      if (HoldsData(scan.At(lf))) continue;
      longest = std::max(longest, lf - runBegin);
      runBegin = lf + 1;
    }
    bool commaMayBreak = false;
    for (std::size_t comma = text.find(','); comma != std::string_view::npos && !commaMayBreak;
         comma = text.find(',', comma + 1)) {
      const int pos = static_cast<int>(comma) + 1;
      commaMayBreak = pos > 3 && !BegunAt(text, pos);
    }
    return {std::max(longest, text.size() - runBegin), commaMayBreak};
  }
  // A line break ends a run unless a literal or a double-quoted name holds
  // it, judged from the right as WrapLines judges it: a single quote always
  // flips the literal. Double quotes make the judgement harder than it is
  // worth; any text that holds one may run its whole length.
  bool quoted = false;
  std::size_t longest = 0;
  std::size_t runEnd = text.size();
  // A comma breaks nowhere an earlier pass began a line; once one can,
  // commas no longer matter.
  bool commaMayBreak = false;
  // The survey runs again after every pass that broke a line. Stopping
  // only at the characters it judges, rather than looking at each, makes a
  // whole repair of a wide select list about twice as fast, and one of a
  // call of the usual size a tenth.
  static const ByteSet kStops{'\'', '\n', ','};
  static const ByteSet kStopsPastAComma{'\'', '\n'};
  for (std::size_t end = text.size();;) {
    const std::size_t at = (commaMayBreak ? kStopsPastAComma : kStops).FindLast(text, 0, end);
    if (at == ByteSet::npos) break;
    end = at;
    const char c = text[at];
    if (c == '\'') {
      quoted = !quoted;
    } else if (c == '\n') {
      if (quoted) continue;
      longest = std::max(longest, runEnd - at - 1);
      runEnd = at;
    } else {
      const int pos = static_cast<int>(at) + 1;
      commaMayBreak = pos > 3 && !BegunAt(text, pos);
    }
  }
  return {marks.doubled ? text.size() : std::max(longest, runEnd), commaMayBreak};
}

void DropQuotedBreaks(RepairWork& work) {
  work.TextLen = work.ClipOut.TextLen();
  int undone = 0;
  LayoutBreaks& record = work.Breaks;
  std::vector<LayoutBreaks::Break>& noted = record.List();
  if (record.For(work.ClipOut) && !noted.empty()) {
    // Only a break the layout put in is ever taken back, and whole: every
    // line break the capture brought is data. Whether it stands inside a
    // literal or a quoted name is judged on the text as it now is, from its
    // start; the layout never breaks inside one, so this happens only where
    // quotes do not pair up.
    const std::string_view text = work.ClipOut.Slice(1, work.TextLen);
    InsideScan inside(text, QuoteMarksIn(text));
    // On a reader's road a break is taken back from a comment as well.
    lex::CodeScan scan(text, work.LayoutCode);
    const auto taken = [&](std::size_t at) { return work.LayoutCode != 0 ? !scan.InCode(at) : inside.At(at); };
    TextWithout out(text, work.Scratch.area);
    std::size_t kept = 0;
    for (const LayoutBreaks::Break& b : noted) {
      const bool wrap = b.kind == LayoutBreaks::Kind::kWrap;
      // A break a later stage wrote over is no longer the layout's.
      if (b.at + (wrap ? 2 : 1) >= text.size() || text[b.at] != '\n' || (wrap && text[b.at + 1] != '\t')) continue;
      if (!taken(b.at)) {
        noted[kept++] = {b.at - out.LeftOut(), b.kind};
        continue;
      }
      ++undone;
      if (wrap) {
        out.LeaveOut(b.at);
        out.LeaveOut(b.at + 1);
      } else {
        // The new text is read from here on only after this, so the blank
        // the LF replaced is back in it.
        work.ClipOut.Set(static_cast<int>(b.at) + 1, ' ');
      }
    }
    noted.resize(kept);
    if (out.LeftOut() != 0) {
      work.TextLen -= static_cast<int>(out.LeftOut());
      out.Finish(work.ClipOut);
      record.Stamp(work.ClipOut);
    }
  }
  work.Pos = work.TextLen;
  if (work.Host.WantsDebugLines()) Trace(work.Host, "FixCnt=" + std::to_string(undone));
}

void TakeOffIndentation(RepairWork& work) {
  const std::string_view text = work.ClipOut.Text();
  // A statement on one line loses only the blanks it begins with, and most
  // have none.
  if (text.empty() || (!IsSpaceOrTab(text.front()) && text.find('\n') == std::string_view::npos)) return;

  // The indentation that every line of code holding more than blanks begins
  // with; the first line counts with the blanks that stood before it.
  lex::CodeScan scan(text, lex::kCommonSql);
  std::string_view shared;
  bool anyLine = false;
  bool blankLine = false;
  for (std::size_t at = 0; at < text.size();) {
    const Line line = LineFrom(text, at);
    at = line.next;
    if (BeginsInData(scan, line.begin)) continue;
    const std::size_t indented = AfterIndentation(text, line);
    if (indented == line.end) {
      blankLine = blankLine || indented > line.begin;
      continue;
    }
    const std::string_view lead = text.substr(line.begin, indented - line.begin);
    if (!anyLine) {
      shared = lead;
      anyLine = true;
    } else {
      shared = shared.substr(0, static_cast<std::size_t>(
                                    std::mismatch(shared.begin(), shared.end(), lead.begin(), lead.end()).first -
                                    shared.begin()));
    }
  }
  if (shared.empty() && !blankLine) return;

  // Lines that begin inside a literal or a quoted name are data and stay as
  // they are; lines of blanks alone keep only their line end.
  std::string& out = work.Scratch.text;
  out.clear();
  out.reserve(text.size());
  lex::CodeScan again(text, lex::kCommonSql);
  for (std::size_t at = 0; at < text.size();) {
    const Line line = LineFrom(text, at);
    at = line.next;
    std::size_t from = line.begin;
    if (!BeginsInData(again, line.begin)) {
      const std::size_t indented = AfterIndentation(text, line);
      from = indented == line.end ? line.end : line.begin + shared.size();
    }
    out.append(text.substr(from, line.next - from));
  }
  work.ClipOut.Store(out);
  work.TextLen = work.ClipOut.TextLen();
}

void TakeOffEdgeBlanks(RepairWork& work) {
  const std::string_view text = work.ClipOut.Text();
  // Most results have nothing to take off: their ends and their line ends
  // are looked at before the text is read as SQL.
  if (text.empty() || (!IsBlank(text.front()) && !IsBlank(text.back()) && !AnyPaddedLineEnd(text))) return;

  // The very start always stands in code.
  std::size_t begin = 0;
  while (begin < text.size() && IsBlank(text[begin])) ++begin;
  std::size_t end = text.size();
  while (end > begin && IsBlank(text[end - 1])) --end;

  lex::CodeScan scan(text, lex::kCommonSql);
  std::string& out = work.Scratch.text;
  out.clear();
  std::size_t kept = begin;  // what lies before this is in `out` already, or dropped
  for (std::size_t lf = text.find('\n', begin); lf != std::string_view::npos && lf < end;
       lf = text.find('\n', lf + 1)) {
    const std::size_t lineEnd = lf > 0 && text[lf - 1] == '\r' ? lf - 1 : lf;
    std::size_t padding = lineEnd;
    while (padding > kept && IsSpaceOrTab(text[padding - 1])) --padding;
    if (padding == lineEnd || HoldsData(scan.At(padding))) continue;
    out.append(text.substr(kept, padding - kept));
    kept = lineEnd;
  }
  // A text that ends inside a literal or a quoted name ends with data.
  if (end < text.size() && HoldsData(scan.At(end))) end = text.size();
  out.append(text.substr(kept, end - kept));
  work.ClipOut.Store(out);
  work.TextLen = work.ClipOut.TextLen();
}

}  // namespace morwick
