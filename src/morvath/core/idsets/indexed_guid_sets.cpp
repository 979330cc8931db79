// GUID sets under integer indexes, such as the global IDs of features grouped by network source.

#include <map>

#include "morvath/core/idsets/out_of_memory.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

class IndexedGUIDSets final : public Implements<IIndexedGUIDSets> {
 public:
  const char16_t* GetClassNameW() const override { return u"IndexedGUIDSets"; }
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kIndexedGUIDSetsClass); }

  HRESULT get_Count(int32_t* count) override {
    return Answer(count, static_cast<int32_t>(sets_.size()));
  }

  HRESULT Add(int32_t index, IGUIDSet* set) override {
    if (!set) return E_INVALIDARG;
    return UnlessOutOfMemory([&] { sets_[index] = IGUIDSetPtr(set); });
  }

  HRESULT Find(int32_t index, IGUIDSet** set) override {
    RETURN_IF_FAILED(ClearOut(set));
    const auto found = sets_.find(index);
    if (found == sets_.end()) return S_FALSE;
    return Answer(set, found->second);
  }

  /// The cursor remembers the index it stands on, so sets added or replaced meanwhile are met
  /// in their place.
  HRESULT Next(int32_t* index, IGUIDSet** set) override {
    if (!index || !set) return E_POINTER;
    *index = -1;
    *set = nullptr;
    const auto next = started_ ? sets_.upper_bound(cursor_) : sets_.begin();
    if (next == sets_.end()) return S_FALSE;
    started_ = true;
    cursor_ = next->first;
    *index = next->first;
    return Answer(set, next->second);
  }

  HRESULT Reset() override {
    started_ = false;
    return S_OK;
  }

 private:
  std::map<int32_t, IGUIDSetPtr> sets_;
  bool started_ = false;
  int32_t cursor_ = 0;
};

const auto kRegistered = RegisterClass<IndexedGUIDSets>(kIndexedGUIDSetsClass);

}  // namespace
}  // namespace morvath
