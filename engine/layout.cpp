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
#include "trace.h"

namespace morwick {
namespace {

constexpr int kBreaksPerKeyword = 30;
constexpr std::string_view kLineBreak = "\n\t";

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
    probed_ = possible_ ? std::min(length_, kProbed) : 0;
    for (std::size_t i = 0; i < probed_; ++i) probes_[i] = ByteSet::EitherCase(padded_[i]);
    beginsPlain_ = possible_ && std::string_view("'\"[]()\n").find(padded_[0]) == std::string_view::npos;
  }

  // How far past a block Candidates reads.
  static constexpr std::size_t kProbed = 3;

  // The token begins with no quote, bracket, parenthesis or line feed, so a
  // match never stands on a character that moves the scan's flags.
  bool BeginsPlain() const { return beginsPlain_; }

  // Bit i is set where a match may begin at byte i of the 64 at `p`, judged
  // by the token's first characters; the 64 + kProbed - 1 bytes from `p`
  // must be readable.
  std::uint64_t Candidates(const char* p) const {
    if (probed_ == 0) return 0;
    std::uint64_t mask = ~std::uint64_t{0};
    for (std::size_t i = 0; i < probed_ && mask != 0; ++i) mask &= probes_[i].In64(p + i);
    return mask;
  }

  // The bytes of which one stands `LeadOffset()` characters into every
  // match: the first non-space of the token, in either case.
  ByteSet Lead() const {
    return possible_ ? ByteSet::EitherCase(padded_[LeadOffset()]) : ByteSet{};
  }
  std::size_t LeadOffset() const {
    const std::size_t k = padded_.find_first_not_of(' ');
    return k == std::string::npos ? 0 : k;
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
  std::size_t probed_ = 0;
  std::array<ByteSet, kProbed> probes_;
  bool beginsPlain_ = false;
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

// The stops of a scan from right to left, found 64 bytes at a time: the
// marks of one block are worked out once for every state of the flags and
// for the token's lead, so a scan that stops every few characters and
// changes its set at every bracket reads each block once.
class BackwardStops {
 public:
  // What a scan stops at: the stops of each state of the flags, then the
  // bytes a match may hold at its lead.
  enum Kind : std::size_t { kInQuote, kInDoubleQuote, kInBracket, kOutside, kLead, kKinds };

  BackwardStops(std::string_view text, const ByteSet& lead) : text_(text), lead_(lead) {}

  static Kind For(bool inQuote, bool inDoubleQuote, bool inBracket) {
    return inQuote ? kInQuote : inDoubleQuote ? kInDoubleQuote : inBracket ? kInBracket : kOutside;
  }

  // The last index in [from, end) that is a stop of `kind`, or npos.
  std::size_t Last(Kind kind, std::size_t from, std::size_t end) {
    while (end > from) {
      const std::size_t start = (end - 1) / kBlock * kBlock;
      std::uint64_t mask = Load(start)[kind];
      const std::size_t top = end - start;  // bits below this count
      if (top < kBlock) mask &= (std::uint64_t{1} << top) - 1;
      if (from > start) mask &= ~std::uint64_t{0} << (from - start);
      if (mask != 0) return start + 63 - static_cast<std::size_t>(std::countl_zero(mask));
      end = start;
    }
    return ByteSet::npos;
  }

 private:
  static constexpr std::size_t kBlock = 64;

  using Masks = std::array<std::uint64_t, kKinds>;

  // The scan asks for stops near it and for the lead some way to its left,
  // so a few blocks are kept, each in the place its number gives it.
  const Masks& Load(std::size_t start) {
    Kept& kept = kept_[start / kBlock % kept_.size()];
    if (kept.start != start) {
      kept.start = start;
      Find(start, kept.masks);
    }
    return kept.masks;
  }

  void Find(std::size_t start, Masks& masks) const {
    const char* block = text_.data() + start;
    std::array<char, kBlock> padded;
    if (start + kBlock > text_.size()) {
      // NUL is in no set here: the token, a NUL-ended text, never holds one.
      padded.fill('\0');
      std::memcpy(padded.data(), block, text_.size() - start);
      block = padded.data();
    }
    // A token that can match nowhere has no lead to look for.
    static const ByteSet kNothing{'\0'};
    const auto [quotes, doubleQuotes, opens, closes, lineFeeds, openParens, closeParens] =
        MatchBytes64<'\'', '"', ']', '[', '\n', '(', ')'>(block);
    const std::uint64_t parens = openParens | closeParens;
    const std::uint64_t lead = (lead_.Empty() ? kNothing : lead_).In64(block);
    // Scanning backwards, "]" opens a bracketed name and "[" closes it; a
    // line feed ends a line outside literals, parentheses count outside
    // names.
    masks[kInQuote] = quotes;
    masks[kInDoubleQuote] = quotes | doubleQuotes;
    masks[kInBracket] = quotes | doubleQuotes | closes | lineFeeds;
    masks[kOutside] = quotes | doubleQuotes | opens | lineFeeds | parens;
    masks[kLead] = lead;
  }

  struct Kept {
    std::size_t start = ByteSet::npos;
    Masks masks{};
  };

  std::string_view text_;
  const ByteSet& lead_;
  std::array<Kept, 4> kept_;
};

// The line feeds of a block that no literal holds, seen from the block's
// end as a backward scan sees them: a single quote always flips the literal,
// so a line feed is free when an even number of quotes stands to its right.
// `inQuote` is carried across the block.
std::uint64_t LineFeedsOutsideLiterals(std::uint64_t quotes, std::uint64_t lineFeeds, bool& inQuote) {
  std::uint64_t quotedRight = OddFrom(quotes);
  if (inQuote) quotedRight = ~quotedRight;
  inQuote ^= (std::popcount(quotes) & 1) != 0;
  return lineFeeds & ~quotedRight;
}

// The bits of a block where a match would stand just after a line an
// earlier pass began ("\n\t" or "\n\t," before it), as BegunAt tells one
// place; bits 0 to 2 need the block before and are never set.
std::uint64_t BegunIn(std::uint64_t lineFeeds, std::uint64_t tabs, std::uint64_t commas) {
  return ((lineFeeds << 2) & (tabs << 1)) | ((lineFeeds << 3) & (tabs << 2) & (commas << 1));
}

// An earlier pass already began a line at 1-based `pos`, which is past 3.
bool BegunAt(std::string_view text, int pos) {
  const char* match = text.data() + pos - 1;
  const char lineFeed = kLineBreak[0];
  const char indent = kLineBreak[1];
  return (match[-2] == lineFeed && match[-1] == indent) ||
         (match[-3] == lineFeed && match[-2] == indent && match[-1] == ',');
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
  InsideScan inside(text, marks);
  std::size_t kept = 0;
  for (const CaseBlindSearches::Found& match : found) {
    if (match.at <= textLen && !inside.At(match.at)) found[kept++] = match;
  }
  found.resize(kept);

  // Token by token, in the order of the list, as if each were sought alone
  // in the text the ones before it left: a LF an earlier token put in place
  // of its space may have taken the space a later match needs.
  for (std::size_t k = 0; k < breaking; ++k) {
    int broken = 0;
    for (const CaseBlindSearches::Found& match : found) {
      if (match.token != k || !tokens.StandsAt(work.ClipOut.View(), match.at, k)) continue;
      work.Pos = static_cast<int>(match.at) + 1;
      work.ClipOut.Set(work.Pos, '\n');
      if (++broken == kBreaksPerKeyword) break;
    }
    if (broken < kBreaksPerKeyword) work.Pos = 0;
  }
  return held;
}

void WrapLines(RepairWork& work) {
  const std::string_view searchFor = work.SearchFor.Text();
  // Inside parentheses the comma and space passes leave the text alone.
  const std::string_view clippedFor = Clipped(searchFor);
  const bool commaOrSpace = clippedFor.empty() || clippedFor == ",";
  const TokenMatch token(searchFor, work.SearchTail);
  const int lineLimit = work.LineLimit;
  const SpaceBuffer& clip = work.ClipOut;
  const std::string_view text = clip.Slice(1, work.TextLen);
  LastNonSpace traced(text);

  // Most characters only lengthen the line. The scan passes runs of them at
  // once and stops only where a character can change something: a line
  // break, a quote, a bracket or a parenthesis, as far as they count where
  // the scan stands, and a place where the token may begin.
  const ByteSet lead = token.Lead();
  const std::size_t leadOffset = token.LeadOffset();
  BackwardStops stops(text, lead);

  // The scan runs right to left and a break only ever goes in to the right
  // of what is still to be scanned, so every break is found on the text as
  // it stands and the new text is built once at the end. The flags live in
  // locals while the scan runs; the record gets them back when it ends.
  bool inQuote = false;
  bool inDoubleQuote = false;
  bool inBracket = false;
  std::uint8_t parenDepth = 0;
  std::int32_t runLen = 0;
  std::vector<int>& breaks = work.Scratch.positions;
  breaks.clear();

  // The nearest stop to the left is remembered: when the scan halts at a
  // place where the token may begin, the stop beyond it is still the same,
  // and looking for it again would read the whole line once per such place.
  BackwardStops::Kind lastKind = BackwardStops::kKinds;
  std::size_t lastFloor = 0;
  std::size_t lastStop = ByteSet::npos;

  // A long line breaks thousands of times, each with its debug line, and
  // the lines differ only in the position.
  PlaceTrace trace(work.Host, "SearchFor=\"" + std::string(searchFor) + "\" ThisLen=", " Sub=");
  const auto recordBreak = [&](int pos) {
    if (trace.On()) {
      // Only the text up to its last non-space can show, and of that only
      // what reaches the debug line is read.
      std::array<char, 16> digits;
      const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), pos);
      trace.Write({digits.data(), static_cast<std::size_t>(written.ptr - digits.data())},
                  text.substr(0, static_cast<std::size_t>(traced.AtOrBefore(pos))));
    }
    breaks.push_back(pos);
  };
  // A block of 64 bytes where no match may begin, or whose lines stay short
  // of the limit, can take no break: only the flags, the depth and the
  // length of the line change, and where its marks are few enough they are
  // worked out for the whole block at once. Scanning backwards, a byte
  // lies in a literal when an odd number of quotes stands to its right, and
  // the leftmost bracket decides whether the scan is in a name.
  constexpr std::size_t kBlock = 64;
  const auto passBlock = [&](std::size_t blockEnd) {
    const std::size_t at = blockEnd - kBlock;
    const char* block = text.data() + at;
    // Most blocks of a long statement hold no quote, line feed or
    // parenthesis; one look tells, and only brackets are left to find.
    std::uint64_t quotes = 0;
    std::uint64_t doubleQuotes = 0;
    std::uint64_t lineFeeds = 0;
    std::uint64_t parens = 0;
    if (MatchAny64<'\'', '"', '\n', '(', ')'>(block) != 0) {
      const auto [q, d, l, openParens, closeParens] = MatchBytes64<'\'', '"', '\n', '(', ')'>(block);
      quotes = q;
      doubleQuotes = d;
      lineFeeds = l;
      parens = openParens | closeParens;
    }
    const auto [closes, opens] = MatchBytes64<']', '['>(block);
    const std::uint64_t brackets = closes | opens;
    std::uint64_t candidates = 0;
    if (runLen + static_cast<std::int32_t>(kBlock) >= lineLimit && !(parenDepth > 0 && commaOrSpace && parens == 0)) {
      candidates = token.Candidates(block);
      if (candidates != 0) {
        // A match where an earlier pass already began a line only ends the
        // line that the line feed just before it ends anyway.
        const auto [tabs, commas] = MatchBytes64<'\t', ','>(block);
        candidates &= ~BegunIn(lineFeeds, tabs, commas);
      }
    }
    if (candidates != 0) {
      // Matches in a block with no quote or parenthesis are judged whole
      // too: from the right, a match breaks where it stands outside names
      // and the line from it to the nearest line feed or break to its
      // right has reached the limit.
      if ((quotes | doubleQuotes | parens) != 0 || inQuote || inDoubleQuote || !token.BeginsPlain()) return false;
      std::size_t lastBreak = blockEnd + static_cast<std::size_t>(runLen);  // as far as the line reaches
      for (std::uint64_t rest = candidates; rest != 0;) {
        const int bit = 63 - std::countl_zero(rest);
        rest &= ~(std::uint64_t{1} << bit);
        const std::uint64_t right = bit == 63 ? 0 : ~std::uint64_t{0} << (bit + 1);
        // Scanning backwards, "]" opens a bracketed name.
        if (LowestIsIn(brackets & right, closes, inBracket)) continue;
        const std::size_t c = at + static_cast<std::size_t>(bit);
        std::size_t lineEnd = lastBreak;
        if ((lineFeeds & right) != 0) lineEnd = std::min(lineEnd, at + static_cast<std::size_t>(std::countr_zero(lineFeeds & right)));
        if (lineEnd - c < static_cast<std::size_t>(lineLimit)) continue;
        const int pos = static_cast<int>(c) + 1;
        if (pos <= 3 || !token.At(clip, pos)) continue;
        // Near the block's start, where the marks of the line begun before
        // it lie in the block before.
        if (!BegunAt(text, pos)) recordBreak(pos);
        lastBreak = c;
      }
      std::size_t lineEnd = lastBreak;
      if (lineFeeds != 0) lineEnd = std::min(lineEnd, at + static_cast<std::size_t>(std::countr_zero(lineFeeds)));
      runLen = static_cast<std::int32_t>(lineEnd - at);
      inBracket = LowestIsIn(brackets, closes, inBracket);
      return true;
    }
    if (doubleQuotes != 0) return false;
    std::uint64_t ends = 0;  // line feeds that end a line
    if (quotes != 0) {
      if ((brackets | parens) != 0) return false;
      ends = LineFeedsOutsideLiterals(quotes, lineFeeds, inQuote);
      if (inDoubleQuote) ends = 0;
    } else if (inQuote || inDoubleQuote) {
      // Nothing but a quote of its own kind ends a literal or a name.
    } else {
      if (parens != 0 && (brackets != 0 || !inBracket)) return false;
      ends = lineFeeds;
      inBracket = LowestIsIn(brackets, closes, inBracket);
    }
    runLen = ends != 0 ? static_cast<std::int32_t>(std::countr_zero(ends))
                       : runLen + static_cast<std::int32_t>(kBlock);
    return true;
  };
  // Where a block was last found to need a stop at a time; at first, where
  // the token's probe would read past the text.
  std::size_t stepFrom = text.size() + 1 >= TokenMatch::kProbed ? text.size() + 1 - TokenMatch::kProbed : 0;

