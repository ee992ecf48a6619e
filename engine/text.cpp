#include "repair_work.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "byte_scan.h"
#include "sql_lex.h"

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
  if (n == 0 || text[n - 1] != ' ') return text;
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

// Set in a to z, clear in A to Z: a byte with it set equals a letter with it
// set exactly when the byte is that letter in either case.
constexpr char kCaseBit = 0x20;

#ifdef MORWICK_BYTE_SCAN_SSE2
// The pairs of a pass of CaseBlindSearches, each as the two bytes it takes
// in every 16 bits of a register, repeated to fill the list so that they
// are tried with no loop.
struct PairWords {
  __m128i each[CaseBlindSearches::kMaxTokens];
};

// Bit i is set where a pair begins at byte i of the 16 at `p`, whose next
// byte must be readable too. A load compares the pairs that begin at even
// bytes, one a byte further those that begin at odd bytes.
template <std::size_t... I>
MORWICK_ALWAYS_INLINE unsigned PairHits16(const char* p, const PairWords& pairs, std::index_sequence<I...>) {
  const __m128i caseBit = _mm_set1_epi8(kCaseBit);
  const __m128i even = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), caseBit);
  const __m128i odd = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), caseBit);
  __m128i evenHits = _mm_setzero_si128();
  __m128i oddHits = _mm_setzero_si128();
  ((evenHits = _mm_or_si128(evenHits, _mm_cmpeq_epi16(even, pairs.each[I]))), ...);
  ((oddHits = _mm_or_si128(oddHits, _mm_cmpeq_epi16(odd, pairs.each[I]))), ...);
  constexpr unsigned kLowBytes = 0x5555;
  return (static_cast<unsigned>(_mm_movemask_epi8(evenHits)) & kLowBytes) |
         (static_cast<unsigned>(_mm_movemask_epi8(oddHits)) & kLowBytes) << 1;
}
#endif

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

void CaseBlindSearches::Add(std::string_view token) {
  if (count_ == kMaxTokens) throw std::length_error("CaseBlindSearches: too many tokens");
  const std::size_t k = count_++;
  tokens_[k] = token;
  if (token.empty()) return;
  const bool letter = (token[0] | kCaseBit) >= 'a' && (token[0] | kCaseBit) <= 'z';
  leadShared_ = (!anySought_ || (leadShared_ && token[0] == lead_)) && !letter && token.size() >= 2;
  lead_ = token[0];
  anySought_ = true;
  if (token.size() >= 2) {
    // Both bytes that equal the second character once the case bit is set.
    for (const auto b : {static_cast<unsigned char>(token[1] | kCaseBit),
                         static_cast<unsigned char>((token[1] | kCaseBit) & ~kCaseBit)}) {
      leadTokens_[b] = static_cast<std::uint8_t>(leadTokens_[b] | 1u << k);
    }
  }
  single_[k] = token.size() == 1;
  key_[k] = single_[k] ? 0 : std::max<std::size_t>(RarestLetterAt(token), 1) - 1;
  first_[k] = static_cast<char>(token[key_[k]] | kCaseBit);
  second_[k] = single_[k] ? '\0' : static_cast<char>(token[key_[k] + 1] | kCaseBit);
}

bool CaseBlindSearches::StandsAt(std::string_view text, std::size_t at, std::size_t k) const {
  const std::string_view token = tokens_[k];
  if (at + token.size() > text.size()) return false;
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (UpperAscii(text[at + i]) != token[i]) return false;
  }
  return true;
}

