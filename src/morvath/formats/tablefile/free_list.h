#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "morvath/platform/com/hresult.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/os/file_io.h"
#include "morvath/platform/os/file_system_path.h"

namespace morvath {

/// The free blocks of a table data file, in a side file named after it with the extension
/// "freelist", so that inserts can reuse them. Blocks are sorted into 42 size classes, each a chain
/// of 4096-byte pages. Losing the side file loses only the reuse of space: the data file marks
/// every free block itself, and the owner checks each block that it is given.
///
/// Sizes are whole block sizes, record header included. Failures are HRESULTs, which the owner may
/// ignore: a block is then not recorded, or not reused.
class VFileNGFreeList {
 public:
  static constexpr int32_t kPageSize = 4096;
  static constexpr int32_t kClassCount = 42;
  static constexpr int32_t kHeaderSize = 8 + kClassCount * 8;
  static constexpr int32_t kSmallestBlock = 8;

  /// Touches no file. `width` is the number of bytes of a stored position.
  VFileNGFreeList(TextView dataPath, uint32_t width);
  VFileNGFreeList(const VFileNGFreeList&) = delete;
  VFileNGFreeList& operator=(const VFileNGFreeList&) = delete;
  /// Saves the header when the side file is open.
  ~VFileNGFreeList();

  /// Opens the side file, creating it unless it `mustExist`, and reads its header. An unreadable
  /// header deletes the side file.
  HRESULT Load(bool mustExist);
  /// Records a free block; one below 8 bytes is passed over.
  HRESULT AddBlock(int32_t size, int64_t position);
  /// Takes out a block of at least `size` bytes, best fit within the size class, and records what
  /// is left over. Position 0 when there is none.
  HRESULT TakeBlock(int32_t size, int64_t* position);
  /// Reads the header again when the side file is open.
  HRESULT LoadHeader();
  HRESULT SaveHeader();
  HRESULT Close();
  HRESULT Delete();
  /// Moves the side file to the name that goes with `newDataPath`. No side file is no failure.
  HRESULT Rename(TextView newDataPath);
  /// Empties the side file, if there is one.
  bool Truncate();
  void Reset();

  bool IsOpen() const { return file_ != nullptr; }
  String GetPath() const { return path_.GetPathName(); }
  uint32_t GetClassCount(int32_t sizeClass) const { return classes_[sizeClass].count; }

  /// The smallest block size of each class.
  static int32_t ClassLimit(int32_t sizeClass);
  static int32_t SizeClassOf(int32_t size);
  static String PathFor(TextView dataPath);

 private:
  struct FreeListEntry {
    int32_t size = 0;
    int64_t position = 0;
  };
  struct FreeListPage {
    int32_t number = -1;
    int32_t next = -1;
    std::vector<FreeListEntry> entries;
  };
  struct SizeClass {
    int32_t firstPage = -1;
    uint32_t count = 0;
  };

  int32_t EntrySize() const { return 4 + static_cast<int32_t>(width_); }
  int32_t Capacity() const { return (kPageSize - 8) / EntrySize(); }
  /// The pages in the file; the header lies behind them.
  HRESULT PageCount(int32_t* count);
  HRESULT ReadPage(int32_t number, FreeListPage& page);
  HRESULT WritePage(const FreeListPage& page);
  HRESULT ReadHeaderBytes();
  void ClearClasses();
  HRESULT Fail(FileError error);
  /// Moves an emptied page onto the chain of empty pages.
  void Recycle(FreeListPage& page);

  static void Insert(FreeListPage& page, const FreeListEntry& entry);
  /// Takes out the smallest entry of at least `size` bytes.
  static bool TakeSmallest(FreeListPage& page, int32_t size, FreeListEntry& taken);

  std::array<SizeClass, kClassCount> classes_;
  std::unique_ptr<FileIO> file_;
  FileSystemPath path_;
  int32_t firstEmptyPage_ = -1;
  uint32_t width_;
};

}  // namespace morvath
