#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "morvath/inmemory/class/record_pool.h"
#include "morvath/inmemory/class/swap_file.h"

namespace morvath {

/// The swap files of a record store, when it keeps its images out of memory: the file of the live
/// records' images, the one of the images that an edit session's updates replaced, and the one
/// buffer that a swapped record's image is loaded into. A swapped record has a number in the file
/// and no buffer of its own; once loaded it points at the buffer until the next load.
class RecordSwap {
 public:
  RecordSwap() = default;
  ~RecordSwap();
  RecordSwap(const RecordSwap&) = delete;
  RecordSwap& operator=(const RecordSwap&) = delete;

  bool Active() const { return file_ != nullptr; }
  SwapFile* File() const { return file_.get(); }
  SwapFile* UndoFile() const { return undoFile_.get(); }
  /// The image of the record loaded last.
  StorageBuffer_st& Buffer() { return buffer_; }

  /// Moves the image of every record of `records` into a swap file on a new private name.
  /// kErrorFileIO when the file fails; the records moved already stay in it.
  HRESULT MoveOut(const RecordPool& records);
  /// Moves every swapped image of `records` back into memory and closes the file. Should one
  /// fail, the records already back stay in memory and the others keep the file.
  HRESULT MoveIn(const RecordPool& records);
  /// A file for the images that updates replace, when the live images are swapped. E_FAIL when
  /// none can be had.
  HRESULT OpenUndo();
  void CloseUndo() { undoFile_.reset(); }
  /// Empties both files.
  void Truncate();

  /// Points a swapped record at the buffer, filled with its image.
  HRESULT Load(RowRecord_st* record);
  /// Writes the image in the buffer back to the record's entry. A write that fails may have
  /// reached the file in part, so `previous`, the image the entry held, is then written back
  /// whole; without it the entry may be left mixed.
  HRESULT Store(RowRecord_st* record, std::span<const uint8_t> previous = {});
  /// Appends `image` to the file as the record's, which then has no buffer. kErrorFileIO.
  HRESULT Append(RowRecord_st& record, std::span<const uint8_t> image);
  /// Keeps a copy of a loaded record's image, as `Previous`, before it is rewritten.
  void KeepPrevious(const RowRecord_st& record);
  std::span<const uint8_t> Previous() const { return previous_; }

  /// Exchanges the image of a swapped live record with that of its saved copy, which is in
  /// memory.
  HRESULT ExchangeWithMemory(RowRecord_st& live, RowRecord_st& saved);
  /// Exchanges the image of a swapped live record with that of its saved copy, which is in the
  /// undo file.
  HRESULT ExchangeWithUndoFile(RowRecord_st& live, RowRecord_st& saved);

 private:
  std::unique_ptr<SwapFile> file_;
  std::unique_ptr<SwapFile> undoFile_;  // the images that an edit session's updates replaced
  StorageBuffer_st buffer_;             // the image of the one record loaded from the file
  std::vector<uint8_t> previous_;       // what the file held of a record being rewritten
};

}  // namespace morvath
