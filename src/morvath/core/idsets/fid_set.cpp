/*
 * Implements a set of non-negative ids on a block bitset, with a cursor for walking it and a dirty
 * flag that records changes of membership. Operations on two sets go through WithMembersOf, which
 * reads another FIDSet directly and gathers the members of a foreign implementation first. Combine
 * puts its result into a new set, while ChangeInPlace alters this one. Next, Assign and IsEqual
 * all work with the stored cursor, so they can disturb a walk in progress; an enumerator from
 * get_IDs has a cursor of its own.
 */
#include "morvath/core/idsets/fid_set.h"

#include <span>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/idsets/out_of_memory.h"
#include "morvath/core/values/for_each.h"
#include "morvath/model/errors/general.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/safe_array.h"

namespace morvath {
namespace {

using Operation = BlockBitset::Operation;

const auto kRegistered = RegisterClass<FIDSet>(kFIDSetClass);

// The cursor is the id given last. With members 3 and 8 and a cursor of -1, the calls give 3, then
// 8, then -1 with S_FALSE.
HRESULT Advance(const BlockBitset& members, int64_t& cursor, int64_t* id) {
  if (!id) return E_POINTER;
  cursor = members.GetNextSet(cursor);
  *id = cursor == BlockBitset::kEnd ? -1 : cursor;
  return cursor == BlockBitset::kEnd ? S_FALSE : S_OK;
}

/// Walks the live set, which it keeps alive.
class FIDSetEnum final : public Implements<IEnumIDs> {
 public:
  explicit FIDSetEnum(FIDSet* owner) : owner_(owner) {}

  const char16_t* GetClassNameW() const override { return u"FIDSetEnum"; }

  HRESULT Next(int64_t* id) override { return Advance(owner_->Members(), cursor_, id); }
  HRESULT Reset() override {
    cursor_ = -1;
    return S_OK;
  }

