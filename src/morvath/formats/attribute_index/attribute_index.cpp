/*
 * Manages the file beneath a balanced tree: key layout, opening and closing, node input and
 * output, and the numbering of new nodes. The constructor fixes the key type, from which the node
 * layout follows; Open then finds the root from the file's length and loads a path down to the
 * first leaf. Nodes in path_ reach the file through Seek followed by Read or Write, with
 * nodeCache_ in between. Because the root has to stay the last node, the methods that hand out
 * node numbers move it along as the file grows.
 */
#include "morvath/formats/attribute_index/attribute_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "morvath/formats/attribute_index/bulk_load.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/schema/field.h"
#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/locale/code_page_converter.h"

namespace morvath {
namespace {

/// The longest file, in nodes, that an index may have.
constexpr int64_t kMaxNodes = 0x7FFFFFFF;
/// The code page that stands for the process's own.
constexpr uint32_t kThreadAnsiCodePage = 3;
/// What text keys are read and written in when the code page is unknown here.
constexpr uint32_t kWesternCodePage = 1252;
/// Decoded text keys hold at most this many units.
constexpr size_t kMaxDecodedUnits = 161;

// Copies through a local value because the bytes need not be aligned for T.
template <class T>
void SwapAll(uint8_t* bytes, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    T value;
    std::memcpy(&value, bytes + sizeof(T) * i, sizeof value);
    value = SwapBytes(value);
    std::memcpy(bytes + sizeof(T) * i, &value, sizeof value);
  }
}

}  // namespace

MTIndex::MTIndex(TextView path, MTDataType type, int32_t size, uint32_t codePage)
    : file_(path), codePage_(codePage) {
  // During construction the virtual CalculateMaxKeys resolves to this class's version, so a
  // derived class with another layout has to calculate its own afterwards.
  SetDataType(type, size);
}

MTIndex::MTIndex(TextView path, IField* field, MTTypeMap map, uint32_t codePage)
    : file_(path), codePage_(codePage) {
  SetDataType(field, map);
}

MTIndex::~MTIndex() {
  // By now a derived part is gone and Close reaches this class's WriteMetadata, so a derived class
  // that stores metadata has to close in its own destructor.
  Close();
  if (traceFile_) std::fclose(traceFile_);
}

void MTIndex::SetCodePage(uint32_t codePage) {
  codePage_ = codePage;
  // Drops the old converter so that the next text key opens one for the new code page.
  converter_.reset();
  converterOpened_ = false;
}

void MTIndex::SetDataType(MTDataType type, int32_t size) {
  dataType_ = type;
  keysTruncated_ = false;
  switch (type) {
    case kMTString:
      keySize_ = std::max(size, 0);
      if (size > kMaxKeySize) {
        keySize_ = kMaxKeySize;
        keysTruncated_ = true;
      }
      break;
    case kMTWideString:
      keySize_ = 2 * std::max(size, 0);
      // The size counts two-byte units: 100 units would need 200 bytes, so the key is cut to 160
      // bytes and marked as truncated.
      if (size > kMaxKeySize / 2) {
        keySize_ = kMaxKeySize;
        keysTruncated_ = true;
      }
      break;
    case kMTShort:
      keySize_ = 2;
      break;
    case kMTLong:
    case kMTFloat:
      keySize_ = 4;
      break;
    case kMTInt64:
    case kMTDouble:
    case kMTDate:
    case kMTDayNumber:
    case kMTCalendarDate:
      keySize_ = 8;
      break;
    default:
      dataType_ = kMTNone;
      keySize_ = 0;
      break;
  }
  metadataDirty_ = true;
  CalculateMaxKeys();
}

void MTIndex::SetDataType(IField* field, MTTypeMap map) {
  qeltFieldType type = qeltFieldTypeUnknown;
  int32_t length = 0;
  if (!field || FAILED(field->get_Type(&type)) || FAILED(field->get_Length(&length))) {
    return SetDataType(kMTNone, 0);
  }
  switch (type) {
    case qeltFieldTypeSmallInteger:
      return SetDataType(kMTShort, 2);
    case qeltFieldTypeInteger:
    case qeltFieldTypeOID:
      return SetDataType(kMTLong, 4);
    case qeltFieldTypeSingle:
      return SetDataType(kMTFloat, 4);
    case qeltFieldTypeDouble:
      return SetDataType(kMTDouble, 8);
    case qeltFieldTypeBigInteger:
      return SetDataType(kMTInt64, 8);
    case qeltFieldTypeGUID:
    case qeltFieldTypeGlobalID:
      return SetDataType(kMTString, length);
    case qeltFieldTypeString: {
      const int32_t limit = map == kMTTypeMapCalendar    ? kMaxKeySize
                            : map == kMTTypeMapDayNumber ? kMaxKeySize / 2
                                                         : length;
      // The flag is set after this call because the call resets it. With the day-number map a
      // field of length 100 gets 80-byte keys; the call sees nothing cut, so the next line has to
      // record it.
      SetDataType(kMTString, std::min(length, limit));
      if (length > limit || length > kMaxKeySize) keysTruncated_ = true;
      return;
    }
    case qeltFieldTypeDate:
      return SetDataType(map == kMTTypeMapCalendar    ? kMTCalendarDate
                         : map == kMTTypeMapDayNumber ? kMTDayNumber
                                                      : kMTDate,
                         8);
    default:
      return SetDataType(kMTNone, 0);
  }
}

