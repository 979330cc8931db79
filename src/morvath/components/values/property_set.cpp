/*
 * Stores named values in two parallel vectors, which are the state that the base class saves,
 * compares and clones. A map beside them leads from a name to its index and is not saved, so it is
 * rebuilt whenever a whole state arrives by loading, cloning or assignment. An index must mean the
 * same property in both vectors and in the map, so every edit touches all three.
 */
#include <cstddef>
#include <utility>
#include <vector>

#include "morvath/components/values/value_object.h"
#include "morvath/core/names/name_maps.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/values/property_set.h"

namespace morvath {
namespace {

struct PropertySetState {
  std::vector<String> names;
  std::vector<Variant> values;

  static constexpr auto Members() {
    return std::tuple{Member{u"Key", &PropertySetState::names},
                      Member{u"Value", &PropertySetState::values}};
  }
};

class PropertySet final : public ValueObject<PropertySet, PropertySetState, IPropertySet> {
 public:
  static constexpr GUID kClassId = kPropertySetClass;
  static constexpr TextView kTypeName = u"PropertySet";

  HRESULT get_Count(int32_t* count) override { return AnswerCount(count, state_.names); }

  HRESULT GetProperty(TextView name, VARIANT* value) override {
    RETURN_IF_FAILED(ClearOut(value));
    const auto found = positions_.find(name);
    // For an unknown name the caller gets E_FAIL and the value cleared above.
    return found == positions_.end() ? E_FAIL : Answer(value, state_.values[found->second]);
  }

  HRESULT GetAllProperties(IStringArray** names, IVariantArray** values) override {
    RETURN_IF_FAILED(ClearOut(names, values));
    IStringArrayPtr allNames = MakeStringArray(state_.names);
    IVariantArrayPtr allValues = MakeVariantArray(state_.values);
    // Neither output is filled until both arrays exist, so a caller never receives names without
    // values.
    if (!allNames || !allValues) return E_FAIL;
    *names = allNames.Detach();
    *values = allValues.Detach();
    return S_OK;
  }

  HRESULT SetProperty(TextView name, const VARIANT& value) override {
    if (name.IsNull()) return E_POINTER;
    // The index of a new name is the length before the vectors grow. A known name keeps its
    // position and only has its value replaced.
    const auto [entry, isNew] = positions_.try_emplace(String(name), state_.names.size());
    if (!isNew) return Keep(state_.values[entry->second], value);
    state_.names.emplace_back(name);
    state_.values.emplace_back(value);
    return S_OK;
  }

  HRESULT RemoveProperty(TextView name) override {
    const auto found = positions_.find(name);
    if (found == positions_.end()) return S_FALSE;
    // Copied out because erasing the entry makes the iterator invalid.
    const size_t removed = found->second;
    positions_.erase(found);
    // The comparison counts as 1 or 0. Removing position 1 of 0, 1, 2 leaves 0 alone and turns 2
    // into 1, as the erasures below do to the vectors.
    for (auto& [key, position] : positions_) position -= position > removed;
    state_.names.erase(state_.names.begin() + removed);
    state_.values.erase(state_.values.begin() + removed);
    return S_OK;
  }

 private:
  HRESULT TakeState(PropertySetState state) override {
    NameMap<size_t> positions;
    // A repeated name is not inserted, so the map ends up shorter than the list: A, B, A gives 2
    // entries for 3 names, and the state is refused.
    for (const String& name : state.names) positions.try_emplace(name, positions.size());
    if (positions.size() != state.names.size() || positions.size() != state.values.size()) {
      return E_INVALIDARG;
    }
    // Replaced only after the check, so a refused state leaves the old map and vectors together.
    positions_ = std::move(positions);
    return ValueObject::TakeState(std::move(state));
  }

  /// The order of the properties does not matter.
  bool HasState(const PropertySetState& other) const override {
    // Names are unique on both sides, so with equal counts it is enough to find each of the
    // other's names here.
    if (other.names.size() != state_.names.size()) return false;
    for (size_t i = 0; i < other.names.size(); ++i) {
      const auto found = positions_.find(other.names[i]);
      if (found == positions_.end()) return false;
      if (!SameContent(state_.values[found->second], other.values[i])) return false;
    }
    return true;
  }

  // Index of each name in the two vectors of the state.
  NameMap<size_t> positions_;
};

const ValueClassRegistration<PropertySet> kRegistered;

}  // namespace
}  // namespace morvath
