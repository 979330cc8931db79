/*
 * Holds the state and the accessors shared by elements that have fields, and the helper that
 * registers them. A concrete class derives from TableElement with its own type, a state built on
 * TableState and any further interfaces. One C++ class plays two roles, full element or info
 * record; a private flag set in Make decides which, and the class ID, type name and copying follow
 * from it. Assign copies another object's state in steps on a local value and hands it to
 * TakeState last, so that a failed step leaves the target as it was.
 */
#pragma once

#include <tuple>
#include <utility>

#include "morvath/components/data_elements/element_bases.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/schema/indexes.h"

namespace morvath {

// The values behind the table accessors. Derived states inherit from this struct and put its
// Members() entries ahead of their own.
struct TableState : DatasetState {
  bool hasOid = false;
  String oidFieldName;
  // Starts as null, unlike the indexes and the arrays, so a reader of a fresh element must expect
  // to find no fields object.
  IFieldsPtr fields;
  // Created anew for each state, so a fresh element has its own empty index collection and not one
  // shared with others.
  IIndexesPtr indexes = CreateObject<IIndexes>(kIndexesClass);
  String aliasName;
  String modelName;
  String clsid;
  String extclsid;
  IPropertySetPtr extensionProperties;
  bool hasGlobalId = false;
  String globalIdFieldName;
  String rasterFieldName;
  String subtypeFieldName;
  int32_t defaultSubtypeCode = 0;
  IArrayPtr subtypes = MakeArray();
  IStringArrayPtr relationshipClassNames = MakeStringArray();
  IArrayPtr controllerMemberships = MakeArray();
  IArrayPtr fieldGroups = MakeArray();
  // Held as a bare IUnknown, so a user has to query it for the interface needed.
  IUnknownPtr contingentValues;
  IArrayPtr attributeRules = MakeArray();
  IArrayPtr fieldInfos = MakeArray();
  bool hasOid64 = false;
  bool hasAttachmentDetails = false;
  bool editorTrackingEnabled = false;
  String creatorFieldName;
  String createdAtFieldName;
  String editorFieldName;
  String editedAtFieldName;
  // The one flag here that starts as true: an element whose time setting was never touched reports
  // UTC.
  bool isTimeInUtc = true;
  bool fieldFilteringEnabled = false;
  IStringArrayPtr filteredFieldNames = MakeStringArray();
  IStringArrayPtr activationExtensions = MakeStringArray();
  INamePtr fullName;  ///< Not in the table: it tells of one connection, not of the table.

