// Finding the next or the last byte of a small set in a text, sixteen bytes
// at a time where the processor allows. The layout stages look at most
// characters only to pass them by; this lets them pass a run at once.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

// MORWICK_PORTABLE builds the portable versions where SSE2 is at hand too,
// so that they are compiled and tested on the machines that build the rest.
#if !defined(MORWICK_PORTABLE) && \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#include <emmintrin.h>
#define MORWICK_BYTE_SCAN_SSE2 1
#endif

// The block searches are a few instructions each and run once per 64 bytes
// of every pass; a call around them would cost more than their work.
#if defined(__GNUC__)
#define MORWICK_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define MORWICK_ALWAYS_INLINE inline
#endif

namespace morwick {

// Bit i is set when an odd number of the bits 0 to i of `marks` are: for a
// block's quotes, whether byte i stands past an odd number of them.
constexpr std::uint64_t OddUpTo(std::uint64_t marks) {
  marks ^= marks << 1;
  marks ^= marks << 2;
  marks ^= marks << 4;
  marks ^= marks << 8;
  marks ^= marks << 16;
  return marks ^ (marks << 32);
}

// Whether the highest bit set in `marks` is also set in `kinds`, or `none`
// when `marks` has no bit set: scanning forwards, whether the last bracket
// of a block before a place opens a name.
constexpr bool HighestIsIn(std::uint64_t marks, std::uint64_t kinds, bool none) {
  return marks != 0 ? ((kinds >> (63 - std::countl_zero(marks))) & 1) != 0 : none;
}

#ifdef MORWICK_BYTE_SCAN_SSE2
// Bit i is set when byte i of the 64 at `p`, all of which must be readable,
// has its byte set in `hit(chunk)` for the 16 bytes it stands among. Every
// block scan of 64 bytes is this with its own test.
template <typename Hit>
MORWICK_ALWAYS_INLINE std::uint64_t BlockMask(const char* p, Hit hit) {
  const auto at = [&](int q) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
    return std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(hit(chunk)))} << (16 * q);
  };
  return at(0) | at(1) | at(2) | at(3);
}
#endif

// For each of `Bytes`, bit i is set when byte i of the 64 at `p`, all of
// which must be readable, is that byte. Bytes known when the program is
// built are matched with no set to look up: the block scans that run on
// every block of a text use this for their fixed marks.
template <char... Bytes>
MORWICK_ALWAYS_INLINE std::array<std::uint64_t, sizeof...(Bytes)> MatchBytes64(const char* p) {
#ifdef MORWICK_BYTE_SCAN_SSE2
  // Each chunk is loaded once for all the bytes.
  const __m128i chunks[4] = {
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)),
  };
  const auto match = [&](char byte) {
    const __m128i each = _mm_set1_epi8(byte);
    const auto at = [&](int q) {
      return std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunks[q], each)))} << (16 * q);
    };
    return at(0) | at(1) | at(2) | at(3);
  };
  return {match(Bytes)...};
#else
  std::array<std::uint64_t, sizeof...(Bytes)> masks{};
  constexpr char kBytes[] = {Bytes...};
  for (std::size_t k = 0; k < sizeof...(Bytes); ++k) {
    for (std::size_t i = 0; i < 64; ++i) masks[k] |= std::uint64_t{p[i] == kBytes[k]} << i;
  }
  return masks;
#endif
}

// Bit i is set when byte i of the 64 at `p` is any of `Bytes`: one look
// tells whether a block holds any of several marks at all.
template <char... Bytes>
MORWICK_ALWAYS_INLINE std::uint64_t MatchAny64(const char* p) {
#ifdef MORWICK_BYTE_SCAN_SSE2
  return BlockMask(p, [](__m128i chunk) {
    __m128i hit = _mm_setzero_si128();
    ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(Bytes)))), ...);
    return hit;
  });
#else
  std::uint64_t mask = 0;
  for (std::uint64_t m : MatchBytes64<Bytes...>(p)) mask |= m;
  return mask;
#endif
}

class ByteSet {
 public:
  static constexpr std::size_t kMaxBytes = 10;
  static constexpr std::size_t npos = std::string_view::npos;