// Works in four-byte words, with one word per entry for the value. A 4-byte key gives (1024 - 4) /
// 2 - 1 = 509 keys, at least 254, and keys from byte 2052, which end at 4088 of 4096. A 12-byte
// key gives 254, lowered to 253: an odd maximum is one entry with minKeys_ on either side.
void MTIndex::CalculateMaxKeys() {
  const int32_t words = (keySize_ + 3) / 4;
  maxKeys_ = (GetNodeSize() / 4 - 4) / (words + 1) - 1;
  if (maxKeys_ % 2 == 0) --maxKeys_;
  minKeys_ = maxKeys_ / 2;
  keyOffset_ = 4 * maxKeys_ + 16;
}

// The file.

HRESULT MTIndex::FileError() {
  const HRESULT result = ToResult(file_.GetLastError());
  // Keeps a failed file call from being reported as success when the last error converts to a
  // success code.
  return FAILED(result) ? result : E_FAIL;
}

int64_t MTIndex::FileSize() {
  int64_t length = 0;
  return file_.GetLength(&length) ? length : 0;
}

HRESULT MTIndex::Open(uint32_t access, uint32_t share, uint32_t disposition) {
  if (IsOpened()) Close();
  nodeCache_.Clear();
  if (!file_.Open(access, share, disposition)) return FileError();
  // The limit is a 64-bit product, as it lies far beyond 32 bits.
  if (FileSize() > kMaxNodes * GetNodeSize()) {
    file_.Close();
    return E_FAIL;
  }
  if (FileSize() == 0 || disposition == FileIO::kCreateNew ||
      disposition == FileIO::kCreateAlways) {
    const HRESULT created = CreateRootNode();
    if (FAILED(created)) {
      file_.Close();
      return created;
    }
  }
  if (const HRESULT setup = SetupCache(); FAILED(setup)) {
    DropPath();
    file_.Close();
    return setup;
  }
  if (dataType_ == kMTNone || keySize_ == 0) return E_UNEXPECTED;
  path_.reserve(16);
  tracePath_ = String(file_.GetFilePath()) + u".trace";
  return S_OK;
}

HRESULT MTIndex::CreateRootNode() {
  if (path_.empty()) path_.push_back(std::make_unique<MTNode>(*this));
  // Level 0 is reused when a path exists. Node 1 lies at the start of the file.
  MTNode& root = Level(0);
  root.Clear();
  root.SetNumber(1);
  root.SetPosition(0);
  RETURN_IF_FAILED(root.Write());
  root_ = 1;
  metadataDirty_ = true;
  return WriteMetadata();
}

HRESULT MTIndex::SetupCache() {
  // The order matters: the metadata gives root_, the root is loaded into level 0, and the search
  // goes down from there.
  RETURN_IF_FAILED(ReadMetadata());
  RETURN_IF_FAILED(ReadNode(0, root_));
  int32_t level = 0;
  StartWalk();
  return DoSearchFirst(level);
}

HRESULT MTIndex::ReadMetadata() {
  // A file of 20480 bytes holds five nodes of 4096, so the root is node 5. Division drops an
  // incomplete node at the end, and the root is at least 1.
  root_ = std::max<int64_t>(1, FileSize() / GetNodeSize());
  metadataDirty_ = false;
  return S_OK;
}

HRESULT MTIndex::WriteMetadata() {
  // Nothing needs storing here, since the root follows from the file's length.
  metadataDirty_ = false;
  return S_OK;
}

HRESULT MTIndex::Close() {
  HRESULT result = S_OK;
  if (IsOpened()) {
    // A failed write does not stop the others; the first failure is the one returned, and the file
    // is closed in either case.
    for (auto& node : path_) {
      if (const HRESULT written = node->Write(); FAILED(written) && SUCCEEDED(result)) {
        result = written;
      }
    }
    if (const HRESULT written = WriteMetadata(); FAILED(written) && SUCCEEDED(result)) {
      result = written;
    }
    file_.Close();
  }
  nodeCache_.Clear();
  DropPath();
  bulkLoad_.reset();
  if (traceFile_) {
    std::fclose(traceFile_);
    traceFile_ = nullptr;
  }
  return result;
}

