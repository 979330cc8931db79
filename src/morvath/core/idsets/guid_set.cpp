/*
 * Keeps GUIDs in a hash table and hands them out one by one through a cursor. The cursor is a copy
 * of the next member's value, not an iterator, because an insertion may rehash the table and
 * invalidate iterators. It must name a current member or nothing, so the methods that remove or
 * replace members also move it.
 */
#include "morvath/core/idsets/guid_set.h"

#include <iterator>

#include "morvath/core/idsets/out_of_memory.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

const auto kRegistered = RegisterClass<GUIDSet>(kGUIDSetClass);

}  // namespace

// Hands out the object itself under its class id. `Assign` and `IsEqual` rely on this to reach the
// other set's members, and get null for a foreign implementation.
HRESULT GUIDSet::InternalQueryInterface(const GUID& iid, void** object) {
  if (!object || iid != kId) return Implements::InternalQueryInterface(iid, object);
  *object = ComPtr<GUIDSet>(this).Detach();
  return S_OK;
}

HRESULT GUIDSet::Add(const GUID& guid) {
  return UnlessOutOfMemory([&] { members_.insert(guid); });
}

HRESULT GUIDSet::Delete(const GUID& guid) {
  const auto member = members_.find(guid);
  if (member == members_.end()) return S_OK;
  // Must come before the erase, which invalidates `member`; `Next` would otherwise look up a GUID
  // that is gone.
  if (cursor_ == guid) MoveCursorTo(std::next(member));
  members_.erase(member);
  return S_OK;
}

HRESULT GUIDSet::Find(const GUID& guid, VARIANT_BOOL* found) {
  return Answer(found, members_.contains(guid));
}

HRESULT GUIDSet::Next(GUID* guid) {
  RETURN_IF_FAILED(ClearOut(guid));
  if (!cursor_) return S_FALSE;
  *guid = *cursor_;
  MoveCursorTo(std::next(members_.find(*guid)));
  return S_OK;
}

HRESULT GUIDSet::Reset() {
  MoveCursorTo(members_.begin());
  return S_OK;
}

HRESULT GUIDSet::Count(int32_t* count) {
  return Answer(count, static_cast<int32_t>(members_.size()));
}

HRESULT GUIDSet::SetEmpty() {
  members_.clear();
  return Reset();
}

HRESULT GUIDSet::SetReserve(int32_t count) {
  if (count < 0) return E_INVALIDARG;
  // At the default load factor of 1, that many buckets suffice without a rehash: asking for 10
  // when there are 13 changes nothing.
  if (static_cast<size_t>(count) <= members_.bucket_count()) return S_OK;
  return UnlessOutOfMemory([&] { members_.reserve(count); });
}

HRESULT GUIDSet::Clone(IClone** clone) {
  RETURN_IF_FAILED(ClearOut(clone));
  const auto copy = MakeObject<GUIDSet>();
  RETURN_IF_FAILED(copy->Assign(this));
  return Answer(clone, copy);
}

HRESULT GUIDSet::Assign(IClone* source) {
  if (!source) return E_POINTER;
  const ComPtr<GUIDSet> other(source);
  if (!other) return E_INVALIDARG;
  // The copy is complete before it replaces anything, so running out of memory keeps the old
  // members and cursor.
  RETURN_IF_FAILED(UnlessOutOfMemory([&] { members_ = Members(other->members_); }));
  return Reset();
}

HRESULT GUIDSet::IsEqual(IClone* other, VARIANT_BOOL* equal) {
  RETURN_IF_FAILED(ClearOut(equal));
  if (!other) return E_POINTER;
  const ComPtr<GUIDSet> otherSet(other);
  return Answer(equal, otherSet && members_ == otherSet->members_);
}

HRESULT GUIDSet::IsIdentical(IClone* other, VARIANT_BOOL* identical) {
  if (!other) return E_POINTER;
  RETURN_IF_FAILED(Answer(identical, other == this));
  return *identical ? S_OK : S_FALSE;
}

void GUIDSet::MoveCursorTo(Members::const_iterator member) {
  cursor_ = member != members_.end() ? std::optional(*member) : std::nullopt;
}

}  // namespace morvath