  ByteSet() = default;
  ByteSet(std::initializer_list<char> bytes) {
    for (char b : bytes) Add(b);
  }

  // The byte and, for a letter a to z, its other case.
  static ByteSet EitherCase(char c) {
    ByteSet set{c};
    if (c >= 'A' && c <= 'Z') set.Add(static_cast<char>(c - 'A' + 'a'));
    if (c >= 'a' && c <= 'z') set.Add(static_cast<char>(c - 'a' + 'A'));
    return set;
  }

  // Adding a byte already in the set changes nothing. Past kMaxBytes
  // different bytes the set is searched a byte at a time.
  void Add(char b) {
    if (Has(b)) return;
    const auto u = static_cast<unsigned char>(b);
    bits_[u / 64] |= std::uint64_t{1} << (u % 64);
#ifdef MORWICK_BYTE_SCAN_SSE2
    if (count_ < kMaxBytes) each_[count_] = _mm_set1_epi8(b);
#endif
    ++count_;
  }

  bool Empty() const { return count_ == 0; }

  bool Has(char b) const {
    const auto u = static_cast<unsigned char>(b);
    return (bits_[u / 64] >> (u % 64)) & 1;
  }

  // The first index in [from, end) whose byte is in the set, or npos.
  std::size_t FindFirst(std::string_view text, std::size_t from, std::size_t end) const {
#ifdef MORWICK_BYTE_SCAN_SSE2
    if (count_ != 0 && count_ <= kMaxBytes) {
      // Stops are mostly far apart: a block of 64 is looked at as one.
      for (; from + 64 <= end; from += 64) {
        const std::uint64_t mask = In64(text.data() + from);
        if (mask != 0) return from + static_cast<std::size_t>(std::countr_zero(mask));
      }
      for (; from + 16 <= end; from += 16) {
        const unsigned mask = Match(text.data() + from);
        if (mask != 0) return from + static_cast<std::size_t>(std::countr_zero(mask));
      }
      // The ragged end: one load that ends where the range ends, the bytes
      // before the range shifted out.
      if (from < end && end >= 16) {
        const std::size_t at = end - 16;
        const unsigned mask = Match(text.data() + at) >> (from - at);
        return mask != 0 ? from + static_cast<std::size_t>(std::countr_zero(mask)) : npos;
      }
    }
#endif
    for (; from < end; ++from) {
      if (Has(text[from])) return from;
    }
    return npos;
  }

  // For each set, bit i is set when byte i of the 64 at `p`, all of which
  // must be readable, is in that set. Each 16 bytes are loaded once for all
  // the sets.
  template <std::size_t N>
  MORWICK_ALWAYS_INLINE static std::array<std::uint64_t, N> Match64(const char* p, const std::array<const ByteSet*, N>& sets) {
#ifdef MORWICK_BYTE_SCAN_SSE2
    const bool wide = std::all_of(sets.begin(), sets.end(), [](const ByteSet* set) {
      return set->count_ != 0 && set->count_ <= kMaxBytes;
    });
    if (wide) return Match64Wide(p, sets, std::make_index_sequence<N>{});
#endif
    std::array<std::uint64_t, N> masks{};
    for (std::size_t k = 0; k < N; ++k) {
      for (std::size_t i = 0; i < 64; ++i) masks[k] |= std::uint64_t{sets[k]->Has(p[i])} << i;
    }
    return masks;
  }

  // Bit i is set when byte i of the 64 at `p`, all of which must be
  // readable, is in the set. A set of one or two bytes, as most scans use,
  // is matched with no loop over its bytes.
  MORWICK_ALWAYS_INLINE std::uint64_t In64(const char* p) const {
#ifdef MORWICK_BYTE_SCAN_SSE2
    if (count_ == 1) return BlockMask(p, [&](__m128i chunk) { return _mm_cmpeq_epi8(chunk, each_[0]); });
    if (count_ == 2) {
      return BlockMask(p, [&](__m128i chunk) {
        return _mm_or_si128(_mm_cmpeq_epi8(chunk, each_[0]), _mm_cmpeq_epi8(chunk, each_[1]));
      });
    }
#endif
    return Match64<1>(p, {this})[0];
  }

