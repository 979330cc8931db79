/*
 * Provides editable lists of names and the name mappings that pair a source object with a target
 * name. EditableEnumerator supplies the walking and editing for both list classes, which add a
 * class id and, for mappings, a search. Mappings form a tree: a NameMapping may hold a list of
 * children, and NameMappings searches it by recursing through those lists.
 */
#include <algorithm>
#include <cstddef>
#include <vector>

#include "morvath/components/values/value_object.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/model/schema/domain.h"

namespace morvath {
namespace {

/// An enumerator whose list can be edited while it is being walked.
template <class Enum, class Item>
class EditableEnumerator : public Implements<Enum, IEnumNameEdit> {
 public:
  // `position_` is the index of the next item to hand out. It stays put at the end of the list, so
  // an item added after S_FALSE is returned by the next call.
  HRESULT Next(Item** item) override {
    RETURN_IF_FAILED(ClearOut(item));
    return position_ < items_.size() ? Answer(item, items_[position_++]) : S_FALSE;
  }

  HRESULT Reset() override { return Keep(position_, 0); }

  HRESULT Add(IUnknown* item) override {
    const ComPtr<Item> added(item);
    // Tells the two failures apart: a null argument is E_POINTER, an object without the list's
    // interface E_INVALIDARG.
    if (!added) return item ? E_INVALIDARG : E_POINTER;
    items_.push_back(added);
    return S_OK;
  }

  // Matches by object identity, not by name, and removes only the first match; an object added
  // twice needs two calls. S_FALSE means that it was not in the list.
  HRESULT Remove(IUnknown* item) override {
    if (!item) return E_POINTER;
    const auto found =
        std::ranges::find_if(items_, [&](Item* held) { return IsSameObject(held, item); });
    if (found == items_.end()) return S_FALSE;
    // Removing an item already passed shifts the rest down by one. With A, B, C and position 2,
    // removing A puts C at index 1, so the position must drop to 1 or C would be skipped. This is
    // done before the erase, which invalidates `found`.
    if (found < items_.begin() + position_) --position_;
    items_.erase(found);
    return S_OK;
  }

 protected:
  // Lets a derived class look through the list without disturbing a walk in progress.
  const std::vector<ComPtr<Item>>& Items() const { return items_; }

 private:
  std::vector<ComPtr<Item>> items_;
  size_t position_ = 0;
};

class NamesEnumerator final : public EditableEnumerator<IEnumName, IName> {
 public:
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kNamesEnumeratorClass); }
};

class NameMapping final : public Implements<INameMapping> {
 public:
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kNameMappingClass); }

  HRESULT get_SourceObject(IUnknown** source) override { return Answer(source, source_); }
  HRESULT putref_SourceObject(IUnknown* source) override { return Keep(source_, source); }
  HRESULT get_TargetName(BSTR* name) override { return Answer(name, targetName_); }
  HRESULT put_TargetName(TextView name) override { return Keep(targetName_, name); }
  HRESULT get_Children(IEnumNameMapping** list) override { return Answer(list, children_); }
  HRESULT putref_Children(IEnumNameMapping* list) override { return Keep(children_, list); }

 private:
  IUnknownPtr source_;
  String targetName_;
  IEnumNameMappingPtr children_;
};

// Tries the source as a dataset name, then as a data element, and last as a domain; the first
// interface that it answers supplies the name.
String SourceNameOf(INameMapping* mapping) {
  const IUnknownPtr source = ObjectOf(mapping, &INameMapping::get_SourceObject);
  if (const IDatasetNamePtr dataset{source}) return NameOf(dataset);
  if (const IDataElementPtr element{source}) return NameOf(element);
  return NameOf(IDomainPtr(source));
}

class NameMappings final : public EditableEnumerator<IEnumNameMapping, INameMapping> {
 public:
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kNameMappingsClass); }

  // Searches depth first: an item, then its children, then the next item, ignoring case. The first
  // match wins, so a nested match under an early item comes before a later item at the top level.
  HRESULT FindNameMapping(TextView sourceName, INameMapping** mapping) override {
    RETURN_IF_FAILED(ClearOut(mapping));
    for (INameMapping* item : Items()) {
      if (EqualsNoCase(SourceNameOf(item), sourceName)) return Answer(mapping, item);
      IEnumNameMappingPtr children;
      RETURN_IF_FAILED(item->get_Children(&children));
      const HRESULT result = children ? children->FindNameMapping(sourceName, mapping) : S_FALSE;
      // S_FALSE from the children means only that they have no match, so the loop goes on. A match
      // or a failure ends the whole search.
      if (result != S_FALSE) return result;
    }
    return S_FALSE;
  }
};

// Initializing these constants is what registers the three classes.
const auto kNames = RegisterClass<NamesEnumerator>(kNamesEnumeratorClass);
const auto kMapping = RegisterClass<NameMapping>(kNameMappingClass);
const auto kMappings = RegisterClass<NameMappings>(kNameMappingsClass);

}  // namespace
}  // namespace morvath
