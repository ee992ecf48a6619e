// The values that a captured call or a log excerpt gives the placeholders of
// its statement, and the form those placeholders take there.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
};

// Which placeholders are left alone because they stand inside something.
enum class QuotedBy : std::uint8_t {
  kOddQuoteCount,           // an odd number of single quotes stands before it
  kQuotesNamesAndComments,  // a literal, a double-quoted name or a -- comment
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

  // A name the statement may use and that something must speak of.
  void Declare(std::string_view name) { Slot(name); }
  // Something speaks of `name` without giving it a value (a variable,
  // DEFAULT): its placeholders stay without a word.
  void Speak(std::string_view name) { Slot(name).spoken = true; }
  // The first value bound to a name is the one that counts.
  void Bind(std::string_view name, std::string_view value) {
    Entry& e = Slot(name);
    if (e.bound) return;
    e.value.assign(value);
    e.bound = true;
    e.spoken = true;
    ++boundCount_;
  }

  Lookup Find(std::string_view name, const std::string** value) const {
    const Entry* e = Existing(name);
    if (e == nullptr) return absentIsMissing_ ? Lookup::kMissing : Lookup::kStays;
    if (e->bound) {
      *value = &e->value;
      return Lookup::kValue;
    }
    return e->spoken ? Lookup::kStays : Lookup::kMissing;
  }

  std::size_t BoundCount() const { return boundCount_; }
  PlaceholderForm Form() const { return form_; }
  QuotedBy Quoted() const { return quotedBy_; }

 private:
  struct Entry {
    std::string key;  // as first written; names compare with a to z folded
    std::string value;
    bool bound = false;
    bool spoken = false;
  };

  static constexpr std::uint32_t kFree = 0xFFFFFFFF;
  static constexpr std::size_t kKeptSlots = 64;

  static std::size_t Hash(std::string_view name) {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : name) h = (h ^ static_cast<unsigned char>(UpperAscii(c))) * 1099511628211ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }

  // Open addressing over indices into entries_: a batch of a hundred
  // thousand names stays in two flat arrays, with no allocation per name
  // beyond what a long name or value needs.
  const Entry* Existing(std::string_view name) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Hash(name) & mask;; i = (i + 1) & mask) {
      if (slots_[i] == kFree) return nullptr;
      if (SameIgnoringCase(entries_[slots_[i]].key, name)) return &entries_[slots_[i]];
    }
  }

  Entry& Slot(std::string_view name) {
    if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Hash(name) & mask;; i = (i + 1) & mask) {
      if (slots_[i] == kFree) {
        slots_[i] = static_cast<std::uint32_t>(entries_.size());
        entries_.push_back(Entry{std::string(name), {}, false, false});
        return entries_.back();
      }
      if (SameIgnoringCase(entries_[slots_[i]].key, name)) return entries_[slots_[i]];
    }
  }

  void Grow() {
    slots_.assign(slots_.empty() ? 16 : slots_.size() * 2, kFree);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t e = 0; e < entries_.size(); ++e) {
      std::size_t i = Hash(entries_[e].key) & mask;
      while (slots_[i] != kFree) i = (i + 1) & mask;
      slots_[i] = static_cast<std::uint32_t>(e);
    }
  }

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // a power of two long, never more than half full
  PlaceholderForm form_ = PlaceholderForm::kAtName;
  QuotedBy quotedBy_ = QuotedBy::kOddQuoteCount;
  bool absentIsMissing_ = false;
  std::size_t boundCount_ = 0;
};

}  // namespace morwick