  // The first index i in [from, end) whose byte is in `first` and whose next
  // byte, at i + 1 within `text`, is in `second`; or npos.
  static std::size_t FindFirstPair(std::string_view text, std::size_t from, std::size_t end, const ByteSet& first,
                                   const ByteSet& second) {
    end = std::min(end, text.empty() ? 0 : text.size() - 1);
#ifdef MORWICK_BYTE_SCAN_SSE2
    if (first.count_ != 0 && first.count_ <= kMaxBytes && second.count_ != 0 && second.count_ <= kMaxBytes) {
      for (; from + 64 <= end; from += 64) {
        // Callers put the rarer byte second, so a block without it is
        // passed after one look.
        std::uint64_t mask = second.In64(text.data() + from + 1);
        if (mask == 0) continue;
        mask &= first.In64(text.data() + from);
        if (mask != 0) return from + static_cast<std::size_t>(std::countr_zero(mask));
      }
      for (; from + 16 <= end; from += 16) {
        const unsigned mask = first.Match(text.data() + from) & second.Match(text.data() + from + 1);
        if (mask != 0) return from + static_cast<std::size_t>(std::countr_zero(mask));
      }
      if (from < end && end >= 16) {
        const std::size_t at = end - 16;
        const unsigned mask = (first.Match(text.data() + at) & second.Match(text.data() + at + 1)) >> (from - at);
        return mask != 0 ? from + static_cast<std::size_t>(std::countr_zero(mask)) : npos;
      }
    }
#endif
    for (; from < end; ++from) {
      if (first.Has(text[from]) && second.Has(text[from + 1])) return from;
    }
    return npos;
  }

  // The last index in [from, end) whose byte is in the set, or npos.
  std::size_t FindLast(std::string_view text, std::size_t from, std::size_t end) const {
#ifdef MORWICK_BYTE_SCAN_SSE2
    if (count_ != 0 && count_ <= kMaxBytes) {
      for (; end >= from + 16; end -= 16) {
        const unsigned mask = Match(text.data() + end - 16);
        if (mask != 0) return end - 16 + 31 - static_cast<std::size_t>(std::countl_zero(mask));
      }
      // The ragged start: one load that begins where the range begins, the
      // bytes past the range masked off; or, near the end of the text, one
      // that ends where the range ends.
      if (from < end && from + 16 <= text.size()) {
        const unsigned mask = Match(text.data() + from) & ((1u << (end - from)) - 1);
        return mask != 0 ? from + 31 - static_cast<std::size_t>(std::countl_zero(mask)) : npos;
      }
      if (from < end && end >= 16) {
        const std::size_t at = end - 16;
        const unsigned mask = Match(text.data() + at) >> (from - at) << (from - at);
        return mask != 0 ? at + 31 - static_cast<std::size_t>(std::countl_zero(mask)) : npos;
      }
    }
#endif
    while (end > from) {
      if (Has(text[--end])) return end;
    }
    return npos;
  }

 private:
#ifdef MORWICK_BYTE_SCAN_SSE2
  template <std::size_t... K>
  MORWICK_ALWAYS_INLINE static std::array<std::uint64_t, sizeof...(K)> Match64Wide(const char* p,
                                                             const std::array<const ByteSet*, sizeof...(K)>& sets,
                                                             std::index_sequence<K...>) {
    return {BlockMask(p, [set = sets[K]](__m128i chunk) { return set->Hits(chunk); })...};
  }

  // Bit i is set when byte i of the 16 at `p` is in the set.
  MORWICK_ALWAYS_INLINE unsigned Match(const char* p) const {
    return static_cast<unsigned>(_mm_movemask_epi8(Hits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)))));
  }
  // Byte i of the result is all ones when byte i of `chunk` is in the set.
  MORWICK_ALWAYS_INLINE __m128i Hits(__m128i chunk) const {
    __m128i hit = _mm_cmpeq_epi8(chunk, each_[0]);
    for (std::size_t i = 1; i < count_; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(chunk, each_[i]));
    return hit;
  }

  __m128i each_[kMaxBytes];  // the set's bytes, one per register, as far as count_
#endif
  std::array<std::uint64_t, 4> bits_{};
  std::size_t count_ = 0;
};

}  // namespace morwick
