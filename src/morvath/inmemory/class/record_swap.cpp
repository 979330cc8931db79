/*
 * Moves record images between memory and a swap file, and swaps live images with the saved ones of
 * an edit session. A record's `swapNumber` says where its image lives: -1 means in its own memory
 * buffer, any other value is its number in a swap file. Swapped images pass through the one shared
 * `buffer_`: `Load` fills it and points the record at it, a caller may change it, and `Store`
 * writes it back and clears the pointer. The next `Load` therefore overwrites what an earlier
 * loaded record points at.
 */
#include "morvath/inmemory/class/record_swap.h"

#include <cstdlib>
#include <cstring>

#include "morvath/model/errors/general.h"
#include "morvath/model/errors/rows.h"

namespace morvath {

// `buffer_` is itself a member, so only its data block is freed.
RecordSwap::~RecordSwap() { std::free(buffer_.data); }

HRESULT RecordSwap::MoveOut(const RecordPool& records) {
  file_ = SwapFile::CreateTemporary(u"NAX", 1.25);
  if (!file_) return kErrorFileIO;
  HRESULT result = S_OK;
  records.ForEach([&](RowRecord_st* record) {
    int64_t number = file_->AppendRecord(record->buffer->data, record->buffer->length);
    if (number == 0) result = kErrorFileIO;
    // Stops with this record's image still in memory. Records before it are already in the file,
    // and `MoveIn` copes with such a mix because it skips those numbered -1.
    if (FAILED(result)) return false;
    FreeStorageBuffer(record->buffer);
    record->buffer = nullptr;
    record->swapNumber = number;
    return true;
  });
  return result;
}

HRESULT RecordSwap::MoveIn(const RecordPool& records) {
  HRESULT result = S_OK;
  records.ForEach([&](RowRecord_st* record) {
    if (record->swapNumber == -1) return true;
    result = Load(record);
    StorageBuffer_st* own = CreateStorageBuffer();
    if (SUCCEEDED(result) && (!own || FAILED(ResizeStorageBuffer(own, buffer_.length)))) {
      result = E_OUTOFMEMORY;
    }
    if (FAILED(result)) {
      FreeStorageBuffer(own);
      // `Load` may have left the record pointing at the shared buffer, which it must not keep as
      // its own.
      record->buffer = nullptr;
      return false;
    }
    std::memcpy(own->data, buffer_.data, buffer_.length);
    own->length = buffer_.length;
    record->buffer = own;
    record->swapNumber = -1;
    return true;
  });
  // After a failure the file stays, since the records not yet reached have their images only
  // there.
  if (SUCCEEDED(result)) file_.reset();
  return result;
}

HRESULT RecordSwap::OpenUndo() {
  undoFile_.reset();
  // Without a main swap file there is nothing to open, and that counts as success.
  if (!file_) return S_OK;
  undoFile_ = SwapFile::CreateTemporary(u"NAX", 1.0);
  return undoFile_ ? S_OK : E_FAIL;
}

void RecordSwap::Truncate() {
  if (file_) file_->Truncate();
  if (undoFile_) undoFile_->Truncate();
}

HRESULT RecordSwap::Load(RowRecord_st* record) {
  if (record->swapNumber == -1) return S_OK;
  const int32_t size = file_ ? file_->GetRecordSize(record->swapNumber) : 0;
  if (size == 0) return kErrorRowNotFound;
  RETURN_IF_FAILED(ResizeStorageBuffer(&buffer_, size));
  // Keeps a failed read from leaving a length that vouches for half-read bytes.
  buffer_.length = 0;
  if (!file_->ReadRecord(record->swapNumber, buffer_.data, buffer_.capacity)) {
    return kErrorFileIO;
  }
  buffer_.length = size;
  record->buffer = &buffer_;
  return S_OK;
}

// Writes `buffer_`, not `record->buffer`, so the new image must be in the shared buffer. A failed
// write may be partial, so `previous`, when given, is written back, yet the error is still
// returned.
HRESULT RecordSwap::Store(RowRecord_st* record, std::span<const uint8_t> previous) {
  if (record->swapNumber == -1) return S_OK;
  const bool stored = file_->RewriteRecord(record->swapNumber, buffer_.data, buffer_.length);
  record->buffer = nullptr;
  if (stored) return S_OK;
  if (!previous.empty()) {
    (void)file_->RewriteRecord(record->swapNumber, previous.data(),
                               static_cast<int32_t>(previous.size()));
  }
  return kErrorFileIO;
}

HRESULT RecordSwap::Append(RowRecord_st& record, std::span<const uint8_t> image) {
  const int64_t number = file_->AppendRecord(image.data(), static_cast<int32_t>(image.size()));
  if (number == 0) return kErrorFileIO;
  record.swapNumber = number;
  record.buffer = nullptr;
  return S_OK;
}

void RecordSwap::KeepPrevious(const RowRecord_st& record) {
  previous_.assign(record.buffer->data, record.buffer->data + record.buffer->length);
}

HRESULT RecordSwap::ExchangeWithMemory(RowRecord_st& live, RowRecord_st& saved) {
  // Through the buffers: the live image is read out, the saved one takes its place in the file.
  RETURN_IF_FAILED(Load(&live));
  std::vector<uint8_t> liveImage(buffer_.data, buffer_.data + buffer_.length);
  RETURN_IF_FAILED(ResizeStorageBuffer(&buffer_, saved.buffer->length));
  std::memcpy(buffer_.data, saved.buffer->data, saved.buffer->length);
  buffer_.length = saved.buffer->length;
  // Grown before the file is touched: once `Store` succeeds, only copying remains and nothing can
  // fail. With a live image of 120 bytes and a saved one of 80, the file record ends with 80 and
  // `saved` with 120.
  RETURN_IF_FAILED(ResizeStorageBuffer(saved.buffer, static_cast<int32_t>(liveImage.size())));
  RETURN_IF_FAILED(Store(&live, liveImage));
  std::memcpy(saved.buffer->data, liveImage.data(), liveImage.size());
  saved.buffer->length = static_cast<int32_t>(liveImage.size());
  return S_OK;
}

HRESULT RecordSwap::ExchangeWithUndoFile(RowRecord_st& live, RowRecord_st& saved) {
  const int32_t savedSize = undoFile_ ? undoFile_->GetRecordSize(saved.swapNumber) : 0;
  if (savedSize == 0) return kErrorRowNotFound;
  std::vector<uint8_t> savedImage(static_cast<size_t>(savedSize));
  if (!undoFile_->ReadRecord(saved.swapNumber, savedImage.data(), savedSize)) return kErrorFileIO;
  RETURN_IF_FAILED(Load(&live));
  std::vector<uint8_t> liveImage(buffer_.data, buffer_.data + buffer_.length);
  // The saved copy takes the live image first, and gets its own back should the live record
  // then fail to take it; either write may have reached its file in part.
  const auto putBackSaved = [&](HRESULT failure) {
    (void)undoFile_->RewriteRecord(saved.swapNumber, savedImage.data(), savedSize);
    return failure;
  };
  if (!undoFile_->RewriteRecord(saved.swapNumber, liveImage.data(),
                                static_cast<int32_t>(liveImage.size()))) {
    return putBackSaved(kErrorFileIO);
  }
  if (HRESULT grown = ResizeStorageBuffer(&buffer_, savedSize); FAILED(grown)) {
    return putBackSaved(grown);
  }
  std::memcpy(buffer_.data, savedImage.data(), savedImage.size());
  buffer_.length = savedSize;
  if (HRESULT stored = Store(&live, liveImage); FAILED(stored)) return putBackSaved(stored);
  return S_OK;
}

}  // namespace morvath
