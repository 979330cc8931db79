/*
 * Walks the entries of an index in key order, from one leaf to its right sibling, and adds their
 * values to an id set. ReadTo and SkipTo leave the position behind what they dealt with, so calls
 * can be chained to read some ranges and leave out others. The node belongs to the index, which
 * must outlive the cursor.
 */
#include "morvath/formats/attribute_index/attribute_index.h"

namespace morvath {

HRESULT MTSearch::Next(MTKey& key, int64_t& value) {
  if (!IsValid()) return S_FALSE;
  value = node_->Value(node_->Position());
  node_->GetKey(node_->Position(), key);
  // The entry is copied out before the move, so the last one still comes back with S_OK and only
  // the call after it gives S_FALSE.
  const HRESULT moved = node_->Next();
  valid_ = moved == S_OK;
  return FAILED(moved) ? moved : S_OK;
}

HRESULT MTSearch::MoveToSibling() {
  const int64_t sibling = node_->Sibling();
  if (sibling == 0) {
    node_->SetPosition(node_->Count());
    return S_FALSE;
  }
  RETURN_IF_FAILED(node_->Write());
  RETURN_IF_FAILED(node_->Owner().TakeStep());
  return node_->Load(sibling);
}

HRESULT MTSearch::AddRange(int32_t from, int32_t to, IFIDSet64* result) {
  if (!result) return E_POINTER;
  for (int32_t i = from; i <= to; ++i) RETURN_IF_FAILED(result->Add(node_->Value(i)));
  return S_OK;
}

HRESULT MTSearch::ReadToEnd(IFIDSet64* result) {
  if (!IsValid()) return S_FALSE;
  node_->Owner().StartWalk();
  for (;;) {
    if (node_->Position() < node_->Count()) {
      RETURN_IF_FAILED(AddRange(node_->Position(), node_->Count() - 1, result));
      node_->SetPosition(node_->Count());
    }
    const HRESULT moved = MoveToSibling();
    if (moved != S_OK) return FAILED(moved) ? moved : S_OK;
  }
}

bool MTSearch::RangeEndsHere(const MTKey& bound, bool inclusive) const {
  const int32_t count = node_->Count();
  if (count == 0) return false;
  // Equal keys may run on into the sibling: with a last key of 7 and bound 7, an inclusive range
  // goes on and an exclusive one ends here.
  const int32_t order = node_->CompareAt(count - 1, bound, true);
  return order > 0 || (order == 0 && !inclusive);
}

HRESULT MTSearch::ReadTo(const MTKey& bound, bool inclusive, IFIDSet64* result) {
  if (!IsValid()) return S_FALSE;
  node_->Owner().StartWalk();
  if (node_->Position() >= node_->Count()) {
    const HRESULT moved = MoveToSibling();
    if (moved != S_OK) return FAILED(moved) ? moved : S_OK;
  }
  while (!RangeEndsHere(bound, inclusive)) {
    if (node_->Position() < node_->Count()) {
      RETURN_IF_FAILED(AddRange(node_->Position(), node_->Count() - 1, result));
    }
    const HRESULT moved = MoveToSibling();
    if (moved != S_OK) return FAILED(moved) ? moved : S_OK;
  }
  // With keys 3, 5, 5, 8 and bound 5, an inclusive read from position 0 ends at 2 and leaves
  // position 3; an exclusive one ends at 0 and leaves 1.
  const int32_t last = inclusive ? node_->UpperBound(bound) : node_->LowerBound(bound) - 1;
  if (last >= node_->Position()) {
    RETURN_IF_FAILED(AddRange(node_->Position(), last, result));
    node_->SetPosition(last + 1);
  }
  return S_OK;
}

HRESULT MTSearch::SkipTo(const MTKey& bound, bool inclusive) {
  if (!IsValid()) return S_FALSE;
  if (!RangeEndsHere(bound, inclusive)) {
    if (node_->Sibling() == 0) {
      node_->SetPosition(node_->Count());
      return S_OK;
    }
    MTIndex& index = node_->Owner();
    index.StartWalk();
    RETURN_IF_FAILED(index.ReadRoot());
    int32_t level = 0;
    const HRESULT found = index.DoSearchKey(level, bound, !inclusive);
    // The descent may end at another level, so the cursor takes that level's node before the
    // position is set.
    node_ = &index.Level(level);
    RETURN_IF_FAILED(found);
  }
  node_->SetPosition(inclusive ? node_->UpperBound(bound) + 1 : node_->LowerBound(bound));
  return S_OK;
}

}  // namespace morvath
