/*
 * Keeps the positions of reusable blocks in a side file and hands them back by size. The file is a
 * run of 4096-byte pages with the header right behind the last one, so adding a page overwrites
 * the header, which must then be written again. A size class is a chain of pages whose first page
 * takes new entries; emptied pages go onto a chain of their own for reuse. Chain heads and counts
 * live in memory and reach the file through `SaveHeader`. `AddBlock` opens the side file by
 * itself, while `TakeBlock` finds nothing as long as it is closed.
 */
#include "morvath/formats/tablefile/free_list.h"

#include <algorithm>

#include "morvath/formats/tablefile/positioned_io.h"
#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/bytes/byte_writer.h"
#include "morvath/platform/os/file_system_util.h"

namespace morvath {
namespace {

constexpr uint32_t kVersion = 1;

/// 8 times the Fibonacci numbers 1, 2, 3, 5, …, and the largest block size last.
constexpr std::array<int32_t, VFileNGFreeList::kClassCount> MakeLimits() {
  std::array<int32_t, VFileNGFreeList::kClassCount> limits{};
  int64_t a = 1;
  int64_t b = 2;
  for (int32_t i = 0; i + 1 < VFileNGFreeList::kClassCount; ++i) {
    limits[i] = static_cast<int32_t>(8 * a);
    const int64_t next = a + b;
    a = b;
    b = next;
  }
  limits.back() = INT32_MAX;
  return limits;
}

constexpr auto kLimits = MakeLimits();
// This is the last computed limit. The next would be 8 * 433494437 = 3467955496, too large for 32
// bits, so `INT32_MAX` closes the table instead.
static_assert(kLimits[40] == 2143314368);

}  // namespace

int32_t VFileNGFreeList::ClassLimit(int32_t sizeClass) { return kLimits[sizeClass]; }

int32_t VFileNGFreeList::SizeClassOf(int32_t size) {
  // Finds the first limit above the size and steps back one: for 30, the limits 8, 16, 24, 40 give
  // index 3 and so class 2. A size under 8 would give -1 and is lifted to class 0.
  const auto above = std::upper_bound(kLimits.begin(), kLimits.end(), size);
  return std::max<int32_t>(0, static_cast<int32_t>(above - kLimits.begin()) - 1);
}

String VFileNGFreeList::PathFor(TextView dataPath) {
  FileSystemPath path(dataPath);
  path.SetExtension(u"freelist");
  return path.GetPathName();
}

// A position is held in an `int64_t`, so a width above 8 would make `ReadPage` write past it.
VFileNGFreeList::VFileNGFreeList(TextView dataPath, uint32_t width)
    : path_(PathFor(dataPath)), width_(std::clamp<uint32_t>(width, 1, 8)) {}

VFileNGFreeList::~VFileNGFreeList() { Close(); }

void VFileNGFreeList::ClearClasses() {
  // A default class has first page -1, the end of a chain; 0 would name a real page.
  classes_.fill({});
  firstEmptyPage_ = -1;
}

void VFileNGFreeList::Reset() { ClearClasses(); }

HRESULT VFileNGFreeList::Fail(FileError error) {
  // A call that failed without leaving an error code must not come out as success.
  return error == kFileOk ? E_FAIL : ToResult(error);
}

// The division drops the header: two pages and a header make 8192 + 344 bytes and count as 2. This
// relies on the header being shorter than a page.
HRESULT VFileNGFreeList::PageCount(int32_t* count) {
  *count = 0;
  int64_t length = 0;
  if (!file_->GetLength(&length)) return Fail(file_->GetLastError());
  if (length / kPageSize > INT32_MAX) return E_UNEXPECTED;
  *count = static_cast<int32_t>(length / kPageSize);
  return S_OK;
}

HRESULT VFileNGFreeList::Load(bool mustExist) {
  if (file_) return S_OK;

  auto file = std::make_unique<FileIO>(path_);
  const uint32_t disposition = mustExist ? FileIO::kOpenExisting : FileIO::kOpenAlways;
  if (!file->Open(FileIO::kReadWrite, FileIO::kShareReadWrite, disposition)) {
    return Fail(file->GetLastError());
  }
  // Set before the header is read, because `ReadHeaderBytes` works on `file_` and lets go of it
  // again when the header is no good.
  file_ = std::move(file);
  ClearClasses();
  return ReadHeaderBytes();
}

HRESULT VFileNGFreeList::LoadHeader() { return file_ ? ReadHeaderBytes() : S_OK; }

/// A header that can't be read, or whose pages lie outside the file, takes the side file with it:
/// it would only hand out what it can't vouch for.
HRESULT VFileNGFreeList::ReadHeaderBytes() {
  int32_t pages = 0;
  HRESULT result = PageCount(&pages);
  int64_t length = 0;
  file_->GetLength(&length);
  // A file just created has no header yet, which is no failure.
  if (SUCCEEDED(result) && length == 0) return S_OK;

  std::array<uint8_t, kHeaderSize> bytes{};
  uint32_t got = 0;
  if (SUCCEEDED(result) &&
      !ReadAt(*file_, int64_t{pages} * kPageSize, bytes.data(), kHeaderSize, &got)) {
    result = Fail(file_->GetLastError());
  }
  // Bounded by what was really read, so a header cut short shows up in `in.Ok()`.
  ByteReader in(bytes.data(), got);
  const auto version = in.Read<uint32_t>();
  const auto firstEmpty = in.Read<int32_t>();
  std::array<SizeClass, kClassCount> classes;
  // -1 ends a chain; another link must name a page inside the file.
  const auto isPage = [pages](int32_t page) { return page >= -1 && page < pages; };
  bool linksFit = isPage(firstEmpty);
  for (auto& sizeClass : classes) {
    sizeClass.firstPage = in.Read<int32_t>();
    sizeClass.count = in.Read<uint32_t>();
    linksFit = linksFit && isPage(sizeClass.firstPage);
  }
  if (SUCCEEDED(result) && (!in.Ok() || !linksFit)) result = E_FAIL;
  if (FAILED(result)) {
    file_->Delete();
    file_.reset();
    ClearClasses();
    return result;
  }
  // A later version whose header passes the checks is closed but stays on disk, unlike a damaged
  // one.
  if (version >= 2) {
    file_->Close();
    file_.reset();
    ClearClasses();
    return E_FAIL;
  }
  classes_ = classes;
  firstEmptyPage_ = firstEmpty;
  return S_OK;
}

// The place is taken from the file's current length, so an added page must be written before the
// header.
HRESULT VFileNGFreeList::SaveHeader() {
  if (!file_) return ToResult(kFileNotOpen);
  int32_t pages = 0;
  RETURN_IF_FAILED(PageCount(&pages));
  ByteWriter out;
  out.Write<uint32_t>(kVersion);
  out.Write<int32_t>(firstEmptyPage_);
  for (const auto& sizeClass : classes_) {
    out.Write<int32_t>(sizeClass.firstPage);
    out.Write<uint32_t>(sizeClass.count);
  }
  if (!WriteAt(*file_, int64_t{pages} * kPageSize, out.Bytes().data(), kHeaderSize)) {
    return Fail(file_->GetLastError());
  }
  return S_OK;
}

HRESULT VFileNGFreeList::ReadPage(int32_t number, FreeListPage& page) {
  int32_t pages = 0;
  RETURN_IF_FAILED(PageCount(&pages));
  if (number < 0 || number >= pages) return E_UNEXPECTED;

  std::array<uint8_t, kPageSize> bytes;
  uint32_t got = 0;
  if (!ReadAt(*file_, int64_t{number} * kPageSize, bytes.data(), kPageSize, &got)) {
    return Fail(file_->GetLastError());
  }
  if (got != kPageSize) return E_FAIL;

  ByteReader in(bytes.data(), bytes.size());
  const auto count = in.Read<int32_t>();
  const auto next = in.Read<int32_t>();
  // With 5-byte positions an entry takes 9 bytes and a page holds 4088 / 9 = 454. The count is
  // checked before the resize, so that a damaged page can't ask for a huge vector.
  if (count < 0 || count > Capacity() || next < -1 || next >= pages) return E_UNEXPECTED;
  page.number = number;
  page.next = next;
  page.entries.resize(count);
  for (auto& entry : page.entries) {
    entry.size = in.Read<int32_t>();
    // Just `width_` bytes are copied in below, so the others must already be zero.
    entry.position = 0;
    const auto position = in.ReadBytes(width_);
    std::copy(position.begin(), position.end(), reinterpret_cast<uint8_t*>(&entry.position));
  }
  return S_OK;
}

HRESULT VFileNGFreeList::WritePage(const FreeListPage& page) {
  ByteWriter out;
  out.Write<int32_t>(static_cast<int32_t>(page.entries.size()));
  out.Write<int32_t>(page.next);
  for (const auto& entry : page.entries) {
    out.Write<int32_t>(entry.size);
    out.WriteBytes(std::span(reinterpret_cast<const uint8_t*>(&entry.position), width_));
  }
  // Padding to a full page keeps the page area a multiple of 4096, on which `PageCount` and the
  // header's place depend.
  out.Fill(kPageSize - out.Size());
  if (!WriteAt(*file_, int64_t{page.number} * kPageSize, out.Bytes().data(), kPageSize)) {
    return Fail(file_->GetLastError());
  }
  return S_OK;
}

void VFileNGFreeList::Insert(FreeListPage& page, const FreeListEntry& entry) {
  const auto place =
      std::upper_bound(page.entries.begin(), page.entries.end(), entry.size,
                       [](int32_t size, const FreeListEntry& other) { return size < other.size; });
  page.entries.insert(place, entry);
}

// Looks through the whole page instead of relying on its order. Among equal sizes the first is
// taken; without a fit, the page and `taken` stay unchanged.
bool VFileNGFreeList::TakeSmallest(FreeListPage& page, int32_t size, FreeListEntry& taken) {
  auto best = page.entries.end();
  for (auto it = page.entries.begin(); it != page.entries.end(); ++it) {
    if (it->size >= size && (best == page.entries.end() || it->size < best->size)) best = it;
  }
  if (best == page.entries.end()) return false;
  taken = *best;
  page.entries.erase(best);
  return true;
}

// Overwrites the page's `next`, so a caller that needs the old link must take it first. The change
// is in memory; the caller still has to write the page.
void VFileNGFreeList::Recycle(FreeListPage& page) {
  page.next = firstEmptyPage_;
  firstEmptyPage_ = page.number;
}

HRESULT VFileNGFreeList::AddBlock(int32_t size, int64_t position) {
  if (size < kSmallestBlock) return S_OK;
  RETURN_IF_FAILED(Load(false));

  SizeClass& sizeClass = classes_[SizeClassOf(size)];
  FreeListPage page;
  if (sizeClass.firstPage >= 0) RETURN_IF_FAILED(ReadPage(sizeClass.firstPage, page));
  // A full first page gets a new page in front of it, so there is no search along the chain for
  // room.
  const bool needsPage =
      sizeClass.firstPage < 0 || static_cast<int32_t>(page.entries.size()) >= Capacity();
  if (needsPage) {
    FreeListPage fresh;
    if (firstEmptyPage_ >= 0) {
      FreeListPage empty;
      fresh.number = firstEmptyPage_;
      // When the empty page can't be read, its link is unknown. The page itself is still used, but
      // the rest of the empty chain is given up.
      firstEmptyPage_ = SUCCEEDED(ReadPage(fresh.number, empty)) ? empty.next : -1;
    } else {
      // The new page gets the number of the place where the header now lies and overwrites it.
      // `SaveHeader` below puts the header back behind the page.
      RETURN_IF_FAILED(PageCount(&fresh.number));
    }
    fresh.next = sizeClass.firstPage;
    page = std::move(fresh);
  }
  Insert(page, {size, position});
  RETURN_IF_FAILED(WritePage(page));

  ++sizeClass.count;
  if (needsPage) {
    sizeClass.firstPage = page.number;
    return SaveHeader();
  }
  return S_OK;
}

HRESULT VFileNGFreeList::TakeBlock(int32_t size, int64_t* position) {
  if (!position) return E_POINTER;
  *position = 0;
  if (size < kSmallestBlock || !file_) return S_OK;

  const int32_t own = SizeClassOf(size);
  int32_t taker = own;
  FreeListPage a;
  FreeListEntry found;
  bool fromA = false;
  if (classes_[own].firstPage >= 0) {
    RETURN_IF_FAILED(ReadPage(classes_[own].firstPage, a));
    fromA = TakeSmallest(a, size, found);
  }
  // A is one entry shorter whenever it gave one, also when that entry moved into B.
  const bool takenFromA = fromA;
  bool aLinkChanged = false;
  // A sixteenth of the class's span counts as close enough. For size 100 the class runs from 64 to
  // 103, so the tolerance is 40 / 16 = 2: a block of 102 is taken at once, while one of 103 makes
  // the next page worth a look.
  const int64_t tolerance =
      own + 1 < kClassCount ? (int64_t{kLimits[own + 1]} - kLimits[own]) / 16 : 0;
  const bool closeEnough = fromA && found.size <= size + tolerance;
  bool fromB = false;
  if (classes_[own].firstPage >= 0 && a.next >= 0 && !closeEnough) {
    FreeListPage b;
    FreeListEntry fromNext;
    RETURN_IF_FAILED(ReadPage(a.next, b));
    // If the second page has nothing better, its changed copy is dropped unwritten and the file
    // keeps the entry.
    if (TakeSmallest(b, size, fromNext) && (!fromA || fromNext.size < found.size)) {
      // The second page has just given up an entry, so there is room for the one put back.
      if (fromA) Insert(b, found);
      found = fromNext;
      fromB = true;
      if (b.entries.empty()) {
        // The link must be taken over before `Recycle` overwrites it.
        a.next = b.next;
        aLinkChanged = true;
        Recycle(b);
      }
      RETURN_IF_FAILED(WritePage(b));
    }
  }

  FreeListPage higher;
  FreeListPage* loser = nullptr;
  if (fromA || fromB) {
    loser = &a;
  } else {
    // A block of a higher class is big enough in any case, so the smallest one on that class's
    // first page will do.
    for (taker = own + 1; taker < kClassCount && classes_[taker].firstPage < 0; ++taker) {
    }
    if (taker == kClassCount) return S_OK;
    RETURN_IF_FAILED(ReadPage(classes_[taker].firstPage, higher));
    if (!TakeSmallest(higher, size, found)) return S_OK;
    loser = &higher;
  }

  bool firstPageChanged = false;
  if (loser != &a || takenFromA || aLinkChanged) {
    if (loser->entries.empty()) {
      classes_[taker].firstPage = loser->next;
      Recycle(*loser);
      firstPageChanged = true;
    }
    RETURN_IF_FAILED(WritePage(*loser));
  }
  // The count in the file can lag behind, since `AddBlock` saves the header just when it adds a
  // page; the test keeps it from wrapping below 0.
  if (classes_[taker].count > 0) --classes_[taker].count;
  if (firstPageChanged) RETURN_IF_FAILED(SaveHeader());

  *position = found.position;
  // A block of 130 bytes at 1000 taken for 100 leaves 30 bytes at 1100, which go back as a free
  // block of their own.
  if (found.size > size) return AddBlock(found.size - size, found.position + size);
  return S_OK;
}

HRESULT VFileNGFreeList::Close() {
  if (!file_) {
    ClearClasses();
    return S_OK;
  }
  const HRESULT saved = SaveHeader();
  file_->Close();
  file_.reset();
  ClearClasses();
  return saved;
}

HRESULT VFileNGFreeList::Delete() {
  Close();
  FileSystemUtil::DeleteFileW(path_);
  return S_OK;
}

HRESULT VFileNGFreeList::Rename(TextView newDataPath) {
  const bool wasOpen = IsOpen();
  if (wasOpen) {
    // Saved before closing, because `Load` below reads the chains back from the file.
    SaveHeader();
    file_->Close();
    file_.reset();
  }
  const String target = PathFor(newDataPath);
  HRESULT result = S_OK;
  if (FileSystemUtil::FileExists(path_)) {
    if (FileSystemUtil::RenameFile(path_, target)) {
      // The path changes after the rename has succeeded, so a failed one reopens the side file
      // under its old name.
      path_ = FileSystemPath(target);
    } else {
      result = Fail(FileSystemUtil::GetError());
    }
  } else {
    path_ = FileSystemPath(target);
  }
  if (wasOpen) {
    const HRESULT reopened = Load(true);
    if (SUCCEEDED(result)) result = reopened;
  }
  return result;
}

bool VFileNGFreeList::Truncate() {
  if (!file_ && FileSystemUtil::FileExists(path_)) {
    // Opened directly and not through `Load`, as the header is about to be thrown away and need
    // not be readable.
    auto file = std::make_unique<FileIO>(path_);
    if (file->Open(FileIO::kReadWrite, FileIO::kShareReadWrite, FileIO::kOpenExisting)) {
      file_ = std::move(file);
    }
  }
  if (file_ && !file_->SetLength(0)) {
    file_.reset();
    return false;
  }
  ClearClasses();
  return true;
}

}  // namespace morvath
