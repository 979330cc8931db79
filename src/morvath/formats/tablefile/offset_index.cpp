/*
 * Turns record numbers into file positions by splitting each number into a logical block and a
 * slot. The block map then gives the block's physical place in the file. Lookups go through a
 * one-entry value cache and a one-block place cache, both cleared whenever blocks shift. Writing
 * to an absent block inserts a zeroed one in logical order, which moves the higher blocks and
 * rewrites header and trailer. The trailer has no fixed place: it starts right behind the last
 * block, so the block count, the map and the header have to change together.
 */
#include "morvath/formats/tablefile/offset_index.h"

#include <algorithm>
#include <array>
#include <vector>

#include "morvath/core/idsets/fid_set.h"
#include "morvath/formats/tablefile/index_file_name.h"
#include "morvath/formats/tablefile/positioned_io.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/bytes/byte_writer.h"
#include "morvath/platform/os/file_system_util.h"

namespace morvath {
namespace {

constexpr int64_t kBlockEntries = VFileNG64Index::kEntriesPerBlock;
/// The widest entry that a position limit allows.
constexpr int64_t kLargestBlock = 7 * kBlockEntries;

// Saves through a memory stream, whose size is known only after the save. The stream has to be
// rewound before it is read back. Sizes above 32 bits are refused because the trailer stores the
// byte count in 32 bits.
bool SaveBlocks(const BlockBitset& blocks, std::string* bytes) {
  const auto stream = CreateObject<IStream>(kMemoryBlobStreamClass);
  STATSTG status{};
  if (!stream || FAILED(blocks.Save(stream)) || FAILED(stream->Stat(&status)) ||
      status.cbSize > UINT32_MAX || FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr))) {
    return false;
  }
  bytes->resize(status.cbSize);
  uint32_t got = 0;
  return SUCCEEDED(stream->Read(bytes->data(), static_cast<uint32_t>(bytes->size()), &got)) &&
         got == bytes->size();
}

// The reverse of SaveBlocks: the bytes are written to a stream, which is rewound so that loading
// starts at the first byte.
bool LoadBlocks(std::span<const uint8_t> bytes, BlockBitset& blocks) {
  const auto stream = CreateObject<IStream>(kMemoryBlobStreamClass);
  uint32_t written = 0;
  return stream && bytes.size() <= UINT32_MAX &&
         SUCCEEDED(stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written)) &&
         written == bytes.size() && SUCCEEDED(stream->Seek(0, STREAM_SEEK_SET, nullptr)) &&
         SUCCEEDED(blocks.Load(stream));
}

}  // namespace

// The block map.

BlockMap BlockMap::EmptyFor(uint32_t version) {
  // The form has to suit the trailer layout of the version: ReadTrailer and WriteTrailer know a
  // plain bit set for the older layout, and a last block or a block bitset for version 4.
  return version >= 4 ? UpTo(-1) : FromBits(BitSet());
}

BlockMap BlockMap::FromBits(BitSet bits) {
  BlockMap map;
  map.form_ = Form::kBitSet;
  map.bits_ = std::move(bits);
  return map;
}

BlockMap BlockMap::FromBlocks(BlockBitset blocks) {
  BlockMap map;
  map.form_ = Form::kBlockBitset;
  map.blocks_ = std::move(blocks);
  return map;
}

BlockMap BlockMap::UpTo(int64_t lastBlock) {
  BlockMap map;
  map.form_ = Form::kLastBlock;
  map.last_ = lastBlock;
  return map;
}

bool BlockMap::IsPresent(int64_t block) const {
  if (block < 0) return false;
  switch (form_) {
    case Form::kLastBlock:
      return block <= last_;
    case Form::kBitSet:
      // The range check comes before the cast, which would otherwise fold a large block number
      // onto some other bit.
      return block <= INT32_MAX && bits_.IsSet(static_cast<int32_t>(block));
    case Form::kBlockBitset:
      return blocks_.IsSet(block);
  }
  return false;
}

// The place is the count of present blocks up to and including this one, minus 1. With blocks 0, 1
// and 5 present, block 5 has the place 3 - 1 = 2. The last-block form has no gaps, so there the
// number is the place itself.
int64_t BlockMap::PhysicalOf(int64_t block) const {
  switch (form_) {
    case Form::kLastBlock:
      return block;
    case Form::kBitSet:
      return bits_.CountUpTo(static_cast<int32_t>(block)) - 1;
    case Form::kBlockBitset:
      return blocks_.Count(block) - 1;
  }
  return -1;
}

