/*
 * Keeps the description of a table or a feature class in memory, as a set of values that one party
 * fills in through the edit interfaces and another reads through the plain ones of the same
 * object. The setters store what they are given without comparing it with the other values, so
 * they can be called in any order, and a value that was not set reads as its default. The names of
 * relationship classes are the exception to this pattern: they are appended one at a time to a
 * list chosen by role, and read back by position. The record of a feature class builds on that of
 * a table and adds what concerns shapes.
 */
#include <vector>

#include "morvath/components/values/accessors.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/class_record.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/values/uid.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {
namespace {

// Where a field stands, by index and by name. An index of -1 with an empty name means that no such
// field was set.
struct FieldPlace {
  int32_t index = -1;
  String name;

  HRESULT Get(int32_t* indexOut, BSTR* nameOut) const {
    // The index is answered first; if that fails, the name is not attempted.
    RETURN_IF_FAILED(Answer(indexOut, index));
    return Answer(nameOut, name);
  }
};

// Left open for derivation, as the feature class record inherits all of its storage and accessors
// and overrides `GetCLSID` to answer its own id.
class ObjectClassRecord : public Implements<IObjectClassRecord, IObjectClassRecordEdit,
                                            IAttributeRulesRecord, IAttributeRulesRecordEdit> {
 public:
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kObjectClassRecordClass); }

  HRESULT get_ObjectClassID(int32_t* value) override { return Answer(value, id_); }
  HRESULT put_ObjectClassID(int32_t value) override { return Keep(id_, value); }
  HRESULT get_HasOID64(VARIANT_BOOL* value) override { return Answer(value, has64BitIds_); }
  HRESULT put_HasOID64(VARIANT_BOOL value) override { return Keep(has64BitIds_, value); }
  HRESULT get_Name(BSTR* value) override { return Answer(value, name_); }
  HRESULT put_Name(TextView value) override { return Keep(name_, value); }
  HRESULT get_AliasName(BSTR* value) override { return Answer(value, alias_); }
  HRESULT put_AliasName(TextView value) override { return Keep(alias_, value); }
  HRESULT get_ModelName(BSTR* value) override { return Answer(value, modelName_); }
  HRESULT put_ModelName(TextView value) override { return Keep(modelName_, value); }
  HRESULT get_CatalogID(GUID* value) override { return Answer(value, catalogId_); }
  HRESULT put_CatalogID(const GUID& value) override { return Keep(catalogId_, value); }
  HRESULT get_CatalogDefinition(IDataElement** value) override {
    return Answer(value, definition_);
  }
  HRESULT putref_CatalogDefinition(IDataElement* value) override {
    return Keep(definition_, value);
  }
  HRESULT get_CLSID(IUID** value) override { return Answer(value, rowClass_); }
  HRESULT putref_CLSID(IUID* value) override { return Keep(rowClass_, value); }
  HRESULT get_EXTCLSID(IUID** value) override { return Answer(value, extension_); }
  HRESULT putref_EXTCLSID(IUID* value) override { return Keep(extension_, value); }
  HRESULT get_ExtensionProperties(IPropertySet** value) override {
    return Answer(value, properties_);
  }
  HRESULT putref_ExtensionProperties(IPropertySet* value) override {
    return Keep(properties_, value);
  }
  HRESULT get_Fields(IFields** value) override { return Answer(value, fields_); }
  HRESULT putref_Fields(IFields* value) override { return Keep(fields_, value); }
  HRESULT get_QueryDef(IQueryDef** value) override { return Answer(value, queryDef_); }
  HRESULT putref_QueryDef(IQueryDef* value) override { return Keep(queryDef_, value); }
  HRESULT GetOIDField(int32_t* index, BSTR* name) override { return oid_.Get(index, name); }
  // Index and name are replaced together, so the pair can't be half old and half new. Neither is
  // looked up in `fields_`: after a call with 0 and "OBJECTID", `GetOIDField` answers just that,
  // whatever fields are set before or later. Keeping them in step is up to the caller.
  HRESULT SetOIDField(int32_t index, TextView name) override {
    return Keep(oid_, FieldPlace{index, name});
  }
  HRESULT GetSubtypeField(int32_t* index, BSTR* name) override { return subtype_.Get(index, name); }
  HRESULT SetSubtypeField(int32_t index, TextView name) override {
    return Keep(subtype_, FieldPlace{index, name});
  }
  HRESULT get_ControllerDatasetType(qeltDatasetType* value) override {
    return Answer(value, controller_);
  }
  HRESULT put_ControllerDatasetType(qeltDatasetType value) override {
    return Keep(controller_, value);
  }
  HRESULT get_AttributeRulesEnabled(VARIANT_BOOL* value) override {
    return Answer(value, rulesEnabled_);
  }
  HRESULT put_AttributeRulesEnabled(VARIANT_BOOL value) override {
    return Keep(rulesEnabled_, value);
  }

  HRESULT get_RelationshipClassCount(qeltRelRole role, int32_t* count) override {
    // Cleared before the role is tested, so the refusal of an unknown role comes after the output
    // has been reset.
    RETURN_IF_FAILED(ClearOut(count));
    const std::vector<String>* names = NamesIn(role);
    return names ? AnswerCount(count, *names) : E_INVALIDARG;
  }

  // Positions follow the order of the `AddRelationshipClassName` calls and are counted for each
  // role apart. After "A" and "B" are added as origin and "C" as destination, index 1 of the
  // origin role is "B" and index 0 of the destination role is "C".
  HRESULT get_RelationshipClassName(qeltRelRole role, int32_t index, BSTR* name) override {
    RETURN_IF_FAILED(ClearOut(name));
    const std::vector<String>* names = NamesIn(role);
    return names ? AnswerAt(name, *names, index) : E_INVALIDARG;
  }

  // Appends without looking for duplicates, so a name added twice counts as two. No method removes
  // a name, which keeps a position valid once it has been given out.
  HRESULT AddRelationshipClassName(qeltRelRole role, TextView name) override {
    std::vector<String>* names = NamesIn(role);
    if (!names) return E_INVALIDARG;
    names->emplace_back(name);
    return S_OK;
  }

 private:
  // Picks the list for the role, and null for a role other than origin or destination, which the
  // callers turn into E_INVALIDARG. The pointer leads to a member of this object, so it must not
  // outlive it.
  std::vector<String>* NamesIn(qeltRelRole role) {
    if (role == qeltRelRoleOrigin) return &originOf_;
    return role == qeltRelRoleDestination ? &destinationOf_ : nullptr;
  }

  // Stays -1 until an id is set, so that 0 can be told from no id.
  int32_t id_ = -1;
  VARIANT_BOOL has64BitIds_ = VARIANT_FALSE;
  String name_;
  String alias_;
  String modelName_;
  GUID catalogId_ = {};
  IDataElementPtr definition_;
  IUIDPtr rowClass_;
  IUIDPtr extension_;
  IPropertySetPtr properties_;
  IFieldsPtr fields_;
  IQueryDefPtr queryDef_;
  // Start at index -1 with no name, which is how a class without such a field reads.
  FieldPlace oid_;
  FieldPlace subtype_;
  qeltDatasetType controller_ = qeltDTAny;
  VARIANT_BOOL rulesEnabled_ = VARIANT_FALSE;
  // One list for each role, since the same class may be the origin in some relationships and the
  // destination in others.
  std::vector<String> originOf_;
  std::vector<String> destinationOf_;
};

