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
  std::string copy;
  UpperCopyInto(copy, text);
  return copy;
}

void UpperCopyInto(std::string& copy, std::string_view text) {
  copy.assign(text);
  char* data = copy.data();
  const std::size_t n = copy.size();
  // Eight bytes at a time: a byte is a lower-case letter when, without its
  // top bit, it lies from 'a' to 'z' and the top bit was clear; the letter's
  // 0x20 bit then goes.
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kTops = 0x8080808080808080ull;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, data + i, 8);
    const std::uint64_t low7 = w & ~kTops;
    const std::uint64_t fromA = low7 + (0x80 - 'a') * kOnes;      // top bit set from 'a' on
    const std::uint64_t pastZ = low7 + (0x80 - 'z' - 1) * kOnes;  // top bit set past 'z'
    const std::uint64_t lower = fromA & ~pastZ & ~w & kTops;
    w ^= lower >> 2;
    std::memcpy(data + i, &w, 8);
  }
  for (; i < n; ++i) data[i] = UpperAscii(data[i]);
}

int FirstOccurrence(std::string_view text, std::string_view token) {
  if (token.empty()) return 0;
  const std::size_t at = text.find(token);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

int FirstOccurrenceIgnoringCase(std::string_view text, std::string_view token) {
  if (token.empty()) return 0;
  if (token.size() == 1) {
    const std::size_t at = ByteSet::EitherCase(token[0]).FindFirst(text, 0, text.size());
    return at == ByteSet::npos ? 0 : static_cast<int>(at) + 1;
  }
  // Candidates are found by the first two characters, without a copy of
  // the text, then compared whole.
  const ByteSet first = ByteSet::EitherCase(token[0]);
  const ByteSet second = ByteSet::EitherCase(token[1]);
  for (std::size_t at = 0; (at = ByteSet::FindFirstPair(text, at, text.size(), first, second)) != ByteSet::npos; ++at) {
    if (SameIgnoringCase(text.substr(at, token.size()), token)) return static_cast<int>(at) + 1;
  }
  return 0;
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
