// The work record shared by the shell and every repair stage, the buffers
// it is made of, and the text rules all stages rely on.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "ascii.h"
#include "bound_values.h"
#include "log_excerpt.h"
#include "byte_scan.h"
#include "parm_queue.h"
#include "repair_host.h"
#include "sql_lex.h"

namespace morwick {

// Text helpers. Positions are 1-based throughout the engine; these work on
// plain string_views so stages and tests share one definition.
std::string_view Clipped(std::string_view text);  // without trailing spaces
std::string UpperCopy(std::string_view text);
// Smallest 1-based position of `token` in `text`, or 0.
int FirstOccurrence(std::string_view text, std::string_view token);
// The same where a to z in `text` may stand in either case; `token` is in
// upper case.
int FirstOccurrenceIgnoringCase(std::string_view text, std::string_view token);
// Finds a token, given in upper case, in texts whose a to z may stand in
// either case, without copying them; set up once for many searches.
class CaseBlindSearch {
 public:
  explicit CaseBlindSearch(std::string_view token);
  // The first 0-based index from `from` on where the token stands in `text`
  // once a to z in it are upper-cased; npos when it stands nowhere.
  std::size_t Find(std::string_view text, std::size_t from = 0) const;

 private:
  std::string_view token_;  // not owned
  std::size_t key_ = 0;     // where the pair of characters sought begins
  ByteSet keys_;
  ByteSet nextKeys_;
};
// Several tokens, given in upper case, sought in one pass as CaseBlindSearch
// seeks one: a pass costs about as much as one search, however many tokens.
class CaseBlindSearches {
 public:
  static constexpr std::size_t kMaxTokens = 8;  // a bit each in a byte

  struct Found {
    std::size_t at;     // 0-based index where the token begins
    std::size_t token;  // its place in the list
  };

  // Up to kMaxTokens tokens, not owned; an empty one is never found.
  CaseBlindSearches() = default;
  explicit CaseBlindSearches(std::initializer_list<std::string_view> tokens) {
    for (std::string_view token : tokens) Add(token);
  }
  void Add(std::string_view token);

  std::size_t Count() const { return count_; }
  std::string_view Token(std::size_t k) const { return tokens_[k]; }

  // Every place in `text` where a listed token (a bit per token) stands
  // whole, into `found` in order of place. Returns a bit for each token,
  // listed or not, that stands anywhere.
  std::uint32_t FindAll(std::string_view text, std::vector<Found>& found,
                        std::uint32_t listed = ~std::uint32_t{0}) const;

  // Whether token `k` stands whole at `at` once a to z are upper-cased.
  bool StandsAt(std::string_view text, std::size_t at, std::size_t k) const;

 private:
  // Calls `sight(at, k)` for every place where a token stands, in the order
  // the pass comes upon them, until it returns false. A token is come upon
  // where the bytes it is sought by stand, which may lie some way into it.
  template <typename Sight>
  void Scan(std::string_view text, Sight sight) const;

  std::array<std::string_view, kMaxTokens> tokens_{};
  std::size_t count_ = 0;
  // Each token is sought by a pair of characters, as CaseBlindSearch seeks
  // it, compared with the bit of a to z's case set: that finds both cases
  // of a letter, and more than the token only where it is checked whole.
  // Where all share a first byte, they are sought by that byte instead.
  std::array<std::size_t, kMaxTokens> key_{};
  std::array<char, kMaxTokens> first_{};
  std::array<char, kMaxTokens> second_{};
  std::array<bool, kMaxTokens> single_{};  // a token of one character has no pair
  // Whether every token begins with `lead_`, a byte other than a letter, and
  // has a second character; for each byte, the tokens (a bit each) that may
  // have it second.
  bool anySought_ = false;
  bool leadShared_ = false;
  char lead_ = 0;
  std::array<std::uint8_t, 256> leadTokens_{};
};

// Equal once the shorter is extended with spaces.
bool EqualPadded(std::string_view a, std::string_view b);

class BuildArea;

// A text of any length that reads as followed by spaces without end: a
// position past the text holds a space, a token that ends with a space
// matches at the very end, and the text length never counts trailing
// spaces. Nothing stored is ever cut.
class SpaceBuffer {
 public:
  // How many spaces View shows after the text: more than any token a stage
  // looks for, so a search never needs to know where the text ends.
  static constexpr std::size_t kSpacesShown = 32;

