/*
 * Keeps an index tree in a file of equal-sized nodes with a metadata block behind the last one.
 * The block tells how wide keys and object ids are, and the offsets inside a node follow from
 * these widths, so it is read before the root. Freed nodes form a chain through their sibling
 * links and are handed out again before the file grows. Taking from the chain or adding to it
 * marks the metadata as dirty, and `WriteMetadata` saves it later. The root's place is node 1,
 * also after a bulk load that built it elsewhere.
 */
#include "morvath/formats/attribute_index/table_index.h"

#include <cstring>

#include "morvath/model/errors/tables.h"
#include "morvath/model/schema/field.h"
#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/bytes/byte_writer.h"
#include "morvath/platform/framework/containers/block_bitset.h"
#include "morvath/platform/services/event_log.h"

namespace morvath {
namespace {

/// The code page that stands for the process's own.
constexpr uint32_t kThreadAnsiCodePage = 3;

// The metadata block: key info, then marker, levels, entry count and free-list head, then the
// version, which a reader finds in the file's last four bytes.
constexpr uint32_t kSmallVersion = 1;
constexpr uint32_t kBigVersion = 2;
// Key info takes 2 bytes, marker, levels and version 4 each. Count and head add 4 each here, which
// makes 22, and 8 each in the big block, which makes 30.
constexpr int32_t kSmallBlockSize = 22;
constexpr int32_t kBigBlockSize = 30;
constexpr uint32_t kMarker = 1;

// The kinds of key in the top three bits of the key info.
constexpr uint16_t kKindCodePageText = 0;
constexpr uint16_t kKindWideText = 1;
constexpr uint16_t kKindInteger = 2;
constexpr uint16_t kKindReal = 3;
constexpr uint16_t kKeySizeMask = 0x1FFF;

/// Longer text keys were cut.
constexpr int32_t kLongestWholeKey = 159;
/// Fewer keys than this to a node can't make a tree.
constexpr int32_t kLeastKeysPerNode = 3;

}  // namespace

MTIndexNG::MTIndexNG(TextView path, bool bigObjectIds)
    : MTIndex(path, kMTNone, 0, kThreadAnsiCodePage) {
  // The id width is set only after the base is constructed, so the node layout has to be worked
  // out here.
  is64Bit_ = bigObjectIds;
  root_ = 1;
  CalculateMaxKeys();
}

// The base's destructor would close with its own metadata writer.
MTIndexNG::~MTIndexNG() { Close(); }

HRESULT MTIndexNG::Create(MTDataType type, int32_t size) {
  SetDataType(type, size);
  return Open(FileIO::kReadWrite, FileIO::kShareReadWrite, FileIO::kCreateAlways);
}

HRESULT MTIndexNG::Create(IField* field) {
  qeltFieldType type = qeltFieldTypeUnknown;
  int32_t length = 0;
  if (!field) return E_POINTER;
  RETURN_IF_FAILED(field->get_Type(&type));
  RETURN_IF_FAILED(field->get_Length(&length));
  MTDataType dataType = kMTNone;
  switch (type) {
    case qeltFieldTypeSmallInteger:
      dataType = kMTShort;
      break;
    case qeltFieldTypeInteger:
    case qeltFieldTypeOID:
      dataType = kMTLong;
      break;
    case qeltFieldTypeSingle:
      dataType = kMTFloat;
      break;
    case qeltFieldTypeDouble:
    case qeltFieldTypeDate:
    case qeltFieldTypeDateOnly:
    case qeltFieldTypeTimeOnly:
    case qeltFieldTypeTimestampOffset:
      dataType = kMTDouble;
      break;
    case qeltFieldTypeString:
      dataType = kMTWideString;
      break;
    case qeltFieldTypeGUID:
    case qeltFieldTypeGlobalID:
      dataType = kMTString;
      break;
    case qeltFieldTypeBigInteger:
      dataType = kMTInt64;
      break;
    default:
      break;
  }
  return Create(dataType, length);
}

HRESULT MTIndexNG::Truncate() {
  const int64_t count = entryCount_;
  const int64_t head = freeListHead_;
  // Cleared before the base call, so that whatever it reads from these fields describes an empty
  // index. A failure puts the old values back, since the entries may still be there.
  entryCount_ = 0;
  freeListHead_ = 0;
  const HRESULT result = MTIndex::Truncate();
  if (FAILED(result)) {
    entryCount_ = count;
    freeListHead_ = head;
  }
  return result;
}

void MTIndexNG::UpgradeToBigObjectID() {
  // The nodes on the path were laid out for 4-byte ids, so they are dropped before the offsets
  // change.
  DropPath();
  is64Bit_ = true;
  CalculateMaxKeys();
}

// A node is a header, then `maxKeys_` ids or children, then the keys. With a node size of 4096 and
// 4-byte keys, small ids give 4084 / 8 = 510 keys starting at byte 2052; big ids give 4076 / 12 =
// 339 starting at 2732. It must run again after each change of `keySize_` or `is64Bit_`, or nodes
// are read at the wrong offsets.
void MTIndexNG::CalculateMaxKeys() {
  const int32_t header = is64Bit_ ? 20 : 12;
  const int32_t valueSize = is64Bit_ ? 8 : 4;
  maxKeys_ = (GetNodeSize() - header) / (keySize_ + valueSize);
  minKeys_ = maxKeys_ / 2;
  keyOffset_ = valueSize * maxKeys_ + header;
}

HRESULT MTIndexNG::SetupCache() {
  root_ = 1;
  RETURN_IF_FAILED(ReadMetadata());
  CalculateMaxKeys();
  return ReadNode(0, 1);
}

// Packs the kind above 13 bits of size: a 4-byte integer gives 2 << 13 | 4 = 0x4004, an 8-byte
// real 0x6008. Dates share the kind of reals, so an 8-byte `kMTDate` key comes back from
// `SetKeyInfo` as `kMTDouble`.
uint16_t MTIndexNG::KeyInfo() const {
  uint16_t kind = kKindCodePageText;
  switch (dataType_) {
    case kMTWideString:
      kind = kKindWideText;
      break;
    case kMTShort:
    case kMTLong:
    case kMTInt64:
      kind = kKindInteger;
      break;
    case kMTFloat:
    case kMTDouble:
    case kMTDate:
      kind = kKindReal;
      break;
    default:
      break;
  }
  return static_cast<uint16_t>(kind << 13 | (keySize_ & kKeySizeMask));
}

// Checks everything before it assigns, so a refused value leaves the type and size as they were;
// `ReadMetadata` relies on that. For numbers the size picks the type, and other sizes are refused.
bool MTIndexNG::SetKeyInfo(uint16_t keyInfo) {
  const int32_t size = keyInfo & kKeySizeMask;
  MTDataType type = kMTNone;
  switch (keyInfo >> 13) {
    case kKindCodePageText:
      type = kMTString;
      break;
    case kKindWideText:
      type = kMTWideString;
      break;
    case kKindInteger:
      type = size == 2 ? kMTShort : size == 4 ? kMTLong : size == 8 ? kMTInt64 : kMTNone;
      break;
    case kKindReal:
      type = size == 4 ? kMTFloat : size == 8 ? kMTDouble : kMTNone;
      break;
    default:
      break;
  }
  // Text keys never exceed their slot's limit; a larger size is damage, not a wider key.
  if (type == kMTNone || size < 1 || size > kMaxKeySize) return false;
  // Wide characters take two bytes each, so an odd size can't be right.
  if (type == kMTWideString && size % 2 != 0) return false;
  dataType_ = type;
  keySize_ = size;
  keysTruncated_ = (type == kMTString || type == kMTWideString) && size > kLongestWholeKey;
  return true;
}

HRESULT MTIndexNG::ReadMetadata() {
  const int64_t length = FileSize();
  uint32_t version = 0;
  if (length < 4 || !file_.Seek(length - 4) || !file_.ReadExactly(&version, sizeof version)) {
    return length < 4 ? kErrorIndexCorrupt : FileError();
  }
  const int32_t blockSize = version == kSmallVersion ? kSmallBlockSize
                            : version == kBigVersion ? kBigBlockSize
                                                     : 0;
  if (blockSize == 0 || length < blockSize) return kErrorIndexCorrupt;
  uint8_t block[kBigBlockSize] = {};
  if (!file_.Seek(length - blockSize) || !file_.ReadExactly(block, blockSize)) {
    return FileError();
  }

  ByteReader reader(block, size_t(blockSize));
  const uint16_t keyInfo = reader.Read<uint16_t>();
  const uint32_t marker = reader.Read<uint32_t>();
  const uint32_t levels = reader.Read<uint32_t>();
  int64_t count = 0;
  int64_t head = 0;
  if (version == kSmallVersion) {
    count = reader.Read<int32_t>();
    head = reader.Read<uint32_t>();
  } else {
    count = reader.Read<int64_t>();
    head = reader.Read<int64_t>();
  }
  if (marker > kMarker) return kErrorIndexCorrupt;

  // Kept so that a refused block can be undone. When `SetKeyInfo` fails only the id width has
  // changed; when the node turns out too small for a tree, type, size and offsets have changed
  // too.
  const bool was64Bit = is64Bit_;
  const MTDataType oldType = dataType_;
  const int32_t oldSize = keySize_;
  is64Bit_ = version == kBigVersion;
  if (!SetKeyInfo(keyInfo)) {
    is64Bit_ = was64Bit;
    return kErrorIndexCorrupt;
  }
  CalculateMaxKeys();
  if (maxKeys_ < kLeastKeysPerNode) {
    is64Bit_ = was64Bit;
    dataType_ = oldType;
    keySize_ = oldSize;
    CalculateMaxKeys();
    return kErrorIndexCorrupt;
  }
  entryCount_ = std::max<int64_t>(count, 0);
  freeListHead_ = head;
  // The path only shrinks here: levels beyond the stored number can't belong to the tree in the
  // file.
  if (path_.size() > levels) path_.resize(levels);
  metadataDirty_ = false;
  return S_OK;
}

HRESULT MTIndexNG::RefuseMetadataWrite(TextView message) {
  if (EventLog::IsEnabled()) {
    EventLog::Write(EventLog::kError, message, u"Vornast.Index", u"MTIndex", 0, true);
  }
  return E_UNEXPECTED;
}

HRESULT MTIndexNG::WriteMetadata() {
  if (!IsOpened()) return S_OK;
  if (traceFile_) std::fflush(traceFile_);
  // Clean metadata is not written, so a caller that needs the block rewritten must set the flag
  // first, as `PostBulkLoad` does.
  if (!metadataDirty_) return S_OK;
  if (keySize_ == 0) return RefuseMetadataWrite(u"MTIndexNG: WriteMetadata found a key size of 0.");
  if (dataType_ < kMTString || dataType_ > kMTCalendarDate) return E_UNEXPECTED;
  const int64_t length = FileSize();
  if (length < GetNodeSize()) {
    return RefuseMetadataWrite(
        u"MTIndexNG: WriteMetadata require an index with at least the root node.");
  }

  ByteWriter writer;
  writer.Write<uint16_t>(KeyInfo());
  writer.Write<uint32_t>(kMarker);
  writer.Write<uint32_t>(static_cast<uint32_t>(path_.size() % 256));
  if (is64Bit_) {
    writer.Write<int64_t>(entryCount_);
    writer.Write<int64_t>(freeListHead_);
    writer.Write<uint32_t>(kBigVersion);
  } else {
    writer.Write<uint32_t>(static_cast<uint32_t>(entryCount_));
    writer.Write<uint32_t>(static_cast<uint32_t>(freeListHead_));
    writer.Write<uint32_t>(kSmallVersion);
  }
  // Starts at the end of the last whole node, over the old block. With nodes of 4096 bytes, a
  // length of 12310 leaves a remainder of 22, and the write begins at 12288. The new block must
  // not be shorter than the old one, as the version has to end up in the file's last four bytes.
  if (!file_.Seek(length - length % GetNodeSize()) ||
      !file_.Write(writer.Bytes().data(), static_cast<uint32_t>(writer.Size()))) {
    return FileError();
  }
  metadataDirty_ = false;
  return S_OK;
}

// Takes the head of the free list, or else the number behind the last node. If 7 is the head and
// its sibling is 4, the caller gets 7 and 4 becomes the head. Reuse only saves space, so when the
// free node can't be loaded the number to append is returned with S_OK.
HRESULT MTIndexNG::AssignNewNodeIndex(int64_t& number) {
  number = NodeCount() + 1;
  if (freeListHead_ <= 0) return S_OK;
  MTNode* node = nullptr;
  if (FAILED(GetScratchNode(node))) return S_OK;
  if (SUCCEEDED(node->Load(freeListHead_))) {
    if (node->Count() > 0) {
      freeListHead_ = 0;  // the chain is broken; nodes are appended from now on
    } else {
      number = freeListHead_;
      freeListHead_ = node->Sibling();
    }
    metadataDirty_ = true;
  }
  ReleaseScratchNode();
  return S_OK;
}

// The node must be empty: `AssignNewNodeIndex` takes a free node with entries for a broken chain
// and gives up the list, and `Validate` reports it.
void MTIndexNG::AddToFreeList(MTNode& node) {
  node.SetSibling(freeListHead_);
  node.MarkDirty();
  freeListHead_ = node.Number();
  metadataDirty_ = true;
}

HRESULT MTIndexNG::PrepareToGrowTree(int64_t& left, int64_t& right) {
  RETURN_IF_FAILED(AssignNewNodeIndex(right));
  RETURN_IF_FAILED(AssignNewNodeIndex(left));
  // Handing out a number to append doesn't lengthen the file, so two calls in a row can give the
  // same one. With 10 nodes and no free ones both are 11, and right becomes 12.
  if (left == right) right = left + 1;
  return S_OK;
}

HRESULT MTIndexNG::PostBulkLoad() {
  const int64_t nodes = NodeCount();
  if (nodes > 1) {
    // The root, built last, moves to node 1, which the build left free for it.
    RETURN_IF_FAILED(ReadNode(0, nodes));
    MTNode& root = Level(0);
    root.SetNumber(1);
    root.MarkDirty();
    // The root must be in its new place before the file is cut, because the cut removes its old
    // copy. With 9 nodes, node 9 is written as node 1 and 8 nodes remain.
    RETURN_IF_FAILED(root.Write());
    nodeCache_.Forget(nodes);
    if (!file_.SetLength((nodes - 1) * GetNodeSize())) return FileError();
  }
  root_ = 1;
  int32_t level = 0;
  StartWalk();
  // `WriteMetadata` takes the number of levels from `path_`, so the descent to the first entry
  // comes before it.
  RETURN_IF_FAILED(DoSearchFirst(level));
  metadataDirty_ = true;
  return WriteMetadata();
}

bool MTIndexNG::Validate() {
  bool ok = MTIndex::Validate();
  if (!IsOpened() || FAILED(ReadRoot())) return false;

  // Every node in the levels, each level along its chain; a chain that comes back is damage.
  const int64_t nodes = NodeCount();
  BlockBitset inTree;
  int64_t first = root_;
  for (int32_t level = 0; first != 0; ++level) {
    if (level >= kMaxLevels || FAILED(ReadNode(level, first))) return false;
    // Read before the walk along the chain, which replaces the node held for this level.
    const int64_t below = Level(level).IsLeaf() ? 0 : Level(level).LeftChild();
    for (int64_t number = first; number != 0;) {
      bool wasSet = false;
      // One set serves all levels, so a node linked from two levels is found as well as a loop
      // within one.
      if (number > nodes || !inTree.Set(number, &wasSet) || wasSet) return false;
      if (FAILED(ReadNode(level, number))) return false;
      number = Level(level).Sibling();
    }
    first = below;
  }

  BlockBitset freed;
  for (int64_t number = freeListHead_; number > 0;) {
    bool wasSet = false;
    if (number > nodes || !freed.Set(number, &wasSet) || wasSet) return false;
    MTNode* node = nullptr;
    if (FAILED(GetScratchNode(node))) return false;
    const HRESULT loaded = node->Load(number);
    // Both are read before the scratch node is given back, after which it may hold another node.
    const int32_t count = node->Count();
    const int64_t next = node->Sibling();
    ReleaseScratchNode();
    if (FAILED(loaded)) return false;
    // A node that has entries or is also in the tree spoils the result, but the walk goes on; a
    // broken link or a loop, such as 5 to 8 to 5, ends it at once.
    if (count != 0 || inTree.IsSet(number)) ok = false;
    number = next;
  }
  return ok;
}

}  // namespace morvath
