#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "morvath/formats/attribute_index/index_key.h"
#include "morvath/formats/attribute_index/index_node.h"
#include "morvath/formats/attribute_index/node_cache.h"
#include "morvath/model/enums/sql_syntax.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/os/file_io.h"

namespace morvath {

class CodePageConverter;
class ExternalSort;
class MTSearch;
struct IField;

/// An attribute index: a file of fixed-size nodes holding a balanced tree of (key, value) entries,
/// the key a field's value and the value the object id of its row. Entries are ordered by key
/// and, among equal keys, by value.
///
/// This form has no metadata: its type comes from the constructor, its files are big-endian and
/// its root is the last node. One object serves one file, on one thread at a time. Operations
/// answer HRESULTs; a damaged file gives `kErrorIndexCorrupt`.
class MTIndex {
 public:
  static constexpr int32_t kNodeSize = 4096;
  static constexpr int32_t kBigNodeSize = 65536;
  /// Text keys are cut to this many bytes, and `keysTruncated` is set.
  static constexpr int32_t kMaxKeySize = 160;

  MTIndex(TextView path, MTDataType type, int32_t size, uint32_t codePage);
  MTIndex(TextView path, IField* field, MTTypeMap map, uint32_t codePage);
  MTIndex(const MTIndex&) = delete;
  MTIndex& operator=(const MTIndex&) = delete;
  virtual ~MTIndex();

  /// The three values are those of `FileIO::Open`.
  HRESULT Open(uint32_t access, uint32_t share, uint32_t disposition);
  HRESULT Close();
  HRESULT Flush();
  /// Reads the nodes again, for changes that another object or process wrote.
  HRESULT RefreshCache();
  /// Empties the index, opening the file for this if it is closed.
  virtual HRESULT Truncate();
  HRESULT DeleteIndex();
  bool ExistsIndex() const;
  bool IsOpened() const { return file_.IsOpen(); }
  MTDataType GetDataType() const { return dataType_; }
  void SetNoCase(bool noCase) { noCase_ = noCase; }
  bool IsNoCase() const { return noCase_; }
  uint32_t GetCodePage() const { return codePage_; }
  void SetCodePage(uint32_t codePage);
  /// True when text keys were cut, so that equal keys may stand for different values.
  bool AreKeysTruncated() const { return keysTruncated_; }

  // The tree.

  /// Positions the cursor at the first entry whose key is not below `key` (`first`) or above it.
  /// S_FALSE past the last entry.
  HRESULT Search(const MTKey& key, bool first, MTSearch& cursor);
  /// S_FALSE for an empty index.
  HRESULT SearchFirst(MTSearch& cursor);
  /// S_OK when the entry exists, S_FALSE otherwise.
  HRESULT SearchKeyValue(const MTKey& key, int64_t value);
  bool Exists(const MTKey& key, int64_t value);
  bool IsEmpty();
  /// E_FAIL when keys are truncated or during a bulk load; S_FALSE when the index is empty.
  HRESULT GetMinKey(MTKey& key);
  HRESULT GetMaxKey(MTKey& key);
  /// S_FALSE when the entry is present already.
  HRESULT Insert(const MTKey& key, int64_t value);
  /// S_OK also when the entry is absent.
  HRESULT Delete(const MTKey& key, int64_t value);

  /// Adds the values of the entries that satisfy the predicate. S_FALSE instead of S_OK when keys
  /// are truncated: the set may then hold rows whose full value does not match, which the caller
  /// must check.
  HRESULT Search(const std::vector<Variant>& values, qeltSQLPredicates predicate,
                 IFIDSet64* result);

  // Bulk loading: `Insert` only collects the entries until the load ends.

  HRESULT StartBulkLoad(int64_t expected);
  bool IsInBulkLoad() const { return bulkLoad_ != nullptr; }
  /// Builds the tree from the entries, with those present when `keepExisting`. Few new entries
  /// beside many present ones are inserted one by one instead.
  HRESULT FinishBulkLoad(bool keepExisting);
  /// Inserts the collected entries in order. Answers the first failure, after trying them all.
  HRESULT FinishBulkLoadIncremental();
  HRESULT AbortBulkLoad();

  // Diagnostics.

  /// Appends each insert and delete to the file named as the index with ".trace" added.
  void SetTrace(bool on) { traceOn_ = on; }
  /// Applies the operations of a trace file.
  HRESULT ReplayTrace(TextView path);
  /// Checks the tree's structure; never changes the file.
  virtual bool Validate();