int64_t BlockMap::Highest() const {
  switch (form_) {
    case Form::kLastBlock:
      return last_;
    case Form::kBitSet:
      return bits_.GetPrevSet(bits_.GetSize());
    case Form::kBlockBitset: {
      const int64_t highest = blocks_.GetPrevSet(-1);
      return highest < 0 ? -1 : highest;
    }
  }
  return -1;
}

int64_t BlockMap::Lowest() const { return NextPresent(-1); }

// The search starts above `block`, so -1 finds the lowest present block, as Lowest() does.
int64_t BlockMap::NextPresent(int64_t block) const {
  switch (form_) {
    case Form::kLastBlock:
      return block + 1 <= last_ ? block + 1 : -1;
    case Form::kBitSet:
      return block >= bits_.GetSize() ? -1 : bits_.GetNextSet(static_cast<int32_t>(block));
    case Form::kBlockBitset: {
      const int64_t next = blocks_.GetNextSet(block);
      return next < 0 ? -1 : next;
    }
  }
  return -1;
}

int64_t BlockMap::PreviousPresent(int64_t block) const {
  if (block <= 0) return -1;
  switch (form_) {
    case Form::kLastBlock:
      // A `block` far above the range gives the last block, and an empty range gives -1 because
      // last_ is then -1.
      return std::min(block - 1, last_);
    case Form::kBitSet:
      return bits_.GetPrevSet(static_cast<int32_t>(std::min<int64_t>(block, bits_.GetSize())));
    case Form::kBlockBitset: {
      const int64_t previous = blocks_.GetPrevSet(block);
      return previous < 0 ? -1 : previous;
    }
  }
  return -1;
}

int64_t BlockMap::Count() const {
  switch (form_) {
    case Form::kLastBlock:
      return last_ + 1;
    case Form::kBitSet:
      return bits_.Count();
    case Form::kBlockBitset:
      return blocks_.Count();
  }
  return 0;
}

// Marking a block that is already present changes nothing in the set of blocks, and the last-block
// form reports success for it at once.
bool BlockMap::MarkPresent(int64_t block) {
  switch (form_) {
    case Form::kLastBlock:
      if (block <= last_) return true;
      if (block == last_ + 1) {
        last_ = block;
        return true;
      }
      // A block that leaves a gap can't be held as a range, so the map turns into a block bitset
      // for good. With last_ = 2, marking block 5 gives the set 0, 1, 2, 5. The form changes only
      // once the old range has been copied.
      blocks_.ClearAll();
      if (last_ >= 0 && !blocks_.SetRange(0, last_)) return false;
      form_ = Form::kBlockBitset;
      return blocks_.Set(block);
    case Form::kBitSet:
      // Growing needs block + 1 as a 32-bit size, which INT32_MAX would overflow.
      if (block >= INT32_MAX) return false;
      if (block == bits_.GetSize()) {
        bits_.Append(true);
      } else {
        // Grow takes the number of bits to add. With 2 bits and block 5 it adds 6 - 2 = 4, so bits
        // 2 to 4 are new and clear, and bit 5 is set next.
        if (block > bits_.GetSize()) bits_.Grow(static_cast<int32_t>(block) + 1 - bits_.GetSize());
        bits_.Set(static_cast<int32_t>(block));
      }
      return true;
    case Form::kBlockBitset:
      return blocks_.Set(block);
  }
  return false;
}

void BlockMap::MarkAbsent(int64_t block) {
  switch (form_) {
    case Form::kLastBlock:
      // A range can't hold a gap, so only its highest block can be taken away; a call for a lower
      // block leaves the map as it is.
      if (block == last_) --last_;
      break;
    case Form::kBitSet:
      bits_.Clear(static_cast<int32_t>(block));
      break;
    case Form::kBlockBitset:
      blocks_.Clear(block);
      break;
  }
}

// A map without gaps becomes a plain range: 4 bits, all set, give UpTo(3). With gaps, each set bit
// is copied to a block bitset. Physical places stay the same either way, so the blocks in the file
// needn't move.
BlockMap BlockMap::ForBigObjectIds() const {
  if (form_ != Form::kBitSet) return *this;
  if (bits_.AreAllSet()) return UpTo(int64_t{bits_.GetSize()} - 1);
  BlockBitset blocks;
  for (int32_t bit = bits_.GetNextSet(-1); bit >= 0; bit = bits_.GetNextSet(bit)) blocks.Set(bit);
  return FromBlocks(std::move(blocks));
}

// The index.

VFileNG64Index::VFileNG64Index(TextView dataPath)
    : map_(BlockMap::EmptyFor(3)), name_(MakeIndexFileName(dataPath)) {
  SetWidth(5);
}