  SpaceBuffer() : data_(kSpacesShown, ' ') {}

  // Takes `text` whole, its trailing spaces aside. `text` may point into
  // this buffer.
  void Store(std::string_view text);
  // The same for the first `length` bytes written in `area`, without
  // copying them: the area gets this buffer's old storage in exchange.
  void Adopt(BuildArea& area, std::size_t length);
  // Keeps the first `at` bytes of the text and puts `tail`, which must not
  // point into this buffer, after them.
  void Replace(std::size_t at, std::string_view tail);

  // The text and kSpacesShown spaces after it.
  std::string_view View() const { return {data_.data(), len_ + kSpacesShown}; }
  std::string_view Text() const { return {data_.data(), len_}; }
  int TextLen() const { return static_cast<int>(len_); }

  // Changes whenever Store, Adopt or Replace puts a new text in, so that
  // what was noted about one text is never taken for another's.
  std::uint64_t Version() const { return version_; }

  char At(int pos) const {
    const std::size_t i = static_cast<std::size_t>(pos - 1);
    return i < data_.size() ? data_[i] : ' ';
  }
  // Sets a character within the text or the spaces View shows after it.
  void Set(int pos, char c);

  // t[i..j], empty when j < i. Past the text it holds spaces, as far as any
  // text stored before reached; a slice never runs beyond that.
  std::string_view Slice(int i, int j) const {
    if (j < i) return {};
    const std::size_t from = std::min(static_cast<std::size_t>(i - 1), data_.size());
    return std::string_view(data_).substr(from, static_cast<std::size_t>(j - i + 1));
  }

 private:
  // The text, then spaces: at least kSpacesShown of them, and as many more
  // as a longer text left behind. Storage only grows, so a store costs the
  // lengths of the new and the last text, never a fixed size.
  std::string data_;
  std::size_t len_ = 0;
  std::uint64_t version_ = 0;
};

// Where the layout stages put line breaks into a text, so that the last
// stage can take back those that ended up inside a literal and leave every
// line break the capture brought. The positions hold for the one text they
// were noted on: a stage that moves that text carries them along and
// stamps them with the new text, and a text put in any other way leaves
// them stale, never wrong.
class LayoutBreaks {
 public:
  enum class Kind : std::uint8_t {
    kClause,  // a LF in place of the space before a clause keyword
    kWrap,    // a LF and a TAB put in before a wrapped token
  };
  struct Break {
    std::size_t at;  // 0-based, where the LF stands
    Kind kind;
  };

  // Whether the positions belong to `text` as it stands.
  bool For(const SpaceBuffer& text) const { return version_ == text.Version(); }
  // Keeps the positions if they belong to `text`, else starts afresh for it.
  void Track(const SpaceBuffer& text) {
    if (For(text)) return;
    list_.clear();
    version_ = text.Version();
  }
  // The positions, in the order of the text, now belong to `text`.
  void Stamp(const SpaceBuffer& text) { version_ = text.Version(); }

  std::vector<Break>& List() { return list_; }
  const std::vector<Break>& List() const { return list_; }

 private:
  std::vector<Break> list_;  // in the order of the text; its storage is reused
  std::uint64_t version_ = ~std::uint64_t{0};
};

// A text of any length read up to its first NUL, as the parameter part and
// the stages' search token are.
class NulBuffer {
 public:
  // Keeps what comes before the first NUL of `text`. `text` may point into
  // this buffer.
  void Store(std::string_view text) { data_.assign(text.substr(0, text.find('\0'))); }

  std::string_view Text() const { return data_; }
  bool Empty() const { return data_.empty(); }

 private:
  std::string data_;
};

// Storage for a text written piece by piece at known places before it is
// stored. It keeps its size from one repair to the next and is filled only
// where it grows: only the bytes a stage writes mean anything, so a repair
// never pays to clear it. A SpaceBuffer may take its text over whole.
class BuildArea {
 public:
  // At least `size` writable bytes; what they held is kept as far as it was.
  char* Room(std::size_t size) {
    if (data_.size() < size) data_.resize(size, ' ');
    written_ = std::max(written_, size);
    return data_.data();
  }
  // The first `length` bytes, as far as Room has made room.
  std::string_view Written(std::size_t length) const { return std::string_view(data_).substr(0, length); }