  for (std::size_t unscanned = text.size(); unscanned != 0; --unscanned) {
    while (unscanned >= kBlock && unscanned <= stepFrom && unscanned + TokenMatch::kProbed <= text.size() + 1) {
      if (!passBlock(unscanned)) {
        stepFrom = unscanned - kBlock;
        break;
      }
      unscanned -= kBlock;
      lastKind = BackwardStops::kKinds;
    }
    if (unscanned == 0) break;
    // Within a block that had to be walked, stops are looked for no
    // further than its start, where whole blocks may be passed again.
    const std::size_t floor = unscanned > stepFrom ? stepFrom : 0;
    const BackwardStops::Kind kind = BackwardStops::For(inQuote, inDoubleQuote, inBracket);
    if (kind != lastKind || floor != lastFloor || (lastStop != ByteSet::npos && lastStop >= unscanned)) {
      lastKind = kind;
      lastFloor = floor;
      lastStop = stops.Last(kind, floor, unscanned);
    }
    std::size_t stop = lastStop;
    if (!inQuote && !inDoubleQuote && !inBracket && !(parenDepth > 0 && commaOrSpace)) {
      // Between the scan and that character, a place where the token may
      // begin is a stop too, once the line has reached its limit there.
      const std::size_t from = stop == ByteSet::npos ? floor : stop + 1;
      const auto left = static_cast<std::ptrdiff_t>(unscanned);
      const auto end = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(left + runLen - lineLimit + 1, 0, left));
      if (end > from) {
        const std::size_t at =
            stops.Last(BackwardStops::kLead, from + leadOffset, std::min(end + leadOffset, text.size()));
        if (at != ByteSet::npos) stop = at - leadOffset;
      }
    }
    if (stop == ByteSet::npos) {
      runLen += static_cast<std::int32_t>(unscanned - floor);
      if (floor == 0) break;
      unscanned = floor + 1;
      continue;
    }
    runLen += static_cast<std::int32_t>(unscanned - 1 - stop);
    unscanned = stop + 1;