VFileNG64Index::VFileNG64Index(TextView dataPath, bool narrow) : VFileNG64Index(dataPath) {
  narrow_ = narrow;
}

VFileNG64Index::~VFileNG64Index() { Close(); }

// Block size and position limit are derived from the width, so the width is changed only here. A
// width of 5 gives blocks of 5 * 1024 = 5120 bytes.
void VFileNG64Index::SetWidth(int32_t width) {
  width_ = width;
  blockSize_ = int64_t{width} * kBlockEntries;
  limit_ = OffsetLimit(width);
}

// Record 0 and block -1 stand for an empty cache, as neither is ever valid. Needed after a change
// to the map or the file, since a block inserted below a cached one shifts its physical place.
void VFileNG64Index::ClearCaches() {
  cachedRecord_ = 0;
  cachedValue_ = 0;
  cachedBlock_ = -1;
  cachedPhysical_ = -1;
}

bool VFileNG64Index::Fail(FileError error) {
  lastError_ = error;
  return false;
}

// Passes on the file's own error. If the file reports none, the general failure is used, so that a
// false result doesn't come with kFileOk.
bool VFileNG64Index::FailWithFileError() {
  const FileError error = file_ ? file_->GetLastError() : kFileNotOpen;
  return Fail(error == kFileOk ? kFileFailed : error);
}

// The file is opened in a local first, so a failed open leaves file_, mode_ and shareable_ as they
// were.
bool VFileNG64Index::OpenFile(Mode mode, bool shareable, uint32_t disposition) {
  auto file = std::make_unique<FileIOCached>(name_);
  const uint32_t access = mode == 1 ? FileIO::kReadWrite : FileIO::kRead;
  const uint32_t share = shareable ? FileIO::kShareReadWrite : FileIO::kShareRead;
  if (!file->Open(access, share, disposition)) return Fail(file->GetLastError());
  file_ = std::move(file);
  mode_ = mode;
  shareable_ = shareable;
  return true;
}

bool VFileNG64Index::Create(Mode mode, int32_t width, bool shareable, bool bigObjectIds) {
  Close();
  // Opened for writing whatever `mode` says, because the header has to be written; the requested
  // mode is stored afterwards and governs later header writes.
  if (!OpenFile(1, shareable, FileIO::kCreateAlways)) return false;
  mode_ = mode;
  version_ = bigObjectIds && !narrow_ ? 4 : 3;
  map_ = BlockMap::EmptyFor(IsBig() ? 4 : 3);
  blockCount_ = 0;
  maxRecord_ = 0;
  SetWidth(width);
  ClearCaches();
  WriteHeader();
  lastError_ = kFileOk;
  return true;
}

bool VFileNG64Index::Open(Mode mode, bool shareable) {
  Close();
  if (!OpenFile(mode, shareable, FileIO::kOpenExisting)) return false;
  ClearCaches();
  if (!ReadHeader()) {
    // The file is closed directly and not through Close(), which may write the header and could
    // put partly read values into the file.
    file_->Close();
    file_.reset();
    return false;
  }
  return true;
}

// Writes a header that is still owed, then drops the file, map and caches. The version and the
// highest record number stay in memory along with the reserved numbers.
bool VFileNG64Index::Close(bool deleteFile) {
  if (file_) {
    if ((headerStale_ || suspended_) && mode_ == 1) {
      // Has to be cleared first, as WriteHeader does nothing while updates are suspended.
      suspended_ = false;
      WriteHeader();
    }
    if (deleteFile) {
      file_->Delete();
    } else {
      file_->Close();
    }
    file_.reset();
  }
  map_ = BlockMap::EmptyFor(IsBig() ? 4 : 3);
  ClearCaches();
  return true;
}

bool VFileNG64Index::Flush() {
  if (!file_) return Fail(kFileNotOpen);
  return file_->Flush() || FailWithFileError();
}

// Picks up what others wrote to the file. Both the index's caches and the file's own have to go
// first, or old bytes would be read again.
bool VFileNG64Index::RefreshHeader() {
  if (!file_) return Fail(kFileNotOpen);
  ClearCaches();
  file_->InvalidateCache();
  return ReadHeader();
}

bool VFileNG64Index::SetSharing(bool shareable) {
  if (!file_ || shareable == shareable_) return true;
  const Mode mode = mode_;
  file_->Close();
  file_.reset();
  return OpenFile(mode, shareable, FileIO::kOpenExisting);
}