 private:
  friend class SpaceBuffer;
  std::string data_;
  std::size_t written_ = 0;  // past this the storage holds only spaces
};

// The statements of one paste, repaired one by one, and the one text they
// make: a line holding nothing between two, each ended by ";" where it has
// none. A single statement is that text as it is.
class StatementList {
 public:
  void Clear() {
    text_.clear();
    ends_.clear();
  }
  void Add(std::string_view statement) {
    text_.append(statement);
    ends_.push_back(text_.size());
  }
  std::size_t Count() const { return ends_.size(); }
  // Whether `statement` is the one added last.
  bool IsLast(std::string_view statement) const {
    if (ends_.empty()) return false;
    const std::size_t from = ends_.size() > 1 ? ends_[ends_.size() - 2] : 0;
    return std::string_view(text_).substr(from) == statement;
  }
  // Puts the text they make into `out`; with none, `out` stays as it is.
  void StoreInto(SpaceBuffer& out, std::string& storage) const;

 private:
  std::string text_;  // the statements one after the other
  std::vector<std::size_t> ends_;
};

// Working space the stages reuse from one repair to the next, so that a
// repair allocates next to nothing once the record has seen a text of its
// size. Each stage leaves it in any state; none keeps anything in it.
struct StageScratch {
  std::string text;   // a new text being built before it is stored
  BuildArea area;     // the same, for a stage that writes it by position
  std::vector<int> positions;
  std::vector<CaseBlindSearches::Found> found;
  std::vector<lex::Region> regions;
  StatementList statements;
};

// The one record a repair works on. The shell owns it for the life of the
// window; stages get it by reference and change it in place.
struct RepairWork {
  explicit RepairWork(RepairHost& host) : Host(host) {}
  RepairWork(const RepairWork&) = delete;
  RepairWork& operator=(const RepairWork&) = delete;

  // Message boxes and debug output: the host the record was made with,
  // each message noted for the outcome of the repair.
  NotingHost Host;

  std::int32_t LastFixClock = 0;  // shell only: last clock reading, 0 for none

  SpaceBuffer ClipIn;
  NulBuffer ParmText;

  // Settings handed to the next stage call.
  NulBuffer SearchFor;
  std::int32_t SearchTail = 0;
  // A wrap pass breaks before a match only where the run of characters
  // from it to the next line break, or to the next break the pass put in,
  // is at least this long: the shortest run before a break, not a width.
  std::int32_t ShortestRunToBreak = 0;
  // The number the positional parser gives its first value: 1, or 0 when the
  // statement's placeholders count from zero.
  std::int32_t FirstParmNo = 1;

  ParmQueue PQ;
  // What a recognised call or log excerpt binds to its statement's names;
  // the road through PQ is not taken then.
  BoundValues Bound;
  // Every execution a log showed, each with its own values; they are
  // repaired one by one through Bound.
  LogExcerpt Logged;
  // ClipIn with its XML escapes decoded, when it had any: what the repair
  // reads then. ClipIn stays as read, for the text shown and put back.
  std::string Unescaped;

  // The parameter parsers' quote state, read again when the text runs out.
  bool InQuote = false;
  // A 1-based position handed on: where the statement literal opens, for
  // ExtractStatement, and the parameter parsers' place. Other stages set it
  // on their way out, but nothing reads what they leave.
  std::int32_t Pos = 0;
  std::int32_t TextLen = 0;  // may run ahead of ClipOut's text, never behind

  SpaceBuffer ClipOut;
  // The line breaks the layout stages put into ClipOut.
  LayoutBreaks Breaks;
  // On the road of a call or a log, the constructs of the statement's SQL
  // (sql_lex.h): the layout breaks only in code and takes back what a value
  // left inside one of them. None on the plain road, whose layout keeps its
  // older quote rule (quote_scan.h).
  lex::Constructs LayoutCode = 0;

  StageScratch Scratch;
};

}  // namespace morwick