  static constexpr auto Members() {
    using S = TableState;
    // The dataset's entries come first and the table's follow in the order written. The text names
    // are separate from the C++ names, as with HasOID and hasOid, so renaming a field does not
    // change its property name.
    return std::tuple_cat(DatasetState::Members(),
                          std::tuple{Member{u"HasOID", &S::hasOid},
                                     Member{u"OIDFieldName", &S::oidFieldName},
                                     Member{u"Fields", &S::fields},
                                     Member{u"Indexes", &S::indexes},
                                     Member{u"AliasName", &S::aliasName},
                                     Member{u"ModelName", &S::modelName},
                                     Member{u"CLSID", &S::clsid},
                                     Member{u"EXTCLSID", &S::extclsid},
                                     Member{u"ExtensionProperties", &S::extensionProperties},
                                     Member{u"HasGlobalID", &S::hasGlobalId},
                                     Member{u"GlobalIDFieldName", &S::globalIdFieldName},
                                     Member{u"RasterFieldName", &S::rasterFieldName},
                                     Member{u"SubtypeFieldName", &S::subtypeFieldName},
                                     Member{u"DefaultSubtypeCode", &S::defaultSubtypeCode},
                                     Member{u"Subtypes", &S::subtypes},
                                     Member{u"RelationshipClassNames", &S::relationshipClassNames},
                                     Member{u"ControllerMemberships", &S::controllerMemberships},
                                     Member{u"FieldGroups", &S::fieldGroups},
                                     Member{u"ContingentValues", &S::contingentValues},
                                     Member{u"AttributeRules", &S::attributeRules},
                                     Member{u"FieldInfos", &S::fieldInfos},
                                     Member{u"HasOID64", &S::hasOid64},
                                     Member{u"HasAttachmentDetails", &S::hasAttachmentDetails},
                                     Member{u"EditorTrackingEnabled", &S::editorTrackingEnabled},
                                     Member{u"CreatorFieldName", &S::creatorFieldName},
                                     Member{u"CreatedAtFieldName", &S::createdAtFieldName},
                                     Member{u"EditorFieldName", &S::editorFieldName},
                                     Member{u"EditedAtFieldName", &S::editedAtFieldName},
                                     Member{u"IsTimeInUTC", &S::isTimeInUtc},
                                     Member{u"FieldFilteringEnabled", &S::fieldFilteringEnabled},
                                     Member{u"FilteredFieldNames", &S::filteredFieldNames},
                                     Member{u"ActivationExtensions", &S::activationExtensions}});
  }
};

/// The layer of everything with fields. One class serves as the full element and as its info
/// record, for which `Class` also gives `kInfoClassId` and `kInfoTypeName`.
template <class Class, class State, class... Interfaces>
class TableElement : public DatasetElement<Class, State, IDEKivTable3, IDETableInfo, IDETableOID64,
                                           IDEAttachmentTable, IDEEditorTracking, IDEFieldFiltering,
                                           IDEActivationExtensions, Interfaces...> {
 public:
  // The role is set right after construction, because MakeObject builds the object without
  // arguments. No other code in this class writes the flag, so an object keeps its role for life.
  static ComPtr<Class> Make(bool isInfoRecord) {
    auto element = MakeObject<Class>();
    element->isInfoRecord_ = isInfoRecord;
    return element;
  }

  // The ID depends on the object and not just on its C++ type: a DETable made with Make(false)
  // answers kDETableClass, one made with Make(true) answers kTableInfoClass.
  GUID ClassId() const { return isInfoRecord_ ? Class::kInfoClassId : Class::kClassId; }
  TextView TypeName() const { return isInfoRecord_ ? Class::kInfoTypeName : Class::kTypeName; }
  // Keeps the role but not the values: an info record yields another info record, with the state
  // at its defaults.
  ComPtr<Class> NewEmpty() const { return Make(isInfoRecord_); }

  /// Takes the element or the record of the same kind.
  HRESULT Assign(IClone* source) override {
    // The cast goes by implementation class, not by role, so an element accepts a record of the
    // same class and the other way round. A table does not accept a relationship class.
    const TableElement* other = ImplementationOf<Class>(source);
    // Tells two failures apart: a null source gives E_POINTER, and an object of another class
    // gives E_INVALIDARG.
    if (!other) return source ? E_INVALIDARG : E_POINTER;
    // Work goes on in a local copy, so an early return below leaves this object unchanged. At this
    // point the copy's pointers still refer to the source's own arrays and objects.
    State copy = other->state_;
    // A full element does not take over field infos. Assigning a record with five infos to an
    // element leaves it with a new empty array, while a record receiving the same source keeps all
    // five. Doing this before the unsharing avoids work on an array that is about to be dropped.
    if (!isInfoRecord_) copy.fieldInfos = MakeArray();
    // Has to come before the state is taken; otherwise a later change to an array through one
    // object would show up in the other.
    RETURN_IF_FAILED(UnshareMembers(copy));
    return TakeState(std::move(copy));
  }

  // Tells callers which role the object plays: true for an info record, false for a full element.
  HRESULT get_SupportsTableInfo(VARIANT_BOOL* isRecord) override {
    return Answer(isRecord, isInfoRecord_);
  }

  // IDETable
  HRESULT get_HasOID(VARIANT_BOOL* hasOid) override { return Answer(hasOid, state_.hasOid); }
  // Sets the flag alone. The name of the OID field is a separate property, and neither setter
  // updates the other.
  HRESULT put_HasOID(VARIANT_BOOL hasOid) override { return Keep(state_.hasOid, hasOid); }
  HRESULT get_OIDFieldName(BSTR* name) override { return Answer(name, state_.oidFieldName); }
  HRESULT put_OIDFieldName(TextView name) override { return Keep(state_.oidFieldName, name); }
  HRESULT get_Fields(IFields** fields) override { return Answer(fields, state_.fields); }
  HRESULT putref_Fields(IFields* fields) override { return Keep(state_.fields, fields); }
  HRESULT get_Indexes(IIndexes** indexes) override { return Answer(indexes, state_.indexes); }
  HRESULT putref_Indexes(IIndexes* indexes) override { return Keep(state_.indexes, indexes); }
  // The name can be read and set like the other properties, though it has no entry in Members().
  HRESULT get_FullName(IName** name) override { return Answer(name, state_.fullName); }
  HRESULT putref_FullName(IName* name) override { return Keep(state_.fullName, name); }

  // IDEKivTable
  HRESULT get_AliasName(BSTR* name) override { return Answer(name, state_.aliasName); }
  HRESULT put_AliasName(TextView name) override { return Keep(state_.aliasName, name); }
  HRESULT get_ModelName(BSTR* name) override { return Answer(name, state_.modelName); }
  HRESULT put_ModelName(TextView name) override { return Keep(state_.modelName, name); }
  HRESULT get_CLSID(BSTR* classId) override { return Answer(classId, state_.clsid); }
  // Kept as text: no parsing into a GUID happens here, so the string's form is up to the caller.
  HRESULT put_CLSID(TextView classId) override { return Keep(state_.clsid, classId); }
  HRESULT get_EXTCLSID(BSTR* classId) override { return Answer(classId, state_.extclsid); }
  HRESULT put_EXTCLSID(TextView classId) override { return Keep(state_.extclsid, classId); }
  HRESULT get_ExtensionProperties(IPropertySet** properties) override {
    return Answer(properties, state_.extensionProperties);
  }
  HRESULT putref_ExtensionProperties(IPropertySet* properties) override {
    return Keep(state_.extensionProperties, properties);
  }
  HRESULT get_HasGlobalID(VARIANT_BOOL* hasGlobalId) override {
    return Answer(hasGlobalId, state_.hasGlobalId);
  }
  HRESULT put_HasGlobalID(VARIANT_BOOL hasGlobalId) override {
    return Keep(state_.hasGlobalId, hasGlobalId);
  }
  HRESULT get_GlobalIDFieldName(BSTR* name) override {
    return Answer(name, state_.globalIdFieldName);
  }
  HRESULT put_GlobalIDFieldName(TextView name) override {
    return Keep(state_.globalIdFieldName, name);
  }
  HRESULT get_RasterFieldName(BSTR* name) override { return Answer(name, state_.rasterFieldName); }
  HRESULT put_RasterFieldName(TextView name) override { return Keep(state_.rasterFieldName, name); }
  HRESULT get_SubtypeFieldName(BSTR* name) override {
    return Answer(name, state_.subtypeFieldName);
  }
  HRESULT put_SubtypeFieldName(TextView name) override {
    return Keep(state_.subtypeFieldName, name);
  }
  HRESULT get_DefaultSubtypeCode(int32_t* code) override {
    return Answer(code, state_.defaultSubtypeCode);
  }
  // The code is not looked up among the subtypes here, so the two properties can be set in either
  // order.
  HRESULT put_DefaultSubtypeCode(int32_t code) override {
    return Keep(state_.defaultSubtypeCode, code);
  }
  HRESULT get_Subtypes(IArray** subtypes) override { return Answer(subtypes, state_.subtypes); }
  HRESULT putref_Subtypes(IArray* subtypes) override { return Keep(state_.subtypes, subtypes); }
  HRESULT get_RelationshipClassNames(IStringArray** names) override {
    return Answer(names, state_.relationshipClassNames);
  }
  HRESULT putref_RelationshipClassNames(IStringArray* names) override {
    return Keep(state_.relationshipClassNames, names);
  }
  HRESULT get_ControllerMemberships(IArray** memberships) override {
    return Answer(memberships, state_.controllerMemberships);
  }
  HRESULT putref_ControllerMemberships(IArray* memberships) override {
    return Keep(state_.controllerMemberships, memberships);
  }

  // IDEKivTable2
  HRESULT get_FieldGroups(IArray** groups) override { return Answer(groups, state_.fieldGroups); }
  HRESULT putref_FieldGroups(IArray* groups) override { return Keep(state_.fieldGroups, groups); }
  HRESULT get_ContingentValues(IUnknown** values) override {
    return Answer(values, state_.contingentValues);
  }
  // Accepts an object of any COM type, since the parameter is a plain IUnknown.
  HRESULT putref_ContingentValues(IUnknown* values) override {
    return Keep(state_.contingentValues, values);
  }

  // IDEKivTable3
  HRESULT get_AttributeRules(IArray** rules) override {
    return Answer(rules, state_.attributeRules);
  }
  HRESULT putref_AttributeRules(IArray* rules) override {
    return Keep(state_.attributeRules, rules);
  }

  // IDETableInfo
  HRESULT get_FieldInfos(IArray** infos) override { return Answer(infos, state_.fieldInfos); }
  // Works in both roles. The role matters when a whole state is assigned, where a full element
  // starts again with an empty array.
  HRESULT putref_FieldInfos(IArray* infos) override { return Keep(state_.fieldInfos, infos); }

  // IDETableOID64
  HRESULT get_HasOID64(VARIANT_BOOL* hasOid64) override {
    return Answer(hasOid64, state_.hasOid64);
  }
  // Held apart from HasOID, so setting one does not change the other.
  HRESULT put_HasOID64(VARIANT_BOOL hasOid64) override { return Keep(state_.hasOid64, hasOid64); }

  // IDEAttachmentTable
  HRESULT get_HasAttachmentDetails(VARIANT_BOOL* hasDetails) override {
    return Answer(hasDetails, state_.hasAttachmentDetails);
  }
  HRESULT put_HasAttachmentDetails(VARIANT_BOOL hasDetails) override {
    return Keep(state_.hasAttachmentDetails, hasDetails);
  }

  // IDEEditorTracking
  HRESULT get_EditorTrackingEnabled(VARIANT_BOOL* enabled) override {
    return Answer(enabled, state_.editorTrackingEnabled);
  }
  // Switching tracking on or off leaves the four field names below as they are, so they survive
  // being disabled and enabled again.
  HRESULT put_EditorTrackingEnabled(VARIANT_BOOL enabled) override {
    return Keep(state_.editorTrackingEnabled, enabled);
  }
  HRESULT get_CreatorFieldName(BSTR* name) override {
    return Answer(name, state_.creatorFieldName);
  }
  HRESULT put_CreatorFieldName(TextView name) override {
    return Keep(state_.creatorFieldName, name);
  }
  HRESULT get_CreatedAtFieldName(BSTR* name) override {
    return Answer(name, state_.createdAtFieldName);
  }
  HRESULT put_CreatedAtFieldName(TextView name) override {
    return Keep(state_.createdAtFieldName, name);
  }
  HRESULT get_EditorFieldName(BSTR* name) override { return Answer(name, state_.editorFieldName); }
  HRESULT put_EditorFieldName(TextView name) override { return Keep(state_.editorFieldName, name); }
  HRESULT get_EditedAtFieldName(BSTR* name) override {
    return Answer(name, state_.editedAtFieldName);
  }
  HRESULT put_EditedAtFieldName(TextView name) override {
    return Keep(state_.editedAtFieldName, name);
  }
  HRESULT get_IsTimeInUTC(VARIANT_BOOL* utc) override { return Answer(utc, state_.isTimeInUtc); }
  HRESULT put_IsTimeInUTC(VARIANT_BOOL utc) override { return Keep(state_.isTimeInUtc, utc); }

  // IDEFieldFiltering
  HRESULT get_FieldFilteringEnabled(VARIANT_BOOL* enabled) override {
    return Answer(enabled, state_.fieldFilteringEnabled);
  }
  // Like editor tracking, the switch and its list are independent: disabling the filter does not
  // clear the names.
  HRESULT put_FieldFilteringEnabled(VARIANT_BOOL enabled) override {
    return Keep(state_.fieldFilteringEnabled, enabled);
  }
  HRESULT get_FilteredFieldNames(IStringArray** names) override {
    return Answer(names, state_.filteredFieldNames);
  }
  HRESULT putref_FilteredFieldNames(IStringArray* names) override {
    return Keep(state_.filteredFieldNames, names);
  }

  // IDEActivationExtensions
  HRESULT get_ActivationExtensions(IStringArray** classIds) override {
    return Answer(classIds, state_.activationExtensions);
  }
  // The strings are class IDs in text form, passed on without being parsed.
  HRESULT putref_ActivationExtensions(IStringArray* classIds) override {
    return Keep(state_.activationExtensions, classIds);
  }

 protected:
  using TableElement::DatasetElement::state_;

 private:
  // The last step of Assign, and virtual, so code in the bases that calls TakeState also comes
  // through here. It takes the state by value, which lets it alter the state before passing it on.
  HRESULT TakeState(State state) override {
    // The full name is missing from Members(), so it is unshared by itself here. A failure returns
    // before the base has stored anything.
    RETURN_IF_FAILED(Unshare(state.fullName));
    // The qualified name is essential: an unqualified call would be dispatched back to this
    // override and recurse without end.
    return TableElement::ValueObject::TakeState(std::move(state));
  }

  // False unless Make sets it, so an object built directly through MakeObject is a full element.
  bool isInfoRecord_ = false;
};

/// Keeps both the element and the info record of a class known.
template <class Class>
struct TableElementRegistration {
  // Covers the class under its main ID; the two members after it add the info record. Members are
  // initialised in the order declared.
  ValueClassRegistration<Class> element;
  ClassRegistration record{
      Class::kInfoClassId, [](IUnknown* outer, const GUID& iid, void** object) {
        // Aggregation is refused, as the object cannot serve an outer one. Otherwise the temporary
        // pointer from Make lives until QueryInterface returns: on success the caller's reference
        // keeps the record alive, and on failure the record is destroyed with the temporary.
        return outer ? CLASS_E_NOAGGREGATION : Class::Make(true)->QueryInterface(iid, object);
      }};
  // The value exists so that the call runs when the registration object is constructed; it links
  // the record's type name to its class ID.
  bool recordByTypeName = RegisterTypeName(Class::kInfoTypeName, Class::kInfoClassId);
};

}  // namespace morvath
