// Searching, inserting and deleting entries of an attribute index. Insertion keeps nodes full by
// sharing entries with the right neighbour, and otherwise splits two nodes into three; only the
// root splits in two. Every node changed is written before an operation returns.

#include <limits>

#include "morvath/core/values/numeric_order.h"
#include "morvath/formats/attribute_index/attribute_index.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/tables.h"
#include "morvath/platform/framework/errors/conversion_log.h"

namespace morvath {
namespace {

/// The order of the entry at a position against (key, value), exactly.
int32_t CompareEntry(const MTNode& node, int32_t position, const MTKey& key, int64_t value) {
  const int32_t order = node.CompareAt(position, key, false);
  return order != 0 ? order : CompareByValue(node.Value(position), value);
}

}  // namespace

HRESULT MTIndex::ReadRoot() {
  if (!IsOpened()) return E_UNEXPECTED;
  return ReadNode(0, root_);
}

HRESULT MTIndex::Descend(int32_t level, int64_t child) {
  if (child < 1) return kErrorIndexCorrupt;
  return ReadNode(level + 1, child);
}

MTSlotKey MTIndex::SlotKeyOf(const MTKey& key) {
  MTSlotKey slot;
  EncodeKey(slot.bytes.data(), key);
  return slot;
}

// Searches.

HRESULT MTIndex::DoSearchKey(int32_t& level, const MTKey& key, bool first) {
  for (;;) {
    MTNode& node = Level(level);
    if (node.Number() < 1) return kErrorIndexCorrupt;
    if (node.IsLeaf()) break;
    const int32_t count = node.Count();
    int32_t position = 0;
    if (count == 0 || node.CompareAt(0, key, true) > 0) {
      position = 0;
    } else if (node.CompareAt(count - 1, key, true) < 0) {
      position = node.Child(count) != 0 ? count : count - 1;
    } else if (first) {
      position = node.LowerBound(key);
    } else {
      position = node.UpperBound(key) + 1;
    }
    node.SetPosition(position);
    RETURN_IF_FAILED(Descend(level, node.Child(position)));
    ++level;
  }

  MTNode& leaf = Level(level);
  const int32_t count = leaf.Count();
  if (leaf.Sibling() != 0 && count > 0 && leaf.CompareAt(count - 1, key, true) < 0) {
    return kErrorIndexCorrupt;
  }
  if (first) {
    leaf.SetPosition(leaf.LowerBound(key));
  } else {
    leaf.SetPosition(leaf.UpperBound(key));
    RETURN_IF_FAILED(leaf.Next());
  }
  return leaf.Position() < leaf.Count() ? S_OK : S_FALSE;
}

HRESULT MTIndex::DoSearchFirst(int32_t& level) {
  for (;;) {
    MTNode& node = Level(level);
    node.SetPosition(0);
    if (node.IsLeaf()) return node.Count() > 0 ? S_OK : S_FALSE;
    RETURN_IF_FAILED(Descend(level, node.LeftChild()));
    ++level;
  }
}

HRESULT MTIndex::DoSearchKeyValue(int32_t level, int32_t& direction, const MTKey& key,
                                  int64_t value) {
  MTNode& node = Level(level);
  if (node.Number() < 1) return kErrorIndexCorrupt;
  const int32_t count = node.Count();
  if (node.IsLeaf()) {
    // Every leaf of a whole tree lies at its deepest level, where inserts and deletes work.
    if (level != LeafLevel()) return kErrorIndexCorrupt;
    direction = 0;
    if (level > 0 && count > 0 && CompareEntry(node, 0, key, value) > 0) {
      direction = -1;
      node.SetPosition(0);
      return S_FALSE;
    }
    if (level > 0 && count > 0 && CompareEntry(node, count - 1, key, value) < 0) {
      direction = 1;
      node.SetPosition(count);
      return S_FALSE;
    }
    return node.FindKeyValue(key, value) ? S_OK : S_FALSE;
  }

  // Entries with this key can only lie in the children whose separator is that key, and in the
  // child after them; those are searched by halves.
  const int32_t first = node.LowerBound(key, false);
  int32_t last = std::min(node.UpperBound(key, false) + 1, count);
  if (last > first && node.Child(last) == 0) --last;
  int32_t low = first;
  int32_t high = last;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    node.SetPosition(middle);
    RETURN_IF_FAILED(Descend(level, node.Child(middle)));
    int32_t below = 0;
    const HRESULT found = DoSearchKeyValue(level + 1, below, key, value);
    if (FAILED(found) || below == 0) {
      direction = 0;
      return found;
    }
    if (below < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }

  // Not present: it belongs at the start of the child after the gap, or after the last one.
  const int32_t target = low <= last ? low : last;
  node.SetPosition(target);
  RETURN_IF_FAILED(Descend(level, node.Child(target)));
  int32_t below = 0;
  const HRESULT found = DoSearchKeyValue(level + 1, below, key, value);
  direction = low == 0 ? -1 : low > last && last == count ? 1 : 0;
  return found;
}

HRESULT MTIndex::Search(const MTKey& key, bool first, MTSearch& cursor) {
  cursor.Reset(nullptr, false);
  StartWalk();
  RETURN_IF_FAILED(ReadRoot());
  int32_t level = 0;
  const HRESULT result = DoSearchKey(level, key, first);
  cursor.Reset(&Level(level), result == S_OK);
  return result;
}

HRESULT MTIndex::SearchFirst(MTSearch& cursor) {
  cursor.Reset(nullptr, false);
  StartWalk();
  RETURN_IF_FAILED(ReadRoot());
  int32_t level = 0;
  const HRESULT result = DoSearchFirst(level);
  cursor.Reset(&Level(level), result == S_OK);
  return result;
}

HRESULT MTIndex::SearchKeyValue(const MTKey& key, int64_t value) {
  StartWalk();
  RETURN_IF_FAILED(ReadRoot());
  int32_t direction = 0;
  return DoSearchKeyValue(0, direction, key, value);
}

bool MTIndex::Exists(const MTKey& key, int64_t value) { return SearchKeyValue(key, value) == S_OK; }

bool MTIndex::IsEmpty() { return SUCCEEDED(ReadRoot()) && Level(0).Count() == 0; }

HRESULT MTIndex::GetMinKey(MTKey& key) {
  if (keysTruncated_ || IsInBulkLoad()) return E_FAIL;
  StartWalk();
  RETURN_IF_FAILED(ReadRoot());
  if (Level(0).Count() == 0) return S_FALSE;
  int32_t level = 0;
  RETURN_IF_FAILED(DoSearchFirst(level));
  if (Level(level).Count() == 0) return kErrorIndexCorrupt;
  Level(level).GetKey(0, key);
  return S_OK;
}

HRESULT MTIndex::GetMaxKey(MTKey& key) {
  if (keysTruncated_ || IsInBulkLoad()) return E_FAIL;
  StartWalk();
  RETURN_IF_FAILED(ReadRoot());
  if (Level(0).Count() == 0) return S_FALSE;
  int32_t level = 0;
  while (!Level(level).IsLeaf()) {
    MTNode& node = Level(level);
    const int32_t count = node.Count();
    node.SetPosition(node.Child(count) != 0 || count == 0 ? count : count - 1);
    RETURN_IF_FAILED(Descend(level, node.Child(node.Position())));
    ++level;
  }
  MTNode& leaf = Level(level);
  if (leaf.Count() == 0) return kErrorIndexCorrupt;
  leaf.GetKey(leaf.Count() - 1, key);
  return S_OK;
}

// Inserting.

HRESULT MTIndex::Insert(const MTKey& key, int64_t value) {
  Trace(IsInBulkLoad() ? u'B' : u'I', key, value);
  if (!is64Bit_ && (value < 0 || value > std::numeric_limits<uint32_t>::max())) {
    LogOIDConversionError(value);
    return kErrorObjectIdOverflow;
  }
  if (IsInBulkLoad()) return BulkInsert(key, value);

  StartWalk();
  RETURN_IF_FAILED(ReadRoot());
  int32_t direction = 0;
  const HRESULT found = DoSearchKeyValue(0, direction, key, value);
  if (found != S_FALSE) return FAILED(found) ? found : S_FALSE;
  metadataDirty_ = true;
  return ForgetChangesOnFailure(DoInsert(LeafLevel(), SlotKeyOf(key), value));
}

HRESULT MTIndex::ForgetChangesOnFailure(HRESULT result) {
  if (SUCCEEDED(result)) return result;
  // Nodes that were changed but not written would, written later, link to writes that failed.
  // What the file holds is whole, so it is read again.
  for (auto& node : path_) node->Unload();
  ReleaseScratchNode();
  if (SUCCEEDED(RereadMetadata())) metadataDirty_ = true;
  return result;
}

HRESULT MTIndex::FindChildInParent(int32_t level, int64_t child) {
  if (level < 1) return kErrorIndexCorrupt;
  bool found = false;
  RETURN_IF_FAILED(Level(level - 1).FindChild(child, &found));
  return found ? S_OK : kErrorIndexCorrupt;
}

HRESULT MTIndex::DoInsert(int32_t level, const MTSlotKey& key, int64_t value) {
  if (level < 0) return E_UNEXPECTED;
  MTNode& node = Level(level);
  int32_t position = node.Position();
  const bool isLeaf = node.IsLeaf();

  if (node.Count() < maxKeys_) {
    node.InsertSlotAt(key, value);
    RETURN_IF_FAILED(node.Write());
    if (isLeaf) {
      IncrementEntryCount();
    } else if (position == node.Count() - 1) {
      return node.UpdateSiblingChild();
    }
    return S_OK;
  }

  if (level == 0) {
    RETURN_IF_FAILED(GrowTree(key, value));
    if (isLeaf) IncrementEntryCount();
    return S_OK;
  }

  // Share with the right neighbour when it has room to spare.
  const int64_t sibling = node.Sibling();
  if (sibling != 0) {
    MTNode* right = nullptr;
    RETURN_IF_FAILED(GetScratchNode(right));
    HRESULT result = right->Load(sibling);
    const int32_t total = node.Count() + right->Count() + 1;
    if (SUCCEEDED(result) && total > maxKeys_ && total < 2 * maxKeys_ - 1) {
      MTNode::Balance(node, *right);
      const bool intoLeft = position < node.Count();
      if (intoLeft) {
        node.SetPosition(position);
        node.InsertSlotAt(key, value);
        if (!isLeaf) right->SetChild(0, node.Child(node.Count()));
      } else {
        position -= node.Count();
        right->SetPosition(position);
        right->InsertSlotAt(key, value);
      }
      if (isLeaf) IncrementEntryCount();
      // The receiver first: until the giver is written, its entries are there twice, not lost.
      result = right->Write();
      if (SUCCEEDED(result)) result = node.Write();
      const int64_t rightNumber = right->Number();
      ReleaseScratchNode();
      RETURN_IF_FAILED(result);
      const MTSlotKey last = node.LastSlotKey();
      const int64_t number = node.Number();
      RETURN_IF_FAILED(FindChildInParent(level, number));
      RETURN_IF_FAILED(DoUpdate(level - 1, last, number));
      if (!intoLeft) {
        RETURN_IF_FAILED(Level(level).Load(rightNumber));
        Level(level).SetPosition(position);
      }
      return S_OK;
    }
    ReleaseScratchNode();
    RETURN_IF_FAILED(result);
  }
  return SplitInThree(level, key, value);
}

HRESULT MTIndex::SplitInThree(int32_t level, const MTSlotKey& key, int64_t value) {
  MTNode& node = Level(level);
  int32_t position = node.Position();
  const bool isLeaf = node.IsLeaf();

  int64_t middleNumber = 0;
  RETURN_IF_FAILED(AssignNewNodeIndex(middleNumber));

  // The pair is the node and its right neighbour, or, at the end of a level, its left neighbour
  // and the node.
  MTNode* other = nullptr;
  RETURN_IF_FAILED(GetScratchNode(other));
  const auto release = [this](HRESULT result) {
    ReleaseScratchNode();
    return result;
  };
  MTNode* left = &node;
  MTNode* right = other;
  if (node.Sibling() != 0) {
    if (const HRESULT loaded = other->Load(node.Sibling()); FAILED(loaded)) return release(loaded);
  } else {
    if (const HRESULT found = FindChildInParent(level, node.Number()); FAILED(found)) {
      return release(found);
    }
    MTNode& parent = Level(level - 1);
    if (parent.Position() < 1) return release(kErrorIndexCorrupt);
    parent.SetPosition(parent.Position() - 1);
    const int64_t neighbour = parent.Child(parent.Position());
    if (neighbour < 1) return release(kErrorIndexCorrupt);
    if (const HRESULT loaded = other->Load(neighbour); FAILED(loaded)) return release(loaded);
    if (other->Sibling() != node.Number()) return release(kErrorIndexCorrupt);
    left = other;
    right = &node;
    position += other->Count();
  }

  MTNode middle(*this);
  middle.SetNumber(middleNumber);
  middle.SetSibling(right->Number());
  left->SetSibling(middleNumber);
  MTNode::Balance3(*left, middle, *right);

  MTNode* receiver = left;
  if (position >= left->Count() + middle.Count()) {
    receiver = right;
    position -= left->Count() + middle.Count();
  } else if (position >= left->Count()) {
    receiver = &middle;
    position -= left->Count();
  }
  receiver->SetPosition(position);
  receiver->InsertSlotAt(key, value);
  if (!isLeaf) {
    middle.SetChild(0, left->Child(left->Count()));
    right->SetChild(0, middle.Child(middle.Count()));
  }
  if (isLeaf) IncrementEntryCount();

  // The new node first, then the left one that links it in, then the right one.
  HRESULT result = middle.Write();
  if (SUCCEEDED(result)) result = left->Write();
  if (SUCCEEDED(result)) result = right->Write();
  const int64_t leftNumber = left->Number();
  const int64_t receiverNumber = receiver->Number();
  const MTSlotKey leftLast = left->LastSlotKey();
  const MTSlotKey middleLast = middle.LastSlotKey();
  ReleaseScratchNode();
  RETURN_IF_FAILED(result);

  // The parent's entry for the left node comes to name the middle one's last key, and an entry
  // for the left node goes in before it.
  RETURN_IF_FAILED(FindChildInParent(level, leftNumber));
  RETURN_IF_FAILED(DoUpdate(level - 1, middleLast, leftNumber));
  RETURN_IF_FAILED(DoInsert(level - 1, leftLast, middleNumber));
  RETURN_IF_FAILED(WriteMetadata());
  RETURN_IF_FAILED(Level(level).Load(receiverNumber));
  Level(level).SetPosition(position);
  return S_OK;
}

HRESULT MTIndex::GrowTree(const MTSlotKey& key, int64_t value) {
  const int64_t oldRoot = root_;
  int64_t leftNumber = 0;
  int64_t rightNumber = 0;
  RETURN_IF_FAILED(PrepareToGrowTree(leftNumber, rightNumber));

  MTNode& left = Level(0);
  int32_t position = left.Position();
  MTNode* right = nullptr;
  RETURN_IF_FAILED(GetScratchNode(right));
  right->Clear();
  right->SetNumber(rightNumber);
  left.SetNumber(leftNumber);
  left.SetSibling(rightNumber);
  left.MarkDirty();
  MTNode::Balance(left, *right);
  if (position < left.Count()) {
    left.SetPosition(position);
    left.InsertSlotAt(key, value);
    if (!left.IsLeaf()) right->SetChild(0, left.Child(left.Count()));
  } else {
    right->SetPosition(position - left.Count());
    right->InsertSlotAt(key, value);
  }
  const MTSlotKey leftLast = left.LastSlotKey();
  if (static_cast<int32_t>(path_.size()) >= kMaxLevels) {
    ReleaseScratchNode();
    return kErrorIndexCorrupt;
  }
  auto root = std::make_unique<MTNode>(*this);
  root->Clear();
  root->SetNumber(root_);
  root->SetChild(0, leftNumber);
  root->SetPosition(0);
  root->InsertSlotAt(leftLast, rightNumber);

  // Until the node that gives entries away is written, they are there twice rather than lost.
  // Where that node keeps the old root's place, the new root is written before either half, since
  // a file without metadata takes its last node for the root.
  HRESULT result = S_OK;
  if (leftNumber == oldRoot) {
    result = root->Write();
    if (SUCCEEDED(result)) result = right->Write();
    if (SUCCEEDED(result)) result = left.Write();
  } else {
    result = right->Write();
    if (SUCCEEDED(result)) result = left.Write();
    if (SUCCEEDED(result)) result = root->Write();
  }
  ReleaseScratchNode();
  RETURN_IF_FAILED(result);
  path_.insert(path_.begin(), std::move(root));
  return WriteMetadata();
}

HRESULT MTIndex::DoUpdate(int32_t level, const MTSlotKey& key, int64_t /*child*/) {
  MTNode& node = Level(level);
  const int32_t position = node.Position();
  if (position < 0 || position >= node.Count()) return kErrorIndexCorrupt;
  node.SetSlotKey(position, key);
  node.MarkDirty();
  RETURN_IF_FAILED(node.Write());
  if (position != node.Count() - 1 || level == 0 || node.Sibling() == 0) return S_OK;
  const MTSlotKey last = node.LastSlotKey();
  const int64_t number = node.Number();
  RETURN_IF_FAILED(FindChildInParent(level, number));
  return DoUpdate(level - 1, last, number);
}

// Deleting.

HRESULT MTIndex::Delete(const MTKey& key, int64_t value) {
  if (IsInBulkLoad()) return E_UNEXPECTED;
  Trace(u'D', key, value);
  StartWalk();
  RETURN_IF_FAILED(ReadRoot());
  int32_t direction = 0;
  const HRESULT found = DoSearchKeyValue(0, direction, key, value);
  if (found != S_OK) return FAILED(found) ? found : S_OK;
  metadataDirty_ = true;
  return ForgetChangesOnFailure(DoDelete(LeafLevel()));
}

HRESULT MTIndex::DoDelete(int32_t level) {
  MTNode& node = Level(level);
  const int32_t position = node.Position();
  if (position < 0 || position >= node.Count()) return kErrorIndexCorrupt;
  const bool last = position == node.Count() - 1;
  node.RemoveAt(position);
  node.SetPosition(std::min(position, node.Count()));
  const bool isLeaf = node.IsLeaf();

  if ((node.Sibling() == 0 || node.Count() >= minKeys_) && !last) {
    RETURN_IF_FAILED(node.Write());
    if (isLeaf) DecrementEntryCount();
    return S_OK;
  }
  if (level == 0) {
    if (node.Count() > 0 || isLeaf) {
      RETURN_IF_FAILED(node.Write());
      if (isLeaf) DecrementEntryCount();
      return S_OK;
    }
    return ShrinkTree();
  }
  if (last && !isLeaf) RETURN_IF_FAILED(node.UpdateSiblingChild());

  bool merged = false;
  if (node.Count() < minKeys_ && node.Sibling() != 0) {
    MTNode* right = nullptr;
    RETURN_IF_FAILED(GetScratchNode(right));
    HRESULT result = right->Load(node.Sibling());
    if (SUCCEEDED(result)) {
      if (node.Count() + right->Count() <= maxKeys_) {
        node.Append(*right, 0, right->Count());
        node.SetSibling(right->Sibling());
        right->Clear();
        AddToFreeList(*right);
        merged = true;
      } else {
        MTNode::Balance(node, *right);
      }
      result = node.Write();
      if (SUCCEEDED(result)) result = right->Write();
    }
    ReleaseScratchNode();
    RETURN_IF_FAILED(result);
  }

  if (node.Count() == 0 && node.Sibling() == 0) {
    // The last node of its level went empty: it goes, and its left neighbour ends the level.
    RETURN_IF_FAILED(FindChildInParent(level, node.Number()));
    MTNode& parent = Level(level - 1);
    if (parent.Count() < 1) return kErrorIndexCorrupt;
    node.Clear();
    AddToFreeList(node);
    RETURN_IF_FAILED(node.Write());
    parent.SetPosition(parent.Count() - 1);
    RETURN_IF_FAILED(node.Load(parent.Child(parent.Position())));
    node.SetSibling(0);
    node.MarkDirty();
    merged = true;
  }

  RETURN_IF_FAILED(node.Write());
  if (isLeaf) DecrementEntryCount();
  if (node.Sibling() == 0 && !merged) return S_OK;

  const MTSlotKey lastKey = node.LastSlotKey();
  const int64_t number = node.Number();
  RETURN_IF_FAILED(FindChildInParent(level, number));
  return merged ? DoDelete(level - 1) : DoUpdate(level - 1, lastKey, number);
}

HRESULT MTIndex::ShrinkTree() {
  MTNode& root = Level(0);
  RETURN_IF_FAILED(root.Write());
  const int64_t child = root.LeftChild();
  if (path_.size() < 2 || child < 1) return kErrorIndexCorrupt;
  RETURN_IF_FAILED(Level(1).Load(child));
  path_.erase(path_.begin());

  MTNode& top = Level(0);
  const int64_t oldNumber = top.Number();
  top.SetNumber(root_);
  top.MarkDirty();
  RETURN_IF_FAILED(top.Write());

  MTNode* freed = nullptr;
  RETURN_IF_FAILED(GetScratchNode(freed));
  freed->Clear();
  freed->SetNumber(oldNumber);
  AddToFreeList(*freed);
  const HRESULT result = freed->Write();
  ReleaseScratchNode();
  RETURN_IF_FAILED(result);
  return WriteMetadata();
}

}  // namespace morvath
