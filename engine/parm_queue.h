// The parameter queue: values collected by the parsers, each with its
// parameter number, read back by the substitution through one entry buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morwick {

struct ParmEntry {
  std::int32_t ParmNo = 0;  // PQ:PARMNO
  std::string MyParm;       // PQ:MYPARM, the value's whole text
};

class ParmQueue {
 public:
  static constexpr std::string_view kInsufficientMemory = "Insufficient Memory";
  static constexpr std::string_view kEntryNotFound = "Entry Not Found";

  ParmQueue() = default;
  // Makes every append beyond `limit` entries fail as if memory had run out,
  // so callers' handling of that failure can be exercised.
  explicit ParmQueue(std::size_t limit) : limit_(limit) {}

  // The current-entry buffer: appends copy it in, finds copy into it.
  ParmEntry& Buffer() { return buffer_; }
  const ParmEntry& Buffer() const { return buffer_; }

  // Takes every entry out of the queue; the buffer keeps what it holds.
  void RemoveAll() {
    entries_.clear();
    chars_.clear();
  }
  // Sets the buffer to number 0 and no text; the entries stay.
  void ClearBuffer() {
    buffer_.ParmNo = 0;
    buffer_.MyParm.clear();
  }
  std::size_t Count() const { return entries_.size(); }

  // Adds a copy of the buffer after the last entry; false with Error() set
  // when there is no memory for it.
  bool Append();
  // Orders by number; entries that share a number keep their order.
  void SortByNumber();
  // In a sorted queue, copies the first entry with the buffer's number into
  // the buffer; false with Error() set, and the buffer untouched, if none.
  bool FindByNumber();

  std::string_view Error() const { return error_; }

  // The entries in queue order, each read out as a copy.
  class EntryList {
   public:
    class Iterator {
     public:
      ParmEntry operator*() const { return queue_->Read(index_); }
      Iterator& operator++() {
        ++index_;
        return *this;
      }
      bool operator==(const Iterator& other) const = default;

     private:
      friend class EntryList;
      Iterator(const ParmQueue* queue, std::size_t index) : queue_(queue), index_(index) {}
      const ParmQueue* queue_;
      std::size_t index_;
    };

    std::size_t size() const { return queue_->entries_.size(); }
    ParmEntry operator[](std::size_t i) const { return queue_->Read(i); }
    Iterator begin() const { return {queue_, 0}; }
    Iterator end() const { return {queue_, size()}; }

   private:
    friend class ParmQueue;
    explicit EntryList(const ParmQueue* queue) : queue_(queue) {}
    const ParmQueue* queue_;
  };
  EntryList Entries() const { return EntryList(this); }

 private:
  // A value lives in chars_, the one store of every value's characters, so
  // a queue of a million short values costs sixteen bytes each beyond them.
  struct Stored {
    std::int32_t number;
    std::uint32_t length;
    std::size_t at;
  };

  std::string_view Text(const Stored& e) const { return std::string_view(chars_).substr(e.at, e.length); }
  ParmEntry Read(std::size_t i) const { return {entries_[i].number, std::string(Text(entries_[i]))}; }

  std::vector<Stored> entries_;
  std::string chars_;
  ParmEntry buffer_;
  std::string_view error_;
  std::size_t limit_ = static_cast<std::size_t>(-1);
};

}  // namespace morwick