bool VFileNG64Index::ReadHeader() {
  // While updates are suspended the values in memory are newer than those in the file, so reading
  // would lose them.
  if (suspended_) return true;
  if (!file_) return Fail(kFileNotOpen);

  std::array<uint8_t, kHeaderSize> bytes{};
  ByteWriter defaults;
  defaults.WriteArray(std::array<uint32_t, 4>{3, 0, 0, 5});
  std::copy(defaults.Bytes().begin(), defaults.Bytes().end(), bytes.begin());
  uint32_t got = 0;
  std::array<uint8_t, kHeaderSize> read{};
  if (!ReadAt(*file_, 0, read.data(), kHeaderSize, &got)) return FailWithFileError();
  std::copy_n(read.begin(), got, bytes.begin());

  ByteReader in(bytes.data(), bytes.size());
  const auto version = in.Read<uint32_t>();
  const auto count32 = in.Read<uint32_t>();
  const auto word8 = in.Read<uint32_t>();
  const auto width = in.Read<uint32_t>();
  // A narrow index takes any version word, since IsBig() is false for it and the older layout
  // applies regardless.
  if (!narrow_ && (version < 1 || version > 4)) return Fail(kFileFailed);
  // An entry is read into 8 bytes, and a position limit needs no more than 7.
  if (width < 1 || width > 7) return Fail(kFileDamaged);

  version_ = version;
  SetWidth(static_cast<int32_t>(width));
  // The third word has two meanings. In version 4 it is the upper half of the block count: words 2
  // and 1 give 2^32 + 2 blocks. Otherwise it is the highest record number, which version 4 keeps
  // in the trailer instead.
  blockCount_ = IsBig() ? int64_t((uint64_t{word8} << 32) | count32) : int64_t{count32};
  if (!IsBig()) maxRecord_ = static_cast<int32_t>(word8);
  // Bounds the count so that GetTrailerPosition can't overflow. A version-4 count with its top bit
  // set shows up as negative.
  if (blockCount_ < 0 || blockCount_ > (INT64_MAX - kHeaderSize) / blockSize_) {
    return Fail(kFileDamaged);
  }
  int64_t length = 0;
  if (!file_->GetLength(&length)) return FailWithFileError();
  return ReadTrailer(length);
}

bool VFileNG64Index::ReadTrailer(int64_t fileLength) {
  const int64_t trailer = GetTrailerPosition();
  // The blocks can't be found without their trailer, nor can a trailer lie beyond the file.
  if (trailer > fileLength || (trailer == fileLength && blockCount_ > 0)) {
    return Fail(kFileDamaged);
  }
  // A file that ends right behind its header is accepted as an index without blocks.
  if (trailer == fileLength) {
    map_ = BlockMap::EmptyFor(IsBig() ? 4 : 3);
    return true;
  }
  if (fileLength - trailer > UINT32_MAX) return Fail(kFileDamaged);
  std::vector<uint8_t> bytes(fileLength - trailer);
  if (!ReadExactlyAt(*file_, trailer, bytes.data(), static_cast<uint32_t>(bytes.size()))) {
    return FailWithFileError();
  }
  ByteReader in(bytes);

  BlockMap map;
  if (!IsBig()) {
    const auto words = in.Read<int32_t>();
    auto capacity = in.Read<int32_t>();
    const auto size = in.Read<int32_t>();
    auto increment = in.Read<int32_t>();
    // The counts come from the file, so they are checked against each other and against the bytes
    // that are left before the words are read.
    const bool countsFit = words >= 0 && capacity >= 0 && size >= 0 && size <= capacity &&
                           (words == 0 || capacity / 32 <= words);
    if (!in.Ok() || !countsFit || !in.Require(words, sizeof(uint32_t))) return Fail(kFileDamaged);
    if (words == 0 && capacity != size) {
      capacity = size;
      increment = size / 4;
    }
    const auto bits = in.ReadArray<uint32_t>(words);
    map = BlockMap::FromBits(BitSet(bits, {capacity, size, increment}));
  } else {
    const auto maximum = in.Read<int64_t>();
    const auto byteCount = in.Read<uint32_t>();
    if (!in.Ok() || maximum < 0) return Fail(kFileDamaged);
    // A byte count of 0 marks the last-block form, and the block number follows it; -1 there means
    // no blocks. With last = 2 the map counts 3 blocks, which has to match the header.
    if (byteCount > 0) {
      const auto saved = in.ReadBytes(byteCount);
      BlockBitset blocks;
      if (!in.Ok()) return Fail(kFileDamaged);
      if (!LoadBlocks(saved, blocks)) return Fail(kFileFailed);
      map = BlockMap::FromBlocks(std::move(blocks));
    } else {
      const auto last = in.Read<int64_t>();
      if (!in.Ok() || last < -1) return Fail(kFileDamaged);
      map = BlockMap::UpTo(last);
    }
    maxRecord_ = maximum;
  }
  // Each present block has its place in the file, and each place its block.
  if (map.Count() != blockCount_) return Fail(kFileDamaged);
  map_ = std::move(map);
  return true;
}

