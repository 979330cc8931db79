#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "morvath/platform/com/hresult.h"

namespace morvath {

class FileIO;

/// Sorts more records than fit in memory: `Init`, `Add` each, `Sort`, then `Next` for each.
/// Equal records keep the order in which they were added. What does not fit goes to one temporary
/// file, which has no name and so can't be left behind.
class ExternalSort {
 public:
  /// A record, at an address that is a multiple of 8.
  struct Element {
    uint32_t size = 0;
    const void* record = nullptr;

    /// The value that the record begins with.
    template <class T>
    T As() const {
      T value;
      std::memcpy(&value, record, sizeof value);
      return value;
    }
  };

  /// Negative, zero or positive, as the first record sorts before, with or after the second.
  using Comparison = std::function<int(const Element&, const Element&)>;

  ExternalSort();
  ~ExternalSort();

  /// Starts afresh. About `memoryBytes` of records are kept in memory; while merging, the file is
  /// read in pieces of at least `blockBytes`.
  HRESULT Init(Comparison compare, size_t memoryBytes, size_t blockBytes);

  HRESULT Add(uint32_t size, const void* record);
  HRESULT Sort();

  /// S_FALSE after the last record. The element is valid until the next call.
  HRESULT Next(Element* element);

 private:
  enum class Stage { kUnready, kAdding, kReading };
  class Run;

  /// After a failure records are missing, so every later call fails too.
  HRESULT Checked(HRESULT result);
  void SortBatch();
  HRESULT SpillBatch();
  HRESULT StartMerge();
  HRESULT NextMerged(Element* element);
  auto LaterRun() const;

  Stage stage_ = Stage::kUnready;
  Comparison compare_;
  size_t memoryBytes_ = 0;
  size_t blockBytes_ = 0;

  std::vector<uint64_t> batch_;  ///< each record is one word for its size, then its padded bytes
  std::vector<size_t> order_;    ///< where the records begin in `batch_`
  size_t next_ = 0;

  std::unique_ptr<FileIO> file_;
  std::vector<Run> runs_;
  std::vector<Run*> heap_;  ///< the runs with records left, but for `current_`
  Run* current_ = nullptr;  ///< the run whose record was handed out last
};

}  // namespace morvath