template <typename Sight>
void CaseBlindSearches::Scan(std::string_view text, Sight sight) const {
  std::array<std::size_t, kMaxTokens> sought;
  std::size_t soughtCount = 0;
  for (std::size_t t = 0; t < count_; ++t) {
    if (!tokens_[t].empty()) sought[soughtCount++] = t;
  }
  std::size_t k = 0;
  // Looks at the pair of characters at `k` for every token sought.
  const auto sightAt = [&](std::size_t k) {
    const char here = static_cast<char>(text[k] | kCaseBit);
    const char next = k + 1 < text.size() ? static_cast<char>(text[k + 1] | kCaseBit) : '\0';
    for (std::size_t i = 0; i < soughtCount; ++i) {
      const std::size_t t = sought[i];
      if (here != first_[t] || (!single_[t] && next != second_[t]) || k < key_[t]) continue;
      if (StandsAt(text, k - key_[t], t) && !sight(k - key_[t], t)) return false;
    }
    return true;
  };
  // Tokens that all begin with one byte other than a letter, as keywords
  // begin with a space, are sought by that byte and the one after it: the
  // places of the first are found a block at a time and are few, and a
  // table of the second turns most of them away at one look.
  if (leadShared_ && soughtCount != 0) {
    const ByteSet firsts{lead_};
    std::uint8_t soughtBits = 0;
    for (std::size_t i = 0; i < soughtCount; ++i) soughtBits |= static_cast<std::uint8_t>(1u << sought[i]);
    // The tokens sought that may stand where the lead is followed by `next`.
    const auto after = [&](char next) {
      return static_cast<std::uint8_t>(leadTokens_[static_cast<unsigned char>(next)] & soughtBits);
    };
    // Called where the lead stands and some token may follow it. Short
    // words after a space are common ("AS", "a.id"), so a token's third
    // byte is looked at before the whole of it.
    const auto sightLeadAt = [&](std::size_t k, unsigned tokens) {
      const char third = k + 2 < text.size() ? static_cast<char>(text[k + 2] | kCaseBit) : '\0';
      for (; tokens != 0; tokens &= tokens - 1) {
        const auto t = static_cast<std::size_t>(std::countr_zero(tokens));
        if (tokens_[t].size() > 2 && (tokens_[t][2] | kCaseBit) != third) continue;
        if (StandsAt(text, k, t) && !sight(k, t)) return false;
      }
      return true;
    };
    // The block's last byte is followed by the next block's first.
    constexpr std::size_t kBlock = 64;
    for (; k + kBlock < text.size(); k += kBlock) {
      for (std::uint64_t mask = firsts.In64(text.data() + k); mask != 0; mask &= mask - 1) {
        const std::size_t at = k + static_cast<std::size_t>(std::countr_zero(mask));
        const unsigned tokens = after(text[at + 1]);
        if (tokens != 0 && !sightLeadAt(at, tokens)) return;
      }
    }
    for (; k + 1 < text.size(); ++k) {
      if (text[k] != lead_) continue;
      const unsigned tokens = after(text[k + 1]);
      if (tokens != 0 && !sightLeadAt(k, tokens)) return;
    }
    return;
  }
#ifdef MORWICK_BYTE_SCAN_SSE2
  // A token of one character has no pair; a pass that seeks one goes a
  // byte at a time.
  const bool pairs = soughtCount != 0 && std::none_of(sought.begin(), sought.begin() + soughtCount,
                                                       [&](std::size_t t) { return single_[t]; });
  if (pairs) {
    PairWords words;
    for (std::size_t i = 0; i < kMaxTokens; ++i) {
      const std::size_t t = sought[i < soughtCount ? i : 0];
      words.each[i] = _mm_set1_epi16(static_cast<std::int16_t>(static_cast<unsigned char>(first_[t]) |
                                                               static_cast<unsigned char>(second_[t]) << 8));
    }
    constexpr auto kAll = std::make_index_sequence<kMaxTokens>{};
    for (; k + 17 <= text.size(); k += 16) {
      for (unsigned mask = PairHits16(text.data() + k, words, kAll); mask != 0; mask &= mask - 1) {
        if (!sightAt(k + static_cast<std::size_t>(std::countr_zero(mask)))) return;
      }
    }
  }
#endif
  for (; k < text.size(); ++k) {
    if (!sightAt(k)) return;
  }
}

std::uint32_t CaseBlindSearches::FindAll(std::string_view text, std::vector<Found>& found, std::uint32_t listed) const {
  found.clear();
  std::uint32_t held = 0;
  Scan(text, [&](std::size_t at, std::size_t token) {
    const std::uint32_t bit = std::uint32_t{1} << token;
    held |= bit;
    if ((listed & bit) == 0) return true;
    // A token sought by a pair further into it is seen later than one that
    // begins after it; the few such are put back in order here.
    auto place = found.end();
    while (place != found.begin() && std::prev(place)->at > at) --place;
    found.insert(place, {at, token});
    return true;
  });
  return held;
}

int FirstOccurrenceIgnoringCase(std::string_view text, std::string_view token) {
  const std::size_t at = CaseBlindSearch(token).Find(text);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

bool EqualPadded(std::string_view a, std::string_view b) { return Clipped(a) == Clipped(b); }

void SpaceBuffer::Store(std::string_view text) {
  ++version_;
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

void SpaceBuffer::Adopt(BuildArea& area, std::size_t length) {
  ++version_;
  std::string& built = area.data_;
  length = Clipped(std::string_view(built.data(), std::min(length, built.size()))).size();
  // Past the text the new storage must read as spaces as far as this one
  // did: over what the area held before and, where it is shorter, on to
  // where this storage ended. Both only grow, so that costs the lengths of
  // the texts, not of the storage.
  const std::size_t held = std::min(area.written_, built.size());
  if (held > length) std::memset(built.data() + length, ' ', held - length);
  const std::size_t size = std::max(data_.size(), length + kSpacesShown);
  if (built.size() < size) built.resize(size, ' ');
  data_.swap(built);
  area.written_ = len_;
  len_ = length;
}

void SpaceBuffer::Replace(std::size_t at, std::string_view tail) {
  ++version_;
  at = std::min(at, len_);
  const std::size_t newLen = at + tail.size();
  if (newLen + kSpacesShown > data_.size()) data_.resize(newLen + kSpacesShown, ' ');
  if (!tail.empty()) std::memcpy(data_.data() + at, tail.data(), tail.size());
  // Only what the last text covered needs its spaces back.
  if (len_ > newLen) std::memset(data_.data() + newLen, ' ', len_ - newLen);
  len_ = Clipped(std::string_view(data_.data(), newLen)).size();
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

void StatementList::StoreInto(SpaceBuffer& out, std::string& storage) const {
  if (ends_.empty()) return;
  if (ends_.size() == 1) {
    out.Store(text_);
    return;
  }
  storage.clear();
  std::size_t from = 0;
  for (const std::size_t end : ends_) {
    std::string_view statement = std::string_view(text_).substr(from, end - from);
    from = end;
    // Blanks and line ends after the last word would stand before the ";".
    while (!statement.empty() && IsBlank(statement.back())) statement.remove_suffix(1);
    if (!storage.empty()) storage.append("\n\n");
    storage.append(statement);
    if (!statement.empty() && statement.back() == ';') continue;
    // A statement whose last line ends in a -- comment would hold the ";"
    // in the comment: it goes on a line of its own.
    const bool inComment =
        !statement.empty() && lex::CodeScan(statement).At(statement.size() - 1) == lex::Inside::kLineComment;
    storage.append(inComment ? "\n;" : ";");
  }
  out.Store(storage);
}

}  // namespace morwick