// The layout follows the form of the map, while ReadTrailer goes by the version, so the two have
// to agree. The place depends on blockCount_, which has to be current. A longer trailer written
// earlier may leave bytes behind this one; the reader ignores them, as it takes only what the
// counts call for.
bool VFileNG64Index::WriteTrailer() {
  ByteWriter out;
  switch (map_.GetForm()) {
    case BlockMap::Form::kBitSet: {
      const auto exported = map_.Bits().Export();
      out.Write<int32_t>(static_cast<int32_t>(exported.words.size()));
      out.Write<int32_t>(exported.counts.capacity);
      out.Write<int32_t>(exported.counts.size);
      out.Write<int32_t>(exported.counts.increment);
      out.WriteArray(exported.words);
      break;
    }
    case BlockMap::Form::kBlockBitset: {
      std::string saved;
      if (!SaveBlocks(map_.Blocks(), &saved)) return Fail(kFileFailed);
      out.Write<int64_t>(maxRecord_);
      out.Write<uint32_t>(static_cast<uint32_t>(saved.size()));
      out.WriteBytes(std::span(reinterpret_cast<const uint8_t*>(saved.data()), saved.size()));
      break;
    }
    case BlockMap::Form::kLastBlock:
      out.Write<int64_t>(maxRecord_);
      out.Write<uint32_t>(0);
      out.Write<int64_t>(map_.LastBlock());
      break;
  }
  const auto bytes = out.Bytes();
  return WriteAt(*file_, GetTrailerPosition(), bytes.data(), static_cast<uint32_t>(bytes.size())) ||
         FailWithFileError();
}

// Both layouts fill the same 16 bytes: 4 + 8 + 4 for version 4, and four words of 4 otherwise. The
// trailer is written each time too, because a new block moves it.
bool VFileNG64Index::WriteHeader() {
  if (suspended_) return true;
  if (!file_) return Fail(kFileNotOpen);
  ByteWriter out;
  out.Write<uint32_t>(version_);
  if (IsBig()) {
    out.Write<uint64_t>(static_cast<uint64_t>(blockCount_));
  } else {
    out.Write<uint32_t>(static_cast<uint32_t>(blockCount_));
    out.Write<uint32_t>(static_cast<uint32_t>(maxRecord_));
  }
  out.Write<uint32_t>(static_cast<uint32_t>(width_));
  headerStale_ = !WriteAt(*file_, 0, out.Bytes().data(), kHeaderSize);
  if (headerStale_) return FailWithFileError();
  headerStale_ = !WriteTrailer();
  return !headerStale_;
}

// Record 2050 lies in block 2049 / 1024 = 2, slot 1. If blocks 0 and 2 are present and the width
// is 5, block 2 has place 1 and the entry lies at 16 + 5120 + 5 = 5141.
int64_t VFileNG64Index::GetIndexPosition(int64_t record) {
  if (!file_ || record < 1) return -1;
  const int64_t block = (record - 1) / kBlockEntries;
  if (block != cachedBlock_) {
    if (!map_.IsPresent(block)) return -1;
    // In a forward scan the next present block is one place further on, which saves counting all
    // present blocks again.
    const bool follows = cachedBlock_ >= 0 && map_.NextPresent(cachedBlock_) == block;
    cachedPhysical_ = follows ? cachedPhysical_ + 1 : map_.PhysicalOf(block);
    cachedBlock_ = block;
  }
  return kHeaderSize + cachedPhysical_ * blockSize_ + ((record - 1) % kBlockEntries) * width_;
}

bool VFileNG64Index::ReadIndex(int64_t record) {
  if (record == cachedRecord_ && record != 0) return true;
  const int64_t position = GetIndexPosition(record);
  if (position < 0) return Fail(kFileSeekError);
  // Only width_ bytes are read, into the low end of a little-endian value, so the upper bytes have
  // to be zero beforehand. With at most 7 bytes the result is never negative.
  uint64_t value = 0;
  if (!ReadExactlyAt(*file_, position, &value, static_cast<uint32_t>(width_))) {
    return FailWithFileError();
  }
  cachedRecord_ = record;
  cachedValue_ = static_cast<int64_t>(value);
  return true;
}