void MTIndex::DropPath() {
  // Unwritten changes in these nodes are lost, and cursors hold bare pointers to them, so no
  // cursor may be used afterwards.
  path_.clear();
  scratch_.reset();
  scratchLent_ = false;
}

HRESULT MTIndex::Flush() {
  // Unlike Close, this stops at the first failure.
  for (auto& node : path_) RETURN_IF_FAILED(node->Write());
  return WriteMetadata();
}

HRESULT MTIndex::RefreshCache() {
  // With metadata still to be written, reading it again would overwrite this object's own state.
  if (!IsOpened() || metadataDirty_) return S_OK;
  nodeCache_.Clear();
  for (auto& node : path_) node->Unload();
  if (const HRESULT read = RereadMetadata(); FAILED(read)) {
    Close();
    return read;
  }
  return S_OK;
}

HRESULT MTIndex::RereadMetadata() {
  const int32_t nodeSize = GetNodeSize();
  const int32_t keySize = keySize_;
  const int32_t maxKeys = maxKeys_;
  const HRESULT result = ReadMetadata();
  // Compared even after a failed read, which may have changed part of the layout already.
  if (GetNodeSize() != nodeSize || keySize_ != keySize || maxKeys_ != maxKeys) DropPath();
  return result;
}

HRESULT MTIndex::Truncate() {
  const bool opened = !IsOpened();
  // Opens the file directly, because Open would first read the tree that is about to be discarded.
  if (opened && !file_.Open(FileIO::kReadWrite, FileIO::kShareReadWrite, FileIO::kOpenExisting)) {
    return S_OK;
  }
  nodeCache_.Clear();
  HRESULT result = file_.SetLength(0) ? S_OK : FileError();
  if (SUCCEEDED(result)) {
    // The old nodes have to go before the new root is made, or a later Close could write them into
    // the emptied file.
    DropPath();
    bulkLoad_.reset();
    result = CreateRootNode();
  }
  if (SUCCEEDED(result)) result = SetupCache();
  if (SUCCEEDED(result)) {
    metadataDirty_ = true;
    result = WriteMetadata();
  }
  if (opened) Close();
  return result;
}

HRESULT MTIndex::DeleteIndex() {
  DropPath();
  return file_.Delete() ? S_OK : FileError();
}

bool MTIndex::ExistsIndex() const { return file_.Exists(); }

// A level may be at most one below the deepest held. The depth check ends a descent whose child
// numbers run in a circle: with three nodes in the file, level 4 is refused.
HRESULT MTIndex::ReadNode(int32_t level, int64_t number) {
  if (level < 0 || level > static_cast<int32_t>(path_.size())) return E_UNEXPECTED;
  if (level == static_cast<int32_t>(path_.size())) {
    // No tree is deeper than it has nodes, and none of ours comes near this depth.
    if (level >= kMaxLevels || level > NodeCount()) return kErrorIndexCorrupt;
    path_.push_back(std::make_unique<MTNode>(*this));
  }
  return Level(level).Load(number);
}

// Numbers start at 1, so node 3 lies at byte 8192 with 4096-byte nodes. Call this before each Read
// or Write: a transfer moves the file position on, but soughtNode_ stays.
HRESULT MTIndex::Seek(int64_t number) {
  soughtNode_ = 0;
  if (!IsOpened()) return E_UNEXPECTED;
  if (number < 1 || number > kMaxNodes) return kErrorIndexCorrupt;
  if (!file_.Seek((number - 1) * GetNodeSize())) return FileError();
  soughtNode_ = number;
  return S_OK;
}

HRESULT MTIndex::Read(std::vector<uint8_t>& data) {
  if (!IsOpened()) return E_UNEXPECTED;
  if (nodeCache_.Find(soughtNode_, data)) return S_OK;
  uint32_t read = 0;
  if (!file_.Read(data.data(), static_cast<uint32_t>(data.size()), &read)) return FileError();
  // The caller sizes the buffer to a whole node. A short read, as past the end of the file, is an
  // error and is not cached.
  if (read != data.size()) return kErrorFileIO;
  nodeCache_.Keep(soughtNode_, data);
  return S_OK;
}

HRESULT MTIndex::Write(const std::vector<uint8_t>& data) {
  if (!IsOpened()) return E_UNEXPECTED;
  // Whatever reached the file of a failed write, the node is read from there again.
  nodeCache_.Forget(soughtNode_);
  uint32_t written = 0;
  if (!file_.Write(data.data(), static_cast<uint32_t>(data.size()), &written)) {
    return FileError();
  }
  if (written != data.size()) return kErrorFileIO;
  nodeCache_.Keep(soughtNode_, data);
  return S_OK;
}