    const int pos = static_cast<int>(unscanned);
    const char c = text[stop];
    if (c == '\n' && !inQuote && !inDoubleQuote) {
      runLen = 0;
      continue;
    }
    ++runLen;
    // Scanning backwards, "]" opens a bracketed name and ")" a group.
    if (StepQuotes(inQuote, inDoubleQuote, inBracket, c, ']', '[')) continue;
    if (c == ')') {
      ++parenDepth;
    } else if (c == '(' && parenDepth > 0) {
      --parenDepth;
    }
    if (parenDepth > 0 && commaOrSpace) continue;
    if (runLen < lineLimit) continue;
    if (!token.At(clip, pos)) continue;
    if (pos <= 3) continue;
    if (BegunAt(text, pos)) {
      runLen = 0;
      continue;
    }

    recordBreak(pos);
    runLen = 0;
  }
  work.InQuote = inQuote;
  work.InDoubleQuote = inDoubleQuote;
  work.InBracket = inBracket;
  work.ParenDepth = parenDepth;
  work.Pos = 0;
  if (breaks.empty()) return;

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

QuoteMarks QuoteMarksIn(std::string_view text) {
  return {text.find('\'') != std::string_view::npos, text.find('"') != std::string_view::npos};
}

WrapSurvey SurveyWrap(std::string_view text, QuoteMarks marks) {
  // A line break ends a run unless a literal or a double-quoted name holds
  // it, judged from the right as WrapLines judges it: a single quote always
  // flips the literal, so the break is free when an even number of them
  // stands to its right. Double quotes make the judgement harder than it is
  // worth; any text that holds one may run its whole length.
  bool quoted = false;
  std::size_t longest = 0;
  std::size_t runEnd = text.size();
  const auto endRunsAt = [&](std::size_t start, std::uint64_t ends) {
    for (; ends != 0; ends &= ~(std::uint64_t{1} << (63 - std::countl_zero(ends)))) {
      const std::size_t at = start + 63 - static_cast<std::size_t>(std::countl_zero(ends));
      longest = std::max(longest, runEnd - at - 1);
      runEnd = at;
    }
  };
  // A comma breaks nowhere where "\n\t" or "\n\t," stands just before it:
  // an earlier pass began a line there. A block's commas three bytes or
  // more into it are judged from its masks.
  bool commaMayBreak = false;
  const auto mayBreakAt = [&](std::size_t at) {
    const int pos = static_cast<int>(at) + 1;
    return pos > 3 && !BegunAt(text, pos);
  };
  constexpr std::size_t kBlock = 64;
  constexpr std::uint64_t kFirstThree = 0b111;
  std::size_t end = text.size();
  for (; end >= kBlock; end -= kBlock) {
    const std::size_t start = end - kBlock;
    const auto [commas, lineFeeds, tabs, quotes] = MatchBytes64<',', '\n', '\t', '\''>(text.data() + start);
    endRunsAt(start, marks.single ? LineFeedsOutsideLiterals(quotes, lineFeeds, quoted) : lineFeeds);
    if (commaMayBreak || commas == 0) continue;
    commaMayBreak = (commas & ~BegunIn(lineFeeds, tabs, commas) & ~kFirstThree) != 0;
    for (std::uint64_t rest = commas & kFirstThree; rest != 0 && !commaMayBreak; rest &= rest - 1) {
      commaMayBreak = mayBreakAt(start + static_cast<std::size_t>(std::countr_zero(rest)));
    }
  }
  for (std::size_t at = end; at-- > 0;) {
    if (text[at] == '\'') {
      quoted = !quoted;
    } else if (text[at] == '\n' && !quoted) {
      endRunsAt(at, 1);
    } else if (text[at] == ',' && !commaMayBreak) {
      commaMayBreak = mayBreakAt(at);
    }
  }
  return {marks.doubled ? text.size() : std::max(longest, runEnd), commaMayBreak};
}