bool VFileNG64Index::CopyBlock(int64_t from, int64_t to) {
  // The buffer is sized for a width of 7, so a wider entry would not fit.
  std::array<uint8_t, kLargestBlock> buffer;
  const auto size = static_cast<uint32_t>(blockSize_);
  return ReadExactlyAt(*file_, from, buffer.data(), size) &&
         WriteAt(*file_, to, buffer.data(), size);
}

bool VFileNG64Index::MoveBlocksUp(int64_t count, int64_t* moved) {
  const int64_t trailer = GetTrailerPosition();
  // The highest block goes first, into the space of the trailer; each later one lands where its
  // upper neighbour was. Any other order would overwrite blocks not yet copied.
  for (*moved = 0; *moved < count; ++*moved) {
    const int64_t from = trailer - (*moved + 1) * blockSize_;
    if (!CopyBlock(from, from + blockSize_)) return FailWithFileError();
  }
  return true;
}

/// Puts blocks that were moved up back where they were, the lowest first, so that the file holds
/// its old layout again. The trailer, which the highest overwrote, is written by the caller.
void VFileNG64Index::MoveBlocksBack(int64_t moved) {
  const int64_t trailer = GetTrailerPosition();
  for (int64_t i = moved; i >= 1; --i) {
    const int64_t home = trailer - i * blockSize_;
    if (!CopyBlock(home + blockSize_, home)) return;
  }
}

// Keeps the blocks in the file in logical order. With blocks 0, 1 and 5 present, adding 3 gives
// above = 3 - 1 - 1 = 1: block 5 moves from place 2 to 3, and zeros fill place 2. blockCount_
// stays at the old value until then, since the moves and the undo count back from the old trailer
// position.
bool VFileNG64Index::AddBlock(int64_t block) {
  // The block is absent, so the blocks below it number PhysicalOf + 1.
  const int64_t above = block < map_.Highest() ? map_.Count() - map_.PhysicalOf(block) - 1 : 0;
  const BlockMap before = map_;
  if (!map_.MarkPresent(block)) return Fail(kFileSeekError);
  ClearCaches();

  // A failure puts the old layout back, so that the file stays whole for the blocks it had.
  int64_t moved = 0;
  const auto undo = [&] {
    // Saved first, because the header write below can replace lastError_.
    const FileError reason = lastError_;
    MoveBlocksBack(moved);
    map_ = before;
    WriteHeader();
    return Fail(reason);
  };
  if (above > 0 && !MoveBlocksUp(above, &moved)) return undo();

  // Zero means no record, so the new block's entries start out empty.
  const std::vector<uint8_t> zeros(blockSize_, 0);
  const int64_t place = GetTrailerPosition() - above * blockSize_;
  if (!WriteAt(*file_, place, zeros.data(), static_cast<uint32_t>(zeros.size()))) {
    FailWithFileError();
    return undo();
  }
  ++blockCount_;
  return WriteHeader();
}

bool VFileNG64Index::WriteIndex(int64_t record) {
  // Copied before AddBlock, which clears the caches and with them the value to be written.
  const int64_t value = cachedValue_;
  int64_t position = GetIndexPosition(record);
  if (position < 0) {
    if (!AddBlock((record - 1) / kBlockEntries)) return false;
    position = GetIndexPosition(record);
    if (position < 0) return Fail(kFileSeekError);
  }
  // The cache is marked empty during the write, so a failed write can't leave a value there that
  // the file doesn't hold.
  cachedRecord_ = 0;
  if (!WriteAt(*file_, position, &value, static_cast<uint32_t>(width_))) {
    return FailWithFileError();
  }
  cachedRecord_ = record;
  cachedValue_ = value;
  return true;
}

// The value travels to WriteIndex through the entry cache, which belongs to no record meanwhile.
// The highest record number grows only after the entry is written, and only then is a header write
// needed. Position 0 is accepted but reads back as no record.
bool VFileNG64Index::SetFilePosition(int64_t record, int64_t position) {
  if (!file_) return Fail(kFileNotOpen);
  if (record < 1 || position < 0 || position >= limit_) return Fail(kFileSeekError);
  cachedRecord_ = 0;
  cachedValue_ = position;
  if (!WriteIndex(record)) return false;
  if (record > maxRecord_) {
    maxRecord_ = record;
    return WriteHeader();
  }
  return true;
}

int64_t VFileNG64Index::GetFilePosition(int64_t record) {
  if (!file_) {
    Fail(kFileNotOpen);
    return -1;
  }
  if (!IsValidRecordNumber(record)) {
    Fail(kFileSeekError);
    return -1;
  }
  if (IsReservedRecordNumber(record)) return -1;
  // A failed read gives 0, just like an empty entry. For a record in an absent block that is the
  // usual result, and lastError_ is then kFileSeekError.
  return ReadIndex(record) ? cachedValue_ : 0;
}

