// A field group, and the list of those of one class.

#include "morvath/model/classes/field_groups.h"

#include <algorithm>

#include "morvath/components/values/value_object.h"
#include "morvath/core/enumerators/enum_bstr.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/platform/framework/text/string_array.h"

namespace morvath {
namespace {

struct FieldGroupState {
  String name;
  std::vector<String> fieldNames;
  bool isEditingRestricted = true;

  static constexpr auto Members() {
    using S = FieldGroupState;
    return std::tuple{Member{u"Name", &S::name}, Member{u"FieldName", &S::fieldNames},
                      Member{u"IsEditingRestricted", &S::isEditingRestricted}};
  }
};

class FieldGroup final : public ValueObject<FieldGroup, FieldGroupState, IFieldGroupEdit> {
 public:
  static constexpr GUID kClassId = kFieldGroupClass;
  static constexpr TextView kTypeName = u"ClassFieldGroup";

  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }

  HRESULT get_IsEditingRestricted(VARIANT_BOOL* restrictive) override {
    return Answer(restrictive, state_.isEditingRestricted);
  }
  HRESULT put_IsEditingRestricted(VARIANT_BOOL restrictive) override {
    return Keep(state_.isEditingRestricted, restrictive);
  }

  HRESULT get_FieldCount(int32_t* count) override { return AnswerCount(count, state_.fieldNames); }
  HRESULT get_FieldName(int32_t position, BSTR* name) override {
    return AnswerAt(name, state_.fieldNames, position);
  }
  HRESULT get_FieldNames(IEnumBSTR** names) override {
    return Answer(names, MakeObject<EnumBSTR>(state_.fieldNames));
  }
  HRESULT FindField(TextView name, int32_t* position) override {
    return Answer(position, static_cast<int32_t>(IndexOfNoCase(state_.fieldNames, name)));
  }

  HRESULT AddField(TextView name) override {
    return InsertField(static_cast<int32_t>(state_.fieldNames.size()), name);
  }

  HRESULT InsertField(int32_t position, TextView name) override {
    std::vector<String>& names = state_.fieldNames;
    if (name.empty() || position < 0 || position > std::ssize(names)) return E_INVALIDARG;
    if (IndexOfNoCase(names, name) >= 0) return kErrorNameAlreadyExists;
    names.emplace(names.begin() + position, name);
    return S_OK;
  }

  HRESULT RemoveField(int32_t position) override {
    if (!HasIndex(state_.fieldNames, position)) return E_INVALIDARG;
    state_.fieldNames.erase(state_.fieldNames.begin() + position);
    return S_OK;
  }
};

HRESULT Describe(IFieldGroup* group, IGPFieldGroup** description) {
  RETURN_IF_FAILED(CreateObject(kGPFieldGroupClass, description));
  std::vector<String> names;
  RETURN_IF_FAILED(ForEach(ObjectOf(group, &IFieldGroup::get_FieldNames),
                           [&](TextView name) { names.emplace_back(name); }));
  RETURN_IF_FAILED((*description)->put_Name(NameOf(group)));
  RETURN_IF_FAILED((*description)->putref_FieldNames(MakeStringArray(names)));
  return (*description)
      ->put_IsEditingRestrictive(ValueOf(group, &IFieldGroup::get_IsEditingRestricted));
}

/// Holds the groups themselves, in the order of their adding.
class FieldGroupList final : public Implements<IFieldGroupList> {
 public:
  HRESULT Add(IFieldGroup* group) override {
    if (!group) return E_INVALIDARG;
    if (Named(NameOf(group)) != groups_.end()) return kErrorNameAlreadyExists;
    groups_.emplace_back(group);
    return S_OK;
  }

  HRESULT Remove(TextView name) override {
    const auto found = Named(name);
    if (found == groups_.end()) return E_INVALIDARG;
    groups_.erase(found);
    return S_OK;
  }

  HRESULT Replace(TextView oldName, IFieldGroup* group) override {
    const auto found = Named(oldName);
    if (!group || found == groups_.end()) return E_INVALIDARG;
    const auto namesake = Named(NameOf(group));
    if (namesake != found && namesake != groups_.end()) return kErrorNameAlreadyExists;
    return Keep(*found, group);
  }

  HRESULT RemoveAll() override {
    groups_.clear();
    return S_OK;
  }

  HRESULT get_FieldGroups(IEnumFieldGroup** groups) override {
    return Answer(groups, MakeObject<SimpleEnumerator2<IEnumFieldGroup, IFieldGroup>>(groups_));
  }

  HRESULT Find(TextView name, IFieldGroup** group) override {
    const auto found = Named(name);
    return found == groups_.end() ? ClearOut(group) : Answer(group, *found);
  }

  HRESULT RenameField(TextView oldName, TextView newName) override {
    for (const IFieldGroupPtr& group : groups_) {
      int32_t position = -1;
      RETURN_IF_FAILED(group->FindField(oldName, &position));
      if (position < 0) continue;
      const IFieldGroupEditPtr groupEdit(group);
      RETURN_IF_FAILED(groupEdit ? groupEdit->RemoveField(position) : E_NOINTERFACE);
      RETURN_IF_FAILED(groupEdit->InsertField(position, newName));
    }
    return S_OK;
  }

  HRESULT get_StoredForm(IArray** descriptions) override {
    RETURN_IF_FAILED(ClearOut(descriptions));
    std::vector<IGPFieldGroupPtr> stored;
    for (const IFieldGroupPtr& group : groups_) {
      RETURN_IF_FAILED(Describe(group, &stored.emplace_back()));
    }
    return Answer(descriptions, MakeArray(stored));
  }

 private:
  std::vector<IFieldGroupPtr>::iterator Named(TextView name) {
    return std::ranges::find_if(
        groups_, [&](const IFieldGroupPtr& group) { return EqualsNoCase(NameOf(group), name); });
  }

  std::vector<IFieldGroupPtr> groups_;
};

const ValueClassRegistration<FieldGroup> kGroupRegistered;
const auto kListRegistered = RegisterClass<FieldGroupList>(kFieldGroupsClass);

}  // namespace
}  // namespace morvath
