// The values that a captured call or a log excerpt gives the placeholders of
// its statement, and the form those placeholders take there.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ascii.h"

namespace morwick {

// How a placeholder is written in the statement.
enum class PlaceholderForm : std::uint8_t {
  kAtName,        // @name, not directly after another @; key: the name
  kPrefixedName,  // @name, :name or ?name; key: the sign and the name
  kQuestionMark,  // ?; key: its position among the ? counted from 1
  kDollarNumber,  // $ and all its digits; key: the digits
  kPercentS,      // %s; key: its position among the %s counted from 1, as for ?
  kPercentName,   // %(name)s; key: the name
};

// Which placeholders are left alone because they stand inside something.
enum class QuotedBy : std::uint8_t {
  kOddQuoteCount,           // an odd number of single quotes stands before it
  kQuotesNamesAndComments,  // a literal, a double-quoted name or a -- comment
  kAnythingButCode,         // a literal, any quoted name or any comment
  kAnythingButPostgresCode, // the same in PostgreSQL's SQL (lex::kPostgresSql)
};

class BoundValues {
 public:
  enum class Lookup : std::uint8_t {
    kValue,    // put the value in
    kMissing,  // leave it, and say so
    kStays,    // leave it, silently
  };

  // Empties the table for a new reading; what it had allocated is kept.
  void Reset(PlaceholderForm form, QuotedBy quotedBy, bool absentIsMissing = false) {
    entries_.clear();
    chars_.clear();
    // A table grown for a large batch is not swept at every short repair.
    if (slots_.size() > kKeptSlots) {
      slots_.clear();
    } else {
      std::fill(slots_.begin(), slots_.end(), kFree);
    }
    form_ = form;
    quotedBy_ = quotedBy;
    absentIsMissing_ = absentIsMissing;
    boundCount_ = 0;
  }

  // Room for `names` names and `characters` characters of names and values
  // together, for a reader that knows them before it binds.
  void Reserve(std::size_t names, std::size_t characters) {
    entries_.reserve(names);
    chars_.reserve(characters);
    std::size_t slotCount = slots_.empty() ? 16 : slots_.size();
    while ((names + 1) * 2 > slotCount) slotCount *= 2;
    if (slotCount > slots_.size()) Grow(slotCount);
  }

  // A name the statement may use and that something must speak of.
  void Declare(std::string_view name) { Slot(name); }
  // Something speaks of `name` without giving it a value (a variable,
  // DEFAULT): its placeholders stay without a word.
  void Speak(std::string_view name) { Slot(name).spoken = true; }
  // The first value bound to a name is the one that counts.
  void Bind(std::string_view name, std::string_view value) {
    Entry& e = Slot(name);
    if (e.bound) return;
    e.valueAt = Store(value);
    e.valueLength = static_cast<std::uint32_t>(value.size());
    e.bound = true;
    e.spoken = true;
    ++boundCount_;
  }

  Lookup Find(std::string_view name, std::string_view* value) const { return Judge(Existing(name), value); }

  // Find for a placeholder whose value is then put in: a name that gets
  // its value here counts as put in.
  Lookup Take(std::string_view name, std::string_view* value) {
    // The entry is this table's own; only the lookup is shared with Find.
    Entry* e = const_cast<Entry*>(Existing(name));
    const Lookup lookup = Judge(e, value);
    if (lookup == Lookup::kValue) e->putIn = true;
    return lookup;
  }

  // Calls `visit(value)` for each value that went in through Take, once
  // per name, however often it went in.
  template <typename Visit>
  void ForEachPutIn(Visit visit) const {
    for (const Entry& e : entries_) {
      if (e.putIn) visit(Text(e.valueAt, e.valueLength));
    }
  }

  std::size_t BoundCount() const { return boundCount_; }
  PlaceholderForm Form() const { return form_; }
  QuotedBy Quoted() const { return quotedBy_; }

 private:
  // Names and values live in chars_, one store for them all, so a batch of
  // a hundred thousand short names costs no allocation of its own per name.
  struct Entry {
    std::size_t keyAt;  // the name as first written; names compare with a to z folded
    std::size_t valueAt;
    std::uint32_t keyLength;
    std::uint32_t valueLength;
    bool bound;
    bool spoken;
    bool putIn;
  };

  static constexpr std::uint32_t kFree = 0xFFFFFFFF;
  static constexpr std::size_t kKeptSlots = 64;

  static std::size_t Hash(std::string_view name) {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : name) h = (h ^ static_cast<unsigned char>(UpperAscii(c))) * 1099511628211ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }

  std::string_view Text(std::size_t at, std::size_t length) const { return std::string_view(chars_).substr(at, length); }
  std::string_view Key(const Entry& e) const { return Text(e.keyAt, e.keyLength); }

  Lookup Judge(const Entry* e, std::string_view* value) const {
    if (e == nullptr) return absentIsMissing_ ? Lookup::kMissing : Lookup::kStays;
    if (e->bound) {
      *value = Text(e->valueAt, e->valueLength);
      return Lookup::kValue;
    }
    return e->spoken ? Lookup::kStays : Lookup::kMissing;
  }

  // Where `text` now stands in chars_. A text is at most an int long, so
  // its length fits; one that did not would be refused, never cut.
  std::size_t Store(std::string_view text) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("BoundValues: text too long");
    const std::size_t at = chars_.size();
    chars_.append(text);
    return at;
  }

  // Open addressing over indices into entries_: a batch of a hundred
  // thousand names stays in three flat arrays.
  const Entry* Existing(std::string_view name) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Hash(name) & mask;; i = (i + 1) & mask) {
      if (slots_[i] == kFree) return nullptr;
      if (SameIgnoringCase(Key(entries_[slots_[i]]), name)) return &entries_[slots_[i]];
    }
  }

  Entry& Slot(std::string_view name) {
    if ((entries_.size() + 1) * 2 > slots_.size()) Grow(slots_.empty() ? 16 : slots_.size() * 2);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Hash(name) & mask;; i = (i + 1) & mask) {
      if (slots_[i] == kFree) {
        const std::size_t keyAt = Store(name);
        entries_.push_back(Entry{keyAt, 0, static_cast<std::uint32_t>(name.size()), 0, false, false, false});
        slots_[i] = static_cast<std::uint32_t>(entries_.size() - 1);
        return entries_.back();
      }
      if (SameIgnoringCase(Key(entries_[slots_[i]]), name)) return entries_[slots_[i]];
    }
  }

  void Grow(std::size_t slotCount) {
    slots_.assign(slotCount, kFree);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t e = 0; e < entries_.size(); ++e) {
      std::size_t i = Hash(Key(entries_[e])) & mask;
      while (slots_[i] != kFree) i = (i + 1) & mask;
      slots_[i] = static_cast<std::uint32_t>(e);
    }
  }

  std::vector<Entry> entries_;
  std::string chars_;
  std::vector<std::uint32_t> slots_;  // a power of two long, never more than half full
  PlaceholderForm form_ = PlaceholderForm::kAtName;
  QuotedBy quotedBy_ = QuotedBy::kOddQuoteCount;
  bool absentIsMissing_ = false;
  std::size_t boundCount_ = 0;
};

}  // namespace morwick