// Checks the map before it reads, so that a number in an absent block gives false without setting
// an error.
bool VFileNG64Index::EntryOf(int64_t record, int64_t* value) {
  *value = 0;
  if (!IsValidRecordNumber(record) || !map_.IsPresent((record - 1) / kBlockEntries)) return false;
  if (!ReadIndex(record)) return false;
  *value = cachedValue_;
  return true;
}

// Clears the entry to 0. A number out of range or in an absent block has no record already, and
// returning early avoids adding a block just to hold zeros. The highest record number isn't
// lowered here; GetMaxRecordNumber does that when asked to trim.
bool VFileNG64Index::DeleteRecord(int64_t record) {
  if (!file_) return Fail(kFileNotOpen);
  if (!IsValidRecordNumber(record)) return true;
  if (!map_.IsPresent((record - 1) / kBlockEntries)) return true;
  cachedRecord_ = 0;
  cachedValue_ = 0;
  const bool written = WriteIndex(record);
  cachedRecord_ = 0;
  return written;
}

bool VFileNG64Index::RecordExists(int64_t record) {
  int64_t value = 0;
  const bool read = EntryOf(record, &value);
  // A lookup that finds no entry is a plain answer here, so no error is left behind for the
  // caller.
  if (!read) lastError_ = kFileOk;
  return read && value != 0;
}

bool VFileNG64Index::IsLiveRecord(int64_t record) {
  if (!IsValidRecordNumber(record)) return false;
  if (IsReservedRecordNumber(record)) return true;
  int64_t value = 0;
  return EntryOf(record, &value) && value > 0;
}

bool VFileNG64Index::IsValidRecordNumber(int64_t record) const {
  return record >= 1 && record <= InRangeLimit();
}

// Written and reserved numbers both count. The limit is INT32_MAX for the older layout and 2^53
// with big object ids; an index already there gives -1.
int64_t VFileNG64Index::GetNextRecordNumber() const {
  const int64_t highest = InRangeLimit();
  if (!IsBig() ? highest >= INT32_MAX : highest >= kBigObjectIdLimit) return -1;
  return highest + 1;
}

int64_t VFileNG64Index::GetNextLiveRecordNumber(int64_t after) {
  if (after < 0 || !file_) return -1;
  for (int64_t record = after + 1;; ++record) {
    if (!IsValidRecordNumber(record)) return -1;
    if (IsReservedRecordNumber(record)) return record;
    const int64_t block = (record - 1) / kBlockEntries;
    if (!map_.IsPresent(block)) {
      const int64_t nextBlock = map_.NextPresent(block);
      // A reserved number may lie in a block that isn't in the file, so the scan goes on at the
      // nearer of the next present block and the next reserved number.
      const int64_t nextReserved = reserved_ ? reserved_->Members().GetNextSet(record) : -1;
      int64_t next = nextBlock >= 0 ? nextBlock * kBlockEntries + 1 : INT64_MAX;
      if (nextReserved > 0) next = std::min(next, nextReserved);
      if (next == INT64_MAX) return -1;
      // One less than the target, as the loop adds 1. If block 3 is next, its first record is 3073
      // and record becomes 3072.
      record = next - 1;
      continue;
    }
    int64_t value = 0;
    if (EntryOf(record, &value) && value > 0) return record;
  }
}

// Looks only at entries in the file, so reserved numbers don't count, unlike in
// GetNextLiveRecordNumber.
int64_t VFileNG64Index::GetMinRecordNumber() {
  if (!file_) {
    Fail(kFileNotOpen);
    return -1;
  }
  const int64_t lowest = map_.Lowest();
  if (lowest < 0) return -1;
  for (int64_t record = lowest * kBlockEntries + 1; record <= maxRecord_; ++record) {
    const int64_t block = (record - 1) / kBlockEntries;
    if (!map_.IsPresent(block)) {
      const int64_t next = map_.NextPresent(block);
      if (next < 0) return -1;
      record = next * kBlockEntries;
      continue;
    }
    int64_t value = 0;
    if (EntryOf(record, &value) && value > 0) return record;
  }
  return -1;
}

