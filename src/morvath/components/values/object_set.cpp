/*
 * Keeps a set of COM objects and hands them out in the order they were added. A vector holds the
 * references, and a map leads from an object's identity to its slot, so every change must keep the
 * two in step. Enumeration passes over emptied slots, and the vector is compacted once holes
 * outnumber members by more than a fixed allowance.
 */
#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morvath/components/values/accessors.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/values/collections.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

/// A removed member leaves a hole, so that positions, and with them the cursor, stay valid.
class ObjectSet final : public Implements<ISet> {
 public:
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kSetClass); }

  HRESULT get_Count(int32_t* count) override { return AnswerCount(count, positions_); }

  HRESULT Add(IUnknown* member) override {
    IUnknown* identity = IdentityOf(member);
    if (!identity) return E_POINTER;
    // The slot number is read before the vector grows, so it is the slot filled next. A member
    // already present changes nothing and still answers S_OK.
    if (positions_.try_emplace(identity, members_.size()).second) members_.emplace_back(identity);
    return S_OK;
  }

  HRESULT Remove(IUnknown* member) override {
    if (!member) return E_POINTER;
    const auto found = positions_.find(IdentityOf(member));
    if (found == positions_.end()) return S_FALSE;

    // Released last: the member's destructor may come back to this set.
    const IUnknownPtr removed = std::move(members_[found->second]);
    positions_.erase(found);
    // With 10 members left, the 37th slot is the first to exceed 2 * 10 + 16 and so closes the
    // holes.
    if (members_.size() > 2 * positions_.size() + kHolesAlwaysAllowed) CloseHoles();
    return S_OK;
  }

  HRESULT RemoveAll() override {
    // The old references live until the return, when the set is already empty and rewound, so a
    // destructor that calls back finds a consistent set.
    const auto removed = std::exchange(members_, {});
    positions_.clear();
    return Reset();
  }

  HRESULT Find(IUnknown* member, VARIANT_BOOL* found) override {
    return Answer(found, positions_.contains(IdentityOf(member)));
  }

  HRESULT Next(IUnknown** member) override {
    RETURN_IF_FAILED(ClearOut(member));
    while (cursor_ < members_.size()) {
      if (IUnknown* next = members_[cursor_++]) return Answer(member, next);
    }
    return S_FALSE;
  }

  HRESULT Reset() override {
    cursor_ = 0;
    return S_OK;
  }

 private:
  static constexpr size_t kHolesAlwaysAllowed = 16;

  void CloseHoles() {
    const auto isHole = [](const IUnknownPtr& member) { return !member; };
    // Must run before the holes are erased. For slots A, hole, B, C and a cursor of 3, one hole
    // lies before it, and the new cursor 2 still points at C.
    cursor_ -= std::count_if(members_.begin(), members_.begin() + cursor_, isHole);
    std::erase_if(members_, isHole);
    for (size_t i = 0; i < members_.size(); ++i) positions_[members_[i]] = i;
  }

  std::vector<IUnknownPtr> members_;
  std::unordered_map<IUnknown*, size_t> positions_;
  size_t cursor_ = 0;
};

const auto kRegistered = RegisterClass<ObjectSet>(kSetClass);

}  // namespace
}  // namespace morvath
