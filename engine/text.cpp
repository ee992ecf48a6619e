#include "repair_work.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "byte_scan.h"

namespace morwick {

std::string_view Clipped(std::string_view text) {
  // A buffer is mostly filling spaces behind a short text, so they are
  // skipped a block at a time.
  static constexpr std::size_t kBlock = 64;
  static constexpr auto kSpaces = [] {
    std::array<char, kBlock> a{};
    a.fill(' ');
    return a;
  }();
  std::size_t n = text.size();
  while (n >= kBlock && std::memcmp(text.data() + n - kBlock, kSpaces.data(), kBlock) == 0) n -= kBlock;
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

std::string UpperCopy(std::string_view text) {
  std::string copy(text);
  for (char& c : copy) c = UpperAscii(c);
  return copy;
}

int FirstOccurrence(std::string_view text, std::string_view token) {
  if (token.empty()) return 0;
  const std::size_t at = text.find(token);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

namespace {

// The index of the token's character that a text is least likely to hold:
// a letter rare in English words, else the first character.
std::size_t RarestLetterAt(std::string_view token) {
  static constexpr auto kRank = [] {
    constexpr std::string_view kRareFirst = "ZQJXKVBPGYWFMUCLDHRSNIOATE";
    std::array<std::uint8_t, 256> rank{};
    rank.fill(static_cast<std::uint8_t>(kRareFirst.size()));
    for (std::size_t i = 0; i < kRareFirst.size(); ++i) {
      rank[static_cast<unsigned char>(kRareFirst[i])] = static_cast<std::uint8_t>(i);
    }
    return rank;
  }();
  std::size_t best = 0;
  std::size_t bestRank = kRank[0];
  for (std::size_t i = 0; i < token.size(); ++i) {
    const std::size_t rank = kRank[static_cast<unsigned char>(token[i])];
    if (rank < bestRank) {
      best = i;
      bestRank = rank;
    }
  }
  return best;
}

}  // namespace

// Candidates are sought by the token's least common letter and the
// character before it (or after it, for the first), in either case, with no
// copy of the text, and then compared whole.
CaseBlindSearch::CaseBlindSearch(std::string_view token)
    : token_(token),
      key_(std::max<std::size_t>(RarestLetterAt(token), 1) - 1),
      keys_(token.empty() ? ByteSet{} : ByteSet::EitherCase(token[key_])),
      nextKeys_(token.size() > 1 ? ByteSet::EitherCase(token[key_ + 1]) : ByteSet{}) {}

std::size_t CaseBlindSearch::Find(std::string_view text, std::size_t from) const {
  if (token_.empty()) return std::string_view::npos;
  for (;;) {
    const std::size_t found = token_.size() > 1
                                  ? ByteSet::FindFirstPair(text, from + key_, text.size(), keys_, nextKeys_)
                                  : keys_.FindFirst(text, from + key_, text.size());
    if (found == ByteSet::npos) return std::string_view::npos;
    const std::size_t at = found - key_;
    from = at + 1;
    if (at + token_.size() > text.size()) continue;
    std::size_t i = 0;
    while (i < token_.size() && UpperAscii(text[at + i]) == token_[i]) ++i;
    if (i == token_.size()) return at;
  }
}

int FirstOccurrenceIgnoringCase(std::string_view text, std::string_view token) {
  const std::size_t at = CaseBlindSearch(token).Find(text);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

bool EqualPadded(std::string_view a, std::string_view b) { return Clipped(a) == Clipped(b); }

void SpaceBuffer::Store(std::string_view text) {
  text = Clipped(text);
  const std::size_t newLen = text.size();
  if (newLen + kSpacesShown > data_.size()) {
    // A text that grows the storage cannot lie inside it: a stored text
    // ends at least kSpacesShown before the end of the storage.
    data_.resize(newLen + kSpacesShown, ' ');
  }
  if (newLen != 0) std::memmove(data_.data(), text.data(), newLen);
  // Only what the last text covered needs its spaces back.
  if (len_ > newLen) std::memset(data_.data() + newLen, ' ', len_ - newLen);
  len_ = newLen;
}

void SpaceBuffer::Set(int pos, char c) {
  const std::size_t i = static_cast<std::size_t>(pos - 1);
  data_.at(i) = c;
  if (c != ' ' && i >= len_) {
    len_ = i + 1;
    if (len_ + kSpacesShown > data_.size()) data_.resize(len_ + kSpacesShown, ' ');
  } else if (c == ' ' && i + 1 == len_) {
    len_ = Clipped(Text()).size();
  }
}

}  // namespace morwick