 protected:
  friend class MTNode;
  friend class MTSearch;

  static constexpr int32_t kMaxLevels = 64;
  static constexpr int64_t kUncounted = -1;

  virtual bool IsLE() const { return false; }
  virtual void CalculateMaxKeys();
  virtual HRESULT SetupCache();
  virtual HRESULT ReadMetadata();
  /// Reads the header again over nodes already held; when it gives another node layout (node
  /// size, key size or keys per node), the held nodes, sized for the old one, are dropped.
  HRESULT RereadMetadata();
  virtual HRESULT WriteMetadata();
  virtual void ResetEntryCount() {}
  virtual void IncrementEntryCount() {}
  virtual void DecrementEntryCount() {}
  virtual HRESULT AssignNewNodeIndex(int64_t& number);
  virtual void AddToFreeList(MTNode& /*node*/) {}
  virtual HRESULT PrepareToGrowTree(int64_t& left, int64_t& right);
  virtual int64_t GetStartBlockForBulkLoad() const { return 1; }
  virtual HRESULT PostBulkLoad();

  int32_t GetNodeSize() const { return is64Bit_ ? kBigNodeSize : nodeSize_; }
  int32_t GetValueSize() const { return is64Bit_ ? 8 : 4; }
  int32_t GetCountOffset() const { return GetValueSize(); }
  int32_t GetLeftIndexOffset() const { return is64Bit_ ? 12 : 8; }
  int32_t GetValueOffset() const { return is64Bit_ ? 20 : 12; }
  int32_t GetKeyOffset() const { return keyOffset_; }
  int32_t GetMaxKeys() const { return maxKeys_; }
  int32_t GetMinKeys() const { return minKeys_; }
  int32_t GetKeySize() const { return keySize_; }
  int64_t GetRootNodeIndex() const { return root_; }
  bool Is64Bit() const { return is64Bit_; }

  /// Loads node `number` into path level `level`, which may be one past the deepest.
  HRESULT ReadNode(int32_t level, int64_t number);
  MTNode& Level(int32_t level) { return *path_[level]; }
  int32_t LeafLevel() const { return static_cast<int32_t>(path_.size()) - 1; }
  HRESULT Seek(int64_t number);
  HRESULT Read(std::vector<uint8_t>& data);
  HRESULT Write(const std::vector<uint8_t>& data);
  int64_t FileSize();
  /// The whole nodes in the file.
  int64_t NodeCount() { return FileSize() / GetNodeSize(); }
  HRESULT CreateRootNode();
  HRESULT GetScratchNode(MTNode*& node);
  void ReleaseScratchNode();
  void SetDataType(MTDataType type, int32_t size);
  void SetDataType(IField* field, MTTypeMap map);
  HRESULT FileError();
  void DropPath();
  /// Converts a node of a big-endian file, in either direction.
  void SwapNode(std::vector<uint8_t>& data, int32_t count) const;
  /// Forgets other copies of a node that was written.
  void OnNodeWritten(const MTNode& node);
  CodePageConverter* Converter() const;
  std::string EncodeText(TextView text, size_t maxBytes) const;
  TextView DecodeText(const uint8_t* bytes, int32_t size) const;
  /// Writes the key as this index stores it into a slot of `GetKeySize` bytes.
  void EncodeKey(uint8_t* slot, const MTKey& key) const;
  /// The text of a text slot; a wide one keeps its padding without `trim`. Valid until the next
  /// text is read from this index.
  TextView TextOfSlot(const uint8_t* slot, bool trim) const;
  DATE DateOfSlot(const uint8_t* slot) const;
  /// The order of two stored keys, exactly.
  int32_t CompareSlotBytes(const uint8_t* a, const uint8_t* b) const;

  /// Bounds the right-sibling steps of one operation by the nodes in the file, so that a chain
  /// that runs in a circle ends as damage.
  void StartWalk();
  HRESULT TakeStep();

