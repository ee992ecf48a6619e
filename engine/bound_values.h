// The values that a captured call or a log excerpt gives the placeholders of
// its statement, and the form those placeholders take there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace morwick {

// Name characters of a parameter or variable name. Bytes from 128 on count,
// so the UTF-8 letters of a name never end it.
constexpr bool IsNameCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '#' ||
         u == '$' || u >= 0x80;
}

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

  // Empties the table for a new reading.
  void Reset(PlaceholderForm form, QuotedBy quotedBy, bool absentIsMissing = false) {
    entries_.clear();
    form_ = form;
    quotedBy_ = quotedBy;
    absentIsMissing_ = absentIsMissing;
    boundCount_ = 0;
  }

  // A name the statement may use and that something must speak of.
  void Declare(std::string_view name) { entries_.try_emplace(Key(name)); }
  // Something speaks of `name` without giving it a value (a variable,
  // DEFAULT): its placeholders stay without a word.
  void Speak(std::string_view name) { entries_[Key(name)].spoken = true; }
  // The first value bound to a name is the one that counts.
  void Bind(std::string_view name, std::string_view value) {
    Entry& e = entries_[Key(name)];
    if (e.bound) return;
    e.value.assign(value);
    e.bound = true;
    e.spoken = true;
    ++boundCount_;
  }

  Lookup Find(std::string_view name, const std::string** value) const {
    const auto it = entries_.find(Key(name));
    if (it == entries_.end()) return absentIsMissing_ ? Lookup::kMissing : Lookup::kStays;
    if (it->second.bound) {
      *value = &it->second.value;
      return Lookup::kValue;
    }
    return it->second.spoken ? Lookup::kStays : Lookup::kMissing;
  }

  std::size_t BoundCount() const { return boundCount_; }
  PlaceholderForm Form() const { return form_; }
  QuotedBy Quoted() const { return quotedBy_; }

 private:
  struct Entry {
    std::string value;
    bool bound = false;
    bool spoken = false;
  };

  // Names compare with the letter case of a to z ignored.
  static std::string Key(std::string_view name) {
    std::string key(name);
    for (char& c : key) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return key;
  }

  std::unordered_map<std::string, Entry> entries_;
  PlaceholderForm form_ = PlaceholderForm::kAtName;
  QuotedBy quotedBy_ = QuotedBy::kOddQuoteCount;
  bool absentIsMissing_ = false;
  std::size_t boundCount_ = 0;
};

}  // namespace morwick
