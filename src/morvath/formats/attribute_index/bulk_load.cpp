// Filling an index from many entries at once: they are sorted, and the tree is then built bottom
// up with full nodes, or, when the new entries are few beside the index's own, inserted in order.

#include <cstring>

#include "morvath/formats/attribute_index/bulk_load.h"
#include "morvath/model/errors/tables.h"

namespace morvath {
namespace {

/// The sorter keeps this much in memory and merges in blocks of the other.
constexpr size_t kSortMemoryBytes = 4194304;
constexpr size_t kSortBlockBytes = 1024;

int64_t ValueOf(const ExternalSort::Element& record) { return record.As<int64_t>(); }

const uint8_t* KeyOf(const ExternalSort::Element& record) {
  return static_cast<const uint8_t*>(record.record) + sizeof(int64_t);
}

}  // namespace

// The comparison calls back into this index, so key type, key size and case rule must stay as they
// are until the sorted records have been read. An earlier load is replaced once the new sorter is
// set up; if `Init` fails, `bulkLoad_` keeps what it had.
HRESULT MTIndex::StartBulkLoad(int64_t /*expected*/) {
  if (dataType_ < kMTString || dataType_ > kMTCalendarDate) return E_UNEXPECTED;
  auto state = std::make_unique<BulkLoad>();
  const auto compare = [this](const ExternalSort::Element& a, const ExternalSort::Element& b) {
    const int32_t order = CompareSlotBytes(KeyOf(a), KeyOf(b));
    if (order != 0) return order;
    // Equal keys are ordered by value, because `MTNode::FindKeyValue` searches a node by key and
    // then by value.
    return ValueOf(a) < ValueOf(b) ? -1 : ValueOf(a) > ValueOf(b) ? 1 : 0;
  };
  RETURN_IF_FAILED(state->sorter.Init(compare, kSortMemoryBytes, kSortBlockBytes));
  bulkLoad_ = std::move(state);
  return S_OK;
}

HRESULT MTIndex::BulkInsert(const MTKey& key, int64_t value) {
  if (!bulkLoad_ || dataType_ < kMTString || dataType_ > kMTCalendarDate) return E_UNEXPECTED;
  const bool isText = dataType_ == kMTString || dataType_ == kMTWideString;
  if (isText && !key.GetString()) return E_INVALIDARG;
  ++bulkLoad_->count;
  // The buffer has room for the largest key, but the sorter gets just the used part: a 4-byte key
  // makes a record of 8 + 4 = 12 bytes.
  uint8_t record[sizeof(int64_t) + MTSlotKey::kMaxSize] = {};
  std::memcpy(record, &value, sizeof value);
  // The key goes into the sort as the index will store it, so that the order is the tree's.
  const MTSlotKey slot = SlotKeyOf(key);
  std::memcpy(record + sizeof value, slot.bytes.data(), keySize_);
  return bulkLoad_->sorter.Add(static_cast<uint32_t>(sizeof value + keySize_), record);
}

HRESULT MTIndex::AbortBulkLoad() {
  bulkLoad_.reset();
  return S_OK;
}

// Walks the leaves from the first one along the sibling links until a link is 0. Slots are copied
// as they lie, without decoding, since they already have the form that `BulkInsert` produces.
HRESULT MTIndex::AddExistingToBulkLoad() {
  StartWalk();
  RETURN_IF_FAILED(ReadRoot());
  int32_t level = 0;
  RETURN_IF_FAILED(DoSearchFirst(level));
  MTNode& leaf = Level(level);
  uint8_t record[sizeof(int64_t) + MTSlotKey::kMaxSize] = {};
  for (;;) {
    for (int32_t i = 0; i < leaf.Count(); ++i) {
      const int64_t value = leaf.Value(i);
      std::memcpy(record, &value, sizeof value);
      std::memcpy(record + sizeof value, leaf.KeySlot(i), keySize_);
      RETURN_IF_FAILED(
          bulkLoad_->sorter.Add(static_cast<uint32_t>(sizeof value + keySize_), record));
      ++bulkLoad_->count;
    }
    if (leaf.Sibling() == 0) return S_OK;
    RETURN_IF_FAILED(TakeStep());
    RETURN_IF_FAILED(leaf.Load(leaf.Sibling()));
  }
}

HRESULT MTIndex::FinishBulkLoad(bool keepExisting) {
  if (!bulkLoad_) return E_UNEXPECTED;
  if (keepExisting) {
    RETURN_IF_FAILED(Flush());
    const int64_t nodes = NodeCount();
    // The division gives the full leaves that the new entries would fill. With `maxKeys_` 100,
    // 1000 entries give 10 * 10 = 100: an index of 101 nodes or more takes them one by one, a
    // smaller one is rebuilt. Fewer than 100 entries give 0, which is below any positive node
    // count.
    if (int64_t{bulkLoad_->count / maxKeys_} * 10 < nodes) return FinishBulkLoadIncremental();
    RETURN_IF_FAILED(AddExistingToBulkLoad());
  }
  // The old nodes are lost from here on, so entries to be kept must already be in the sorter. The
  // cache and the path go too, as they describe blocks that the emptied file no longer has.
  nodeCache_.Clear();
  if (!file_.SetLength(0)) return FileError();
  DropPath();
  path_.push_back(std::make_unique<MTNode>(*this));

  // `block` is the number of the last node written, hence one below the start while there is none.
  int64_t block = GetStartBlockForBulkLoad() - 1;
  ResetEntryCount();
  MTNode* leaf = nullptr;
  RETURN_IF_FAILED(GetScratchNode(leaf));
  leaf->Clear();
  // Taking the load over ends it whatever the outcome, while the sorter lives on until the leaves
  // are built.
  const std::unique_ptr<BulkLoad> state = std::move(bulkLoad_);
  HRESULT result = state->sorter.Sort();
  // Results are passed along rather than returned at once, so that the scratch node is released on
  // failure too.
  if (SUCCEEDED(result)) result = BuildLeaves(state->sorter, *leaf, block);
  if (SUCCEEDED(result)) result = BuildUpperLevels(*leaf, block);
  ReleaseScratchNode();
  RETURN_IF_FAILED(result);

  RETURN_IF_FAILED(PostBulkLoad());
  metadataDirty_ = true;
  RETURN_IF_FAILED(WriteMetadata());
  return SetupCache();
}

// The node gets its number without a `Load`, and is marked dirty because `Write` skips a clean
// node.
HRESULT MTIndex::WriteBuiltNode(MTNode& node, int64_t number, int64_t sibling) {
  node.SetNumber(number);
  node.SetSibling(sibling);
  node.MarkDirty();
  return node.Write();
}

// A full leaf is written when one more entry arrives, so the last leaf is known to be last and
// gets sibling 0. With room for 3 keys, 7 entries make leaves of 3, 3 and 1. No entries at all
// still make one empty leaf.
HRESULT MTIndex::BuildLeaves(ExternalSort& sorter, MTNode& leaf, int64_t& block) {
  ExternalSort::Element record;
  for (;;) {
    const HRESULT next = sorter.Next(&record);
    RETURN_IF_FAILED(next);
    if (next == S_FALSE) break;
    if (leaf.Count() == maxKeys_) {
      RETURN_IF_FAILED(WriteBuiltNode(leaf, block + 1, block + 2));
      ++block;
      leaf.Clear();
    }
    IncrementEntryCount();
    MTSlotKey key;
    std::memcpy(key.bytes.data(), KeyOf(record), keySize_);
    leaf.SetPosition(leaf.Count());
    leaf.InsertSlotAt(key, ValueOf(record));
  }
  RETURN_IF_FAILED(WriteBuiltNode(leaf, block + 1, 0));
  ++block;
  return S_OK;
}

// Each pass builds the level above blocks `first` to `last` and stops at a level of one node, so
// the root is the last block. Neighbouring nodes share a child: with room for 2 keys, leaves 1 to
// 7 get parents 8 (children 1, 2, 3), 9 (3, 4, 5) and 10 (5, 6, 7), and then root 11.
HRESULT MTIndex::BuildUpperLevels(MTNode& child, int64_t& block) {
  MTNode& node = Level(0);
  int64_t first = GetStartBlockForBulkLoad();
  int64_t last = block;
  while (first != last) {
    node.Clear();
    node.SetChild(0, first);
    for (int64_t c = first; c < last; ++c) {
      if (node.Count() == maxKeys_) {
        RETURN_IF_FAILED(WriteBuiltNode(node, block + 1, block + 2));
        ++block;
        node.Clear();
        node.SetChild(0, c);
      }
      child.Unload();
      RETURN_IF_FAILED(child.Load(c));
      if (child.Count() == 0) return kErrorIndexCorrupt;
      node.SetPosition(node.Count());
      // The key between two children is the last key of the left one; the value is the block of
      // the right one.
      node.InsertSlotAt(child.LastSlotKey(), c + 1);
    }
    if (node.Count() > 0) {
      RETURN_IF_FAILED(WriteBuiltNode(node, block + 1, 0));
      ++block;
    }
    first = last + 1;
    last = block;
  }
  return S_OK;
}

HRESULT MTIndex::FinishBulkLoadIncremental() {
  const std::unique_ptr<BulkLoad> state = std::move(bulkLoad_);
  if (!state) return E_UNEXPECTED;
  RETURN_IF_FAILED(state->sorter.Sort());
  MTNode probe(*this);
  ExternalSort::Element record;
  for (;;) {
    const HRESULT next = state->sorter.Next(&record);
    RETURN_IF_FAILED(next);
    if (next == S_FALSE) break;
    // The node serves as a decoder: the stored bytes go into its first slot and come back as the
    // `MTKey` that `Insert` takes.
    std::memcpy(probe.KeySlot(0), KeyOf(record), keySize_);
    MTKey key;
    probe.GetKey(0, key);
    // A present entry stays single; any failure ends the load, since the index is then short of
    // entries that the caller believes stored.
    RETURN_IF_FAILED(Insert(key, ValueOf(record)));
  }
  metadataDirty_ = true;
  return WriteMetadata();
}

}  // namespace morvath