namespace {

// The flags of DropQuotedBreaks's scan from left to right.
struct QuoteFlags {
  bool inQuote = false;
  bool inDoubleQuote = false;
  bool inBracket = false;
};

// The line breaks among the first `examined` bytes that lie in a literal or
// a quoted name, left out of `out`; returns the flags where they end.
QuoteFlags DropBreaksInQuotes(std::string_view text, std::size_t examined, TextWithout& out) {
  // Only quotes, brackets and line breaks can matter, so the scan passes
  // everything else at once.
  static const QuoteStops kStops('[', ']', "\r\n", "\r\n", "");
  constexpr std::size_t kBlock = 64;
  bool inQuote = false;
  bool inDoubleQuote = false;
  bool inBracket = false;
  // Where a block was last found to need a stop at a time.
  std::size_t stepUntil = 0;
  for (std::size_t i = 0; i < examined;) {
    if (i >= stepUntil && !inDoubleQuote && i + kBlock <= examined) {
      // Two kinds of block are judged whole. Outside literals, a block with
      // no quote of either kind has its names told by its brackets: a
      // byte lies in one when the nearest bracket before it opens one.
      // Outside names, a block with no double quote or bracket has its
      // literals told by counting: a single quote always flips the literal,
      // so a byte lies in one when an odd number of quotes stands before it.
      const auto [quotes, doubleQuotes, opens, closes, returns, lineFeeds] =
          MatchBytes64<'\'', '"', '[', ']', '\r', '\n'>(text.data() + i);
      const std::uint64_t breaks = returns | lineFeeds;
      const std::uint64_t brackets = opens | closes;
      if (!inQuote && (quotes | doubleQuotes) == 0) {
        for (std::uint64_t rest = breaks; rest != 0; rest &= rest - 1) {
          const int at = std::countr_zero(rest);
          if (HighestIsIn(brackets & ((std::uint64_t{1} << at) - 1), opens, inBracket)) {
            out.LeaveOut(i + static_cast<std::size_t>(at));
          }
        }
        inBracket = HighestIsIn(brackets, opens, inBracket);
        i += kBlock;
        continue;
      }
      if ((doubleQuotes | brackets) == 0 && !inBracket) {
        std::uint64_t quoted = OddUpTo(quotes);
        if (inQuote) quoted = ~quoted;
        for (std::uint64_t drop = breaks & quoted; drop != 0; drop &= drop - 1) {
          out.LeaveOut(i + static_cast<std::size_t>(std::countr_zero(drop)));
        }
        inQuote ^= (std::popcount(quotes) & 1) != 0;
        i += kBlock;
        continue;
      }
      stepUntil = i + kBlock;
    }
    const std::size_t at = kStops.For(inQuote, inDoubleQuote, inBracket).FindFirst(text, i, examined);
    if (at == ByteSet::npos) break;
    const char c = text[at];
    if ((c == '\r' || c == '\n') && (inQuote || inDoubleQuote || inBracket)) {
      out.LeaveOut(at);
    } else {
      StepQuotes(inQuote, inDoubleQuote, inBracket, c, '[', ']');
    }
    i = at + 1;
  }
  return {inQuote, inDoubleQuote, inBracket};
}

// The same for a text without quotes of either kind, where only brackets
// make names. Line breaks are few, and each is judged by looking back no
// further than the one before it.
QuoteFlags DropBracketedBreaks(std::string_view text, std::size_t examined, TextWithout& out) {
  BracketScan brackets(text);
  const auto judge = [&](std::size_t at) {
    if (brackets.At(at)) out.LeaveOut(at);
  };
  constexpr std::size_t kBlock = 64;
  std::size_t at = 0;
  for (; at + kBlock <= examined; at += kBlock) {
    for (std::uint64_t breaks = MatchAny64<'\r', '\n'>(text.data() + at); breaks != 0; breaks &= breaks - 1) {
      judge(at + static_cast<std::size_t>(std::countr_zero(breaks)));
    }
  }
  for (; at < examined; ++at) {
    if (text[at] == '\r' || text[at] == '\n') judge(at);
  }
  return {false, false, brackets.At(examined)};
}

}  // namespace

void DropQuotedBreaks(RepairWork& work) {
  work.TextLen = work.ClipOut.TextLen();
  const std::string_view text = work.ClipOut.Slice(1, work.TextLen);

  // Flags left set by an unpaired quote in an earlier stage must not decide
  // this pass; it judges the text on its own. A new text is built only once
  // a line break has to go.
  TextWithout out(text, work.Scratch.area);
  // Every character but the last is examined; the last always stays.
  const std::size_t examined = text.empty() ? 0 : text.size() - 1;
  const QuoteFlags flags =
      QuoteMarksIn(text).Any() ? DropBreaksInQuotes(text, examined, out) : DropBracketedBreaks(text, examined, out);
  work.InQuote = flags.inQuote;
  work.InDoubleQuote = flags.inDoubleQuote;
  work.InBracket = flags.inBracket;

  const int fixCnt = static_cast<int>(out.LeftOut());
  if (fixCnt != 0) out.Finish(work.ClipOut);
  work.TextLen -= fixCnt;
  work.Pos = work.TextLen;
  if (work.Host.WantsDebugLines()) Trace(work.Host, "FixCnt=" + std::to_string(fixCnt));
}

}  // namespace morwick