 private:
  // Holding the owner keeps its bitset alive after the caller has released the set. Ids added
  // ahead of the cursor during a walk are still met.
  const ComPtr<FIDSet> owner_;
  int64_t cursor_ = -1;
};

/// Calls `use` with the members of any id set, whose cursor does not move.
template <class Use>
HRESULT WithMembersOf(IFIDSet& set, Use use) {
  // Here `use` gets the live bitset and not a copy, so for a set combined with itself the operand
  // and the target are one object.
  if (const FIDSet* ours = ImplementationOf<FIDSet>(&set)) {
    return UnlessOutOfMemory([&] { use(ours->Members()); });
  }
  IEnumIDsPtr ids;
  RETURN_IF_FAILED(set.get_IDs(&ids));
  if (!ids) return E_FAIL;
  BlockBitset members;
  // Negative ids from a foreign set are skipped, since the bitset holds none. A bit that can't be
  // set ends the walk with E_OUTOFMEMORY.
  RETURN_IF_FAILED(
      ForEach(ids, [&](int64_t id) { return id < 0 || members.Set(id) ? S_OK : E_OUTOFMEMORY; }));
  return UnlessOutOfMemory([&] { use(members); });
}

template <class Id>
HRESULT AddFirstDimension(FIDSet& set, const SAFEARRAY& array) {
  const std::span<const Id> ids = ElementsOf<const Id>(&array);
  const size_t count = array.rgsabound[0].cElements;
  // The bound must be covered by real elements, or first(count) would reach past the span. An
  // empty array passes and adds nothing.
  if (count > 0 && (!ids.data() || ids.size() < count)) return E_INVALIDARG;
  for (Id id : ids.first(count)) {
    // Negative entries are skipped, where Add would answer with an error. Duplicates give S_FALSE,
    // which isn't a failure. If an Add fails, the ids before it stay in the set.
    if (id >= 0) RETURN_IF_FAILED(set.Add(id));
  }
  return S_OK;
}

}  // namespace

HRESULT FIDSet::InternalQueryInterface(const GUID& iid, void** object) {
  // The class's own id yields the object itself, with a reference that Detach leaves to the
  // caller. Everything else, a null `object` included, goes to the base.
  if (!object || iid != kId) return Implements::InternalQueryInterface(iid, object);
  *object = ComPtr<FIDSet>(this).Detach();
  return S_OK;
}

HRESULT FIDSet::Add(int64_t id) {
  if (id < 0) return FdaCoreUtil::ChainError(kErrorNegativeObjectId, IFIDSet::kId);
  bool wasMember = false;
  if (!members_.Set(id, &wasMember)) return E_OUTOFMEMORY;
  // A duplicate changes nothing, so the set doesn't become dirty.
  if (wasMember) return S_FALSE;
  dirty_ = true;
  return S_OK;
}

HRESULT FIDSet::AddSafeArray(const VARIANT& ids) {
  // The type must match exactly, so arrays of other element types and arrays passed by reference
  // are turned down.
  const bool isWide = ids.vt == (VT_ARRAY | VT_I8);
  if ((!isWide && ids.vt != (VT_ARRAY | VT_I4)) || !ids.parray) return E_INVALIDARG;
  return isWide ? AddFirstDimension<int64_t>(*this, *ids.parray)
                : AddFirstDimension<int32_t>(*this, *ids.parray);
}

HRESULT FIDSet::Delete(int64_t id) {
  if (!members_.Clear(id)) return S_FALSE;
  dirty_ = true;
  return S_OK;
}

HRESULT FIDSet::Find(int64_t id, VARIANT_BOOL* found) { return Answer(found, members_.IsSet(id)); }

HRESULT FIDSet::Next(int64_t* id) { return Advance(members_, cursor_, id); }

HRESULT FIDSet::Reset() {
  cursor_ = kBeforeFirst;
  return S_OK;
}

HRESULT FIDSet::Count(int64_t* count) { return Answer(count, members_.Count()); }

HRESULT FIDSet::SetEmpty() {
  // Has to come before the clearing, which would leave nothing to compare. Emptying an empty set
  // doesn't make it dirty.
  dirty_ |= !members_.IsEmpty();
  members_.ClearAll();
  return S_OK;
}

HRESULT FIDSet::get_IDs(IEnumIDs** ids) { return Answer(ids, MakeObject<FIDSetEnum>(this)); }

HRESULT FIDSet::Union(IFIDSet* other, IFIDSet** result) {
  return Combine(Operation::kUnion, other, result);
}

HRESULT FIDSet::Intersect(IFIDSet* other, IFIDSet** result) {
  return Combine(Operation::kIntersection, other, result);
}

HRESULT FIDSet::Difference(IFIDSet* other, IFIDSet** result) {
  return Combine(Operation::kDifference, other, result);
}

HRESULT FIDSet::SymmetricDifference(IFIDSet* other, IFIDSet** result) {
  return Combine(Operation::kSymmetricDifference, other, result);
}

HRESULT FIDSet::Combine(Operation operation, IFIDSet* other, IFIDSet** result) const {
  if (!other || !result) return E_POINTER;
  // This set is only read; neither its members nor its dirty flag change.
  const auto combined = MakeObject<FIDSet>();
  RETURN_IF_FAILED(WithMembersOf(*other, [&](const BlockBitset& operand) {
    combined->members_ = BlockBitset::Combine(members_, operation, operand);
  }));
  return Answer(result, combined);
}

HRESULT FIDSet::AddAll(IFIDSet& other) { return ChangeInPlace(&BlockBitset::SetAllOf, other); }

HRESULT FIDSet::DeleteAll(IFIDSet& other) { return ChangeInPlace(&BlockBitset::ClearAllOf, other); }

HRESULT FIDSet::ChangeInPlace(void (BlockBitset::*change)(const BlockBitset&), IFIDSet& other) {
  return WithMembersOf(other, [&](const BlockBitset& operand) {
    // Counting walks the whole set, so it is done only while there is something to find out.
    const int64_t before = dirty_ ? 0 : members_.Count();
    (members_.*change)(operand);
    // A union only adds and a removal only takes away, so an equal count proves equal members.
    // Adding {2, 3} to {1, 2} moves the count from 2 to 3 and sets the flag; adding {2} leaves it
    // at 2.
    dirty_ = dirty_ || members_.Count() != before;
  });
}

HRESULT FIDSet::Clone(IClone** clone) {
  RETURN_IF_FAILED(ClearOut(clone));
  const auto copy = MakeObject<FIDSet>();
  RETURN_IF_FAILED(copy->Assign(this));
  return Answer(clone, copy);
}

HRESULT FIDSet::Assign(IClone* source) {
  if (!source) return E_POINTER;
  const IFIDSetPtr other(source);
  if (!other) return E_INVALIDARG;

  FIDSet* ours = ImplementationOf<FIDSet>(other);
  // Assigning a set to itself ends here, before the cursor or the dirty flag is touched.
  if (ours == this) return S_OK;

  const auto gathered = ours ? ComPtr<FIDSet>(ours) : MakeObject<FIDSet>();
  if (!ours) RETURN_IF_FAILED(ForEach(other, [&](int64_t id) { gathered->Add(id); }));
  // For a FIDSet source this is the source's own cursor, so its Next finds nothing more until
  // Reset. Clone passes this set as the source and moves its cursor in the same way. The target's
  // cursor stays where it was.
  gathered->cursor_ = BlockBitset::kEnd;
  // Judged before the members are replaced. Only assigning empty to empty leaves the flag alone;
  // {1} assigned to {1} sets it.
  dirty_ |= !members_.IsEmpty() || !gathered->members_.IsEmpty();
  return UnlessOutOfMemory([&] { members_ = gathered->members_; });
}

HRESULT FIDSet::IsEqual(IClone* other, VARIANT_BOOL* equal) {
  RETURN_IF_FAILED(ClearOut(equal));
  if (!other) return E_POINTER;
  const IFIDSetPtr otherSet(other);
  int64_t otherCount = 0;
  // An object that is no id set, or one of another size, is simply unequal: S_OK with false. With
  // sizes known to be equal, finding each member of this set in the other is enough to prove
  // equality.
  if (!otherSet || FAILED(otherSet->Count(&otherCount)) || otherCount != members_.Count()) {
    return S_OK;
  }

  const FIDSet* ours = ImplementationOf<FIDSet>(otherSet);
  // Equal bitsets put the cursor at the end, so the loop doesn't run and the answer is true.
  // Otherwise the loop walks this set: {1, 2} against {1, 3} finds 1, misses 2 and returns with
  // false.
  cursor_ = ours && members_ == ours->members_ ? BlockBitset::kEnd : kBeforeFirst;
  for (int64_t id = 0; Next(&id) == S_OK;) {
    VARIANT_BOOL found = VARIANT_FALSE;
    otherSet->Find(id, &found);
    if (!found) return S_OK;
  }
  return Answer(equal, true);
}

HRESULT FIDSet::IsIdentical(IClone* other, VARIANT_BOOL* identical) {
  if (!other) return E_POINTER;
  // Compares the objects themselves, not their members, so a clone with the same ids isn't
  // identical.
  RETURN_IF_FAILED(Answer(identical, other == this));
  return *identical ? S_OK : S_FALSE;
}

}  // namespace morvath