// A reserved number above the highest written one is returned as is, and nothing is trimmed.
// Trimming walks down to the last entry in use and, in write mode, stores the lower number in the
// header.
int64_t VFileNG64Index::GetMaxRecordNumber(bool trim) {
  if (maxReserved_ > maxRecord_) return maxReserved_;
  if (!trim) return maxRecord_;
  int64_t record = maxRecord_;
  while (record > 0) {
    const int64_t block = (record - 1) / kBlockEntries;
    if (!map_.IsPresent(block)) {
      // Continues at the last record of the previous present block: block 1 gives 2 * 1024 = 2048.
      // With none left, -1 gives 0 and ends the loop.
      record = (map_.PreviousPresent(block) + 1) * kBlockEntries;
      continue;
    }
    int64_t value = 0;
    if (EntryOf(record, &value) && value > 0) break;
    --record;
  }
  if (record < maxRecord_ && file_ && mode_ == 1) {
    maxRecord_ = record;
    WriteHeader();
  }
  return record;
}

bool VFileNG64Index::SetMaxRecordNumber(int64_t record) {
  maxRecord_ = record;
  return WriteHeader();
}

int64_t VFileNG64Index::InsertReservedRecordNumber() {
  // One above both the highest written and the highest reserved number: with 10 written and 12
  // reserved, the next is 13.
  const int64_t record = narrow_ ? InRangeLimit() + 1 : GetNextRecordNumber();
  if (record < 0) return -1;
  if (!reserved_) reserved_ = MakeObject<FIDSet>();
  if (!reserved_ || FAILED(reserved_->Add(record))) return -1;
  maxReserved_ = record;
  return record;
}

bool VFileNG64Index::RemoveReservedRecordNumber(int64_t record) {
  if (!reserved_ || !IsReservedRecordNumber(record)) return false;
  if (FAILED(reserved_->Delete(record))) return false;
  // When the last reservation goes, maxReserved_ returns to 0. Until then it stays even if the
  // highest reserved number is removed, so that number isn't handed out again right away.
  if (GetReservedRecordCount() == 0) ReleaseReservedRecordNumbers();
  return true;
}

void VFileNG64Index::ReleaseReservedRecordNumbers() {
  reserved_ = nullptr;
  maxReserved_ = 0;
}

bool VFileNG64Index::IsReservedRecordNumber(int64_t record) const {
  return reserved_ && reserved_->Members().IsSet(record);
}

int64_t VFileNG64Index::GetReservedRecordCount() const {
  return reserved_ ? reserved_->Members().Count() : 0;
}

// Header size and blocks are the same in both layouts, so only header and trailer are rewritten.
// The map has to be converted first, as a version-4 trailer has no plain bit set.
bool VFileNG64Index::UpgradeToBigObjectID() {
  if (IsBig()) return true;
  if (narrow_) return Fail(kFileFailed);
  version_ = 4;
  map_ = map_.ForBigObjectIds();
  return WriteHeader();
}

bool VFileNG64Index::SuspendHeaderUpdates(bool suspend) {
  if (narrow_) return true;
  const bool wasSuspended = suspended_;
  suspended_ = suspend;
  // Writes only when a suspension really ends, on a file open for writing.
  return suspend || !wasSuspended || !file_ || mode_ != 1 || WriteHeader();
}

// Version and width are kept. The counts and the map are reset before WriteHeader, which takes the
// trailer's place from them.
bool VFileNG64Index::Truncate() {
  if (!file_) return Fail(kFileNotOpen);
  if (!file_->SetLength(0)) return FailWithFileError();
  blockCount_ = 0;
  maxRecord_ = 0;
  map_ = BlockMap::EmptyFor(IsBig() ? 4 : 3);
  ReleaseReservedRecordNumbers();
  ClearCaches();
  return WriteHeader();
}

// Changes only the stored name; the file on disk and an open handle are left alone.
void VFileNG64Index::UpdateName(TextView dataPath) { name_ = MakeIndexFileName(dataPath); }

bool VFileNG64Index::DeleteFile() {
  Close();
  if (FileSystemUtil::DeleteFileW(name_)) return true;
  return Fail(FileSystemUtil::GetError());
}

// The stored name changes only after the rename has worked, so it goes on naming the existing file
// on failure.
bool VFileNG64Index::RenameFile(TextView newDataPath) {
  const String target = MakeIndexFileName(newDataPath);
  if (!FileSystemUtil::RenameFile(name_, target)) return Fail(kFileFailed);
  name_ = target;
  return true;
}

// An existing target is deleted first, and if that fails nothing is copied. The copy is made from
// the file on disk, so a header whose update is suspended isn't in it.
bool VFileNG64Index::CopyFile(TextView targetDataPath) {
  const String target = MakeIndexFileName(targetDataPath);
  if (FileSystemUtil::FileExists(target) && !FileSystemUtil::DeleteFileW(target)) {
    return Fail(FileSystemUtil::GetError());
  }
  return FileSystemUtil::CopyFileW(name_, target, false) || Fail(kFileFailed);
}

}  // namespace morvath