// Takes the table's record as its first base, so one object answers for both the general
// description and the shape part, and code that knows only the table interfaces can read it too.
class FeatureClassRecord final
    : public Implements<ObjectClassRecord, IFeatureClassRecord, IFeatureClassRecordEdit> {
 public:
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kFeatureClassRecordClass); }

  HRESULT get_FeatureType(qeltFeatureType* value) override { return Answer(value, featureType_); }
  HRESULT put_FeatureType(qeltFeatureType value) override { return Keep(featureType_, value); }
  HRESULT get_ShapeType(qeltGeometryType* value) override { return Answer(value, shapeType_); }
  HRESULT put_ShapeType(qeltGeometryType value) override { return Keep(shapeType_, value); }
  HRESULT get_NetworkID(int32_t* value) override { return Answer(value, networkId_); }
  HRESULT put_NetworkID(int32_t value) override { return Keep(networkId_, value); }
  HRESULT get_TopologyID(int32_t* value) override { return Answer(value, topologyId_); }
  HRESULT put_TopologyID(int32_t value) override { return Keep(topologyId_, value); }
  HRESULT GetShapeField(int32_t* index, BSTR* name) override { return shape_.Get(index, name); }
  // The shape, area and length fields follow the same rule as the object id field: each pair is
  // stored as given, and none of the three requires the others to be set.
  HRESULT SetShapeField(int32_t index, TextView name) override {
    return Keep(shape_, FieldPlace{index, name});
  }
  HRESULT GetAreaField(int32_t* index, BSTR* name) override { return area_.Get(index, name); }
  HRESULT SetAreaField(int32_t index, TextView name) override {
    return Keep(area_, FieldPlace{index, name});
  }
  HRESULT GetLengthField(int32_t* index, BSTR* name) override { return length_.Get(index, name); }
  HRESULT SetLengthField(int32_t index, TextView name) override {
    return Keep(length_, FieldPlace{index, name});
  }

  // An override here serves the call through whichever base interface it arrives, and sends it on
  // to the one value that the table's record holds. The qualified name is needed: without it the
  // method would call itself without end.
  HRESULT get_ControllerDatasetType(qeltDatasetType* type) override {
    return ObjectClassRecord::get_ControllerDatasetType(type);
  }
  // Writes the base's `controller_`; a second member in this class would let the two interfaces
  // disagree.
  HRESULT put_ControllerDatasetType(qeltDatasetType type) override {
    return ObjectClassRecord::put_ControllerDatasetType(type);
  }

 private:
  qeltFeatureType featureType_ = qeltFTSimple;
  // Starts as the zero value of the enumeration, unlike the feature type above, which starts as a
  // simple feature.
  qeltGeometryType shapeType_ = {};
  // For these two ids -1 stands for none set, as in the table's record.
  int32_t networkId_ = -1;
  int32_t topologyId_ = -1;
  FieldPlace shape_;
  FieldPlace area_;
  FieldPlace length_;
};

// Each class is registered under the same id that its `GetCLSID` answers, and the two must stay
// paired, or an object would name a class other than the one it was created by.
const auto kTableRegistered = RegisterClass<ObjectClassRecord>(kObjectClassRecordClass);
const auto kFeaturesRegistered = RegisterClass<FeatureClassRecord>(kFeatureClassRecordClass);

}  // namespace
}  // namespace morvath