  // The tree operations, which leave one node per level in the path.
  HRESULT DoSearchKey(int32_t& level, const MTKey& key, bool first);
  HRESULT DoSearchKeyValue(int32_t level, int32_t& direction, const MTKey& key, int64_t value);
  HRESULT DoSearchFirst(int32_t& level);
  HRESULT DoInsert(int32_t level, const MTSlotKey& key, int64_t value);
  HRESULT SplitInThree(int32_t level, const MTSlotKey& key, int64_t value);
  HRESULT GrowTree(const MTSlotKey& key, int64_t value);
  HRESULT DoDelete(int32_t level);
  HRESULT DoUpdate(int32_t level, const MTSlotKey& key, int64_t child);
  HRESULT ShrinkTree();
  /// Moves the parent level to the separator of `child`.
  HRESULT FindChildInParent(int32_t level, int64_t child);
  HRESULT Descend(int32_t level, int64_t child);
  HRESULT ReadRoot();
  /// After a failed change, forgets what was not written.
  HRESULT ForgetChangesOnFailure(HRESULT result);
  MTSlotKey SlotKeyOf(const MTKey& key);

  // Bulk loading.
  struct BulkLoad;
  HRESULT BulkInsert(const MTKey& key, int64_t value);
  HRESULT AddExistingToBulkLoad();
  HRESULT BuildLeaves(ExternalSort& sorter, MTNode& leaf, int64_t& block);
  HRESULT BuildUpperLevels(MTNode& child, int64_t& block);
  HRESULT WriteBuiltNode(MTNode& node, int64_t number, int64_t sibling);

  // Predicate searches.
  /// The keys in the index's order.
  std::vector<const MTKey*> SortSearchValues(const std::vector<MTKey>& keys) const;
  HRESULT SearchLike(const MTKey& pattern, IFIDSet64* result);

  // Diagnostics.
  HRESULT Trace(char16_t operation, const MTKey& key, int64_t value);
  bool ValidateNode(int32_t level, MTSlotKey& lastKey);
  HRESULT ReplayLine(TextView line);

  FileIO file_;
  /// The nodes read and written lately, as in the file; cleared wherever the file changes
  /// otherwise (opening, closing, a new length, another writer's changes).
  NodeCache nodeCache_;
  int64_t soughtNode_ = 0;        ///< the node that the last `Seek` went to
  int32_t nodeSize_ = kNodeSize;  ///< outside the 64-bit form
  bool noCase_ = false;
  MTDataType dataType_ = kMTNone;
  int32_t keySize_ = 0;
  int32_t maxKeys_ = 0;
  int32_t minKeys_ = 0;
  int32_t keyOffset_ = 0;
  int64_t root_ = 1;
  uint32_t codePage_ = 0;
  bool keysTruncated_ = false;
  bool is64Bit_ = false;
  bool metadataDirty_ = false;
  std::vector<std::unique_ptr<MTNode>> path_;  ///< element 0 the root
  std::unique_ptr<MTNode> scratch_;
  bool scratchLent_ = false;
  mutable String decoded_;  ///< the last text key read
  mutable std::unique_ptr<CodePageConverter> converter_;
  mutable bool converterOpened_ = false;
  std::unique_ptr<BulkLoad> bulkLoad_;
  int64_t stepsLeft_ = 0;
  int64_t validationsLeft_ = 0;
  bool traceOn_ = false;
  std::FILE* traceFile_ = nullptr;
  String tracePath_;
};

/// A cursor that a search leaves on a leaf of an index: it reads entries forward along the leaves
/// and moves their values into id sets. It stays usable while the index's path is not changed by
/// another operation. Each operation answers S_FALSE at once when the cursor is not positioned.
class MTSearch {
 public:
  MTSearch() = default;

  HRESULT Next(MTKey& key, int64_t& value);
  HRESULT ReadToEnd(IFIDSet64* result);
  /// Adds the values up to the bound, which is included when `inclusive`.
  HRESULT ReadTo(const MTKey& bound, bool inclusive, IFIDSet64* result);
  /// Skips the keys below the bound, or up to it when `inclusive`.
  HRESULT SkipTo(const MTKey& bound, bool inclusive);

  bool IsValid() const { return valid_ && node_; }
  MTNode* Node() const { return node_; }

 private:
  friend class MTIndex;

  void Reset(MTNode* node, bool valid) {
    node_ = node;
    valid_ = valid;
  }
  bool RangeEndsHere(const MTKey& bound, bool inclusive) const;
  HRESULT AddRange(int32_t from, int32_t to, IFIDSet64* result);
  /// Into the right sibling; S_FALSE at the end of the level.
  HRESULT MoveToSibling();

  bool valid_ = false;
  MTNode* node_ = nullptr;
};

}  // namespace morvath
