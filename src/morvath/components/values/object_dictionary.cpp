/*
 * Maps 64-bit ids to objects and enumerates them in ascending order of id. An id that is missing,
 * or already taken, gives S_FALSE and not an error.
 */
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "morvath/components/values/accessors.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/values/collections.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

using Entries = std::map<int64_t, IUnknownPtr>;

class EntryEnumerator final : public Implements<IEnumIndexedObject> {
 public:
  // Copies the entries with a reference to each object, so the dictionary may change during the
  // enumeration, and an object removed meanwhile is still delivered.
  explicit EntryEnumerator(const Entries& entries) : entries_(entries.begin(), entries.end()) {}

  HRESULT Next(int64_t* id, IUnknown** object) override {
    RETURN_IF_FAILED(ClearOut(id, object));
    if (position_ == entries_.size()) return S_FALSE;
    *id = entries_[position_].first;
    return Answer(object, entries_[position_++].second);
  }

  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }

 private:
  const std::vector<Entries::value_type> entries_;
  size_t position_ = 0;
};

class ObjectDictionary final : public Implements<IIndexedObjectSet> {
 public:
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kObjectDictionaryClass); }

  HRESULT get_Count(int32_t* count) override { return AnswerCount(count, entries_); }

  HRESULT Add(int64_t id, IUnknown* object) override {
    if (!object) return E_POINTER;
    // The first object under an id stays: a second `Add` for id 5 changes nothing, so replacing it
    // takes a `Remove` first.
    return entries_.try_emplace(id, object).second ? S_OK : S_FALSE;
  }

  HRESULT Find(int64_t id, IUnknown** object) override {
    RETURN_IF_FAILED(ClearOut(object));
    const auto found = entries_.find(id);
    // A found object is never null, because `Add` refuses null.
    return found == entries_.end() ? S_FALSE : Answer(object, found->second);
  }

  // Objects are released after they have left the map: their destructors may come back to it.

  HRESULT Remove(int64_t id) override { return entries_.extract(id) ? S_OK : S_FALSE; }

  HRESULT RemoveAll() override {
    // The temporary map takes the entries and dies at the end of this statement, when `entries_`
    // is already empty.
    Entries().swap(entries_);
    return S_OK;
  }

  HRESULT get_Entries(IEnumIndexedObject** entries) override {
    return Answer(entries, MakeObject<EntryEnumerator>(entries_));
  }

 private:
  Entries entries_;
};

const auto kRegistered = RegisterClass<ObjectDictionary>(kObjectDictionaryClass);

}  // namespace
}  // namespace morvath
