/*
 * Builds a property set from name and value pairs, looks up single properties, and lists all of
 * them as pairs again.
 */
#include "morvath/core/values/property_sets.h"

#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {

IPropertySetPtr MakePropertySet(std::initializer_list<NamedValue> properties) {
  auto set = CreateObject<IPropertySet>(kPropertySetClass);
  if (!set) return nullptr;
  for (const auto& [name, value] : properties) {
    // One refused property makes the whole result null, so a set that is returned holds everything
    // that was passed.
    if (FAILED(set->SetProperty(name, value))) return nullptr;
  }
  return set;
}

Variant PropertyOf(IPropertySet* set, TextView name) {
  Variant value;
  // Clearing drops whatever a failed getter may have written, which keeps the promise of VT_EMPTY.
  if (set && FAILED(set->GetProperty(name, &value))) value.Clear();
  return value;
}

HRESULT ReadAll(IPropertySet* set, std::vector<NamedValue>& properties) {
  if (!set) return S_OK;
  IStringArrayPtr names;
  IVariantArrayPtr values;
  RETURN_IF_FAILED(set->GetAllProperties(&names, &values));
  // Names and values come as two parallel arrays, matched by index. Unequal counts would pair them
  // wrongly or read past the shorter one, so nothing is appended then.
  if (CountOf(names) != CountOf(values)) return E_UNEXPECTED;
  return ForEachIndex(CountOf(names), [&](int32_t index) -> HRESULT {
    BString name;
    Variant value;
    RETURN_IF_FAILED(names->get_Element(index, &name));
    RETURN_IF_FAILED(values->get_Element(index, &value));
    properties.emplace_back(name, std::move(value));
    return S_OK;
  });
}

}  // namespace morvath