void MTIndex::OnNodeWritten(const MTNode& node) {
  // Another copy of the same node is out of date now.
  for (auto& other : path_) {
    // A copy with unwritten changes is left alone, because unloading it would lose them.
    if (other.get() != &node && other->Number() == node.Number() && !other->IsDirty()) {
      other->Unload();
    }
  }
  if (scratch_ && scratch_.get() != &node && scratch_->Number() == node.Number() &&
      !scratch_->IsDirty()) {
    scratch_->Unload();
  }
}

HRESULT MTIndex::GetScratchNode(MTNode*& node) {
  node = nullptr;
  // There is one scratch node, so a second request before ReleaseScratchNode fails. Pair each
  // successful request with a release.
  if (scratchLent_) return E_UNEXPECTED;
  if (!scratch_) scratch_ = std::make_unique<MTNode>(*this);
  scratchLent_ = true;
  node = scratch_.get();
  return S_OK;
}

void MTIndex::ReleaseScratchNode() {
  scratchLent_ = false;
  if (scratch_) scratch_->Unload();
}

void MTIndex::StartWalk() { stepsLeft_ = kUncounted; }

// The first step sets the allowance: with three nodes, four steps pass and the fifth is damage.
// That refusal leaves -1, which is kUncounted, so a caller has to stop there; another step would
// start a new count.
HRESULT MTIndex::TakeStep() {
  if (stepsLeft_ == kUncounted) stepsLeft_ = NodeCount() + 1;
  return stepsLeft_-- > 0 ? S_OK : kErrorIndexCorrupt;
}

void MTIndex::SwapNode(std::vector<uint8_t>& data, int32_t count) const {
  // Three header words come before the values, hence count + 3. The count is passed in because the
  // one in the data changes byte order with this very swap.
  SwapAll<uint32_t>(data.data(), count + 3);
  uint8_t* keys = data.data() + keyOffset_;
  switch (dataType_) {
    case kMTShort:
    case kMTLong:
      return SwapAll<uint32_t>(keys, count);
    case kMTInt64:
      return SwapAll<uint64_t>(keys, count);
    case kMTFloat:
      return SwapAll<uint32_t>(keys, count);
    case kMTDouble:
    case kMTDate:
      return SwapAll<uint64_t>(keys, count);
    default:
      return;  // text
  }
}

CodePageConverter* MTIndex::Converter() const {
  if (!converterOpened_) {
    // Set before the attempt, so that a failure is not repeated for each key. If neither code page
    // opens, the converter stays null and texts encode and decode as empty.
    converterOpened_ = true;
    const uint32_t codePage =
        codePage_ == 0 || codePage_ == kThreadAnsiCodePage ? AnsiCodePageOf() : codePage_;
    auto opened = CodePageConverter::Open(codePage);
    if (!opened) opened = CodePageConverter::Open(kWesternCodePage);
    if (opened) converter_ = std::make_unique<CodePageConverter>(std::move(*opened));
  }
  return converter_.get();
}

std::string MTIndex::EncodeText(TextView text, size_t maxBytes) const {
  CodePageConverter* converter = Converter();
  return converter ? converter->Encode(text, maxBytes) : std::string();
}

TextView MTIndex::DecodeText(const uint8_t* bytes, int32_t size) const {
  CodePageConverter* converter = Converter();
  decoded_ = converter ? converter->Decode({reinterpret_cast<const char*>(bytes), size_t(size)})
                       : String();
  // Keys set up by SetDataType have at most 160 bytes, so the limit for them is 161 units.
  const size_t limit = std::max<size_t>(kMaxDecodedUnits, keySize_);
  if (decoded_.size() > limit) decoded_.resize(limit);
  return decoded_;
}

// What this form does where the form with metadata does more.

HRESULT MTIndex::AssignNewNodeIndex(int64_t& number) {
  // The new node takes the root's place, and the root moves on so that it stays the last node.
  number = root_;
  ++root_;
  MTNode& root = Level(0);
  root.SetNumber(root_);
  root.MarkDirty();
  return root.Write();
}

HRESULT MTIndex::PrepareToGrowTree(int64_t& left, int64_t& right) {
  // With the root at 5, the halves get 5 and 6 and the root 7. These are only numbers; the file
  // has to receive node 7 as its last for the root to be found again.
  left = root_;
  right = root_ + 1;
  root_ += 2;
  return S_OK;
}

HRESULT MTIndex::PostBulkLoad() {
  // Relies on the load having written the top node last.
  root_ = std::max<int64_t>(1, NodeCount());
  return ReadNode(0, root_);
}

}  // namespace morvath
