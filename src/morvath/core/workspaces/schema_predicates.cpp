/*
 * Answers questions about a table, field or relationship class by asking the object for the
 * interface that knows and reading one or two of its properties. No state is kept between calls.
 * In the functions that return bool, a missing interface and a failed call both come out as false,
 * so a caller cannot tell a real no from a question that could not be put.
 * HasSimpleUniqueGlobalIdIndex returns an HRESULT and keeps the two apart. The prefix functions
 * all end in the overload for a workspace and differ in how they find that workspace.
 */
#include "morvath/core/workspaces/schema_predicates.h"

#include "morvath/core/fields/field_access.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/schema/indexes.h"
#include "morvath/model/workspace/database_connection.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_services.h"
#include "morvath/platform/com/variant.h"

namespace morvath::KivCoreUtil {

namespace {

/// The storage modules' code for a column of 64-bit integers.
constexpr int32_t kBigIntegerStorageType = 11;

/// Whether one of the getters, which all belong to one interface, reports `name`.
template <class Interface, class... Getters>
bool ReportsName(IDETable* element, TextView name, Getters... getters) {
  const ComPtr<Interface> reporter(element);
  // The fold stops at the first getter whose name matches, so the rest are not called.
  return (EqualsNoCase(TextOf(reporter, getters), name) || ...);
}

// A template, because the opened class and its data element each bring these two getters under the
// same names. Many-to-many answers true without reading the flag; one-to-many answers true only
// when the relationships carry attributes.
template <class Relationship>
bool NeedsTable(Relationship* relationship) {
  qeltRelCardinality cardinality{};
  if (!relationship || FAILED(relationship->get_Cardinality(&cardinality))) return false;
  return cardinality == qeltRelCardinalityManyToMany ||
         FlagOf(relationship, &Relationship::get_IsAttributed);
}

IWorkspacePtr WorkspaceOf(IUnknown* dataset) {
  return ObjectOf(IDatasetPtr(dataset), &IDataset::get_Workspace);
}

}  // namespace

bool IsTableRegisteredInKiv(ITable* table) {
  // Ids from 1 up count as registered; 0 and negative ids do not.
  return ValueOf(IObjectClassPtr(table), &IObjectClass::get_ObjectClassID) > 0;
}

bool IsSystemMaintainedField(IDETable* element, TextView fieldName) {
  // An empty name has to be turned away here, since it would equal the empty text of a getter that
  // has no field to report.
  if (!element || fieldName.empty()) return false;

  // The validation status is compared by its fixed name, and just for an element that supports
  // IDEKivTable, so another table may use that name for a field of its own.
  return ReportsName<IDETable>(element, fieldName, &IDETable::get_OIDFieldName) ||
         ReportsName<IDEKivTable>(element, fieldName, &IDEKivTable::get_GlobalIDFieldName,
                                  &IDEKivTable::get_RasterFieldName) ||
         (Supports<IDEKivTable>(element) && EqualsNoCase(fieldName, c_fnValidationStatus)) ||
         ReportsName<IDEFeatureClass>(element, fieldName, &IDEFeatureClass::get_ShapeFieldName) ||
         ReportsName<IDEGeometryAttributes>(element, fieldName,
                                            &IDEGeometryAttributes::get_AreaFieldName,
                                            &IDEGeometryAttributes::get_LengthFieldName) ||
         ReportsName<IDEEditorTracking>(
             element, fieldName, &IDEEditorTracking::get_CreatorFieldName,
             &IDEEditorTracking::get_CreatedAtFieldName, &IDEEditorTracking::get_EditorFieldName,
             &IDEEditorTracking::get_EditedAtFieldName);
}

HRESULT HasSimpleUniqueGlobalIdIndex(ITable* table, VARIANT_BOOL* hasIndex) {
  RETURN_IF_FAILED(ClearOut(hasIndex));
  const IClassExPtr withGlobalIds(table);
  if (!withGlobalIds) return E_POINTER;
  const String globalId = TextOf(withGlobalIds, &IClassEx::get_GlobalIDFieldName);
  if (globalId.empty()) return E_FAIL;

  IIndexesPtr indexes;
  RETURN_IF_FAILED(table->get_Indexes(&indexes));
  IEnumIndexPtr candidates;
  if (indexes) RETURN_IF_FAILED(indexes->FindIndexesByFieldName(globalId, &candidates));
  return ForEach(candidates, [&](IIndex* index) -> HRESULT {
    VARIANT_BOOL unique = VARIANT_FALSE;
    RETURN_IF_FAILED(index->get_IsUnique(&unique));
    IFieldsPtr fields;
    RETURN_IF_FAILED(index->get_Fields(&fields));
    // The lookup goes by one field name, so an index over the global id and a second field may
    // turn up too; its field count of 2 rules it out.
    if (!unique || FieldCountOf(fields) != 1) return S_OK;
    *hasIndex = VARIANT_TRUE;
    return kStopLoop;
  });
}

bool IsBigIntegerMappedToDouble(IField* field) {
  // Both tests are needed: the field type alone would also take in a field of doubles whose
  // storage type is not 11.
  return TypeOf(field) == qeltFieldTypeDouble &&
         ValueOf(IFieldImplPtr(field), &IFieldImpl::get_StorageType) == kBigIntegerStorageType;
}

bool IsRelationshipClassInTable(IRelationshipClass* relationshipClass) {
  return NeedsTable(relationshipClass);
}

bool IsRelationshipClassInTable(IName* name) {
  // Has to open the class behind the name, which the other two overloads avoid.
  return IsRelationshipClassInTable(IRelationshipClassPtr(ObjectOf(name, &IName::Open)));
}

bool IsRelationshipClassInTable(IDERelationshipClassEx* element) { return NeedsTable(element); }

bool IsRelationshipClass(IDataset* dataset) {
  return ValueOf(dataset, &IDataset::get_Type, qeltDTNone) == qeltDTRelationshipClass;
}

bool HasPermissionsOnRelatedTables(IRelationshipClass* relationshipClass) {
  const IRelationshipClassImpl2Ptr classes(relationshipClass);
  const IWorkspacePermissionsPtr permissions(WorkspaceOf(relationshipClass));
  if (!classes || !permissions) return false;

  const auto mayRead = [&](auto getName) {
    VARIANT_BOOL permitted = VARIANT_FALSE;
    // A permission that cannot be read counts as refused.
    return SUCCEEDED(permissions->HasPermission(TextOf(classes, getName), &permitted)) && permitted;
  };
  return mayRead(&IRelationshipClassImpl2::get_OriginClassName) &&
         mayRead(&IRelationshipClassImpl2::get_DestinationClassName);
}

bool HasAttributeRules(ITable* table) {
  const IAttributeRulesImplPtr rules(table);
  if (!rules) return false;

  // The getter answers for one type and one batch setting at a time, so up to 3 x 2 = 6 questions
  // are asked. One that fails is passed over and the next is tried.
  for (const auto type : {qeltARTCalculation, qeltARTValidation, qeltARTConstraint}) {
    for (const VARIANT_BOOL batch : {VARIANT_TRUE, VARIANT_FALSE}) {
      VARIANT_BOOL has = VARIANT_FALSE;
      if (SUCCEEDED(rules->get_HasEnabledAttributeRulesByType(type, batch, &has)) && has)
        return true;
    }
  }
  return false;
}

bool IsUtilityNetworkClass(ITable* table) {
  return ValueOf(ITableImplPtr(table), &ITableImpl::get_ControllerDatasetType, qeltDTNone) ==
         qeltDTUtilityNetwork;
}

bool AreContingentValuesSupported(IWorkspace* workspace) {
  return FlagOf(IWorkspaceContingentValuesPtr(workspace),
                &IWorkspaceContingentValues::get_SupportsContingentValues);
}

String GetNationalStringPrefix(IWorkspace* workspace) {
  const ISQLSyntax2Ptr syntax(workspace);
  Variant prefix;
  if (!syntax || FAILED(syntax->GetSQLInfo(qeltSQLInfoNationalStringPrefix, &prefix))) return {};
  // Cuts the prefix to its first character: a reported N' would become N.
  return TextOf(prefix).substr(0, 1);
}

String GetNationalStringPrefix(ITable* table) {
  return GetNationalStringPrefix(WorkspaceOf(table));
}

String GetNationalStringPrefix(ITable* table, TextView name) {
  if (const IWorkspacePtr workspace = WorkspaceOf(table)) return GetNationalStringPrefix(workspace);

  // Reached when the table itself leads to no workspace; the source dataset found by name is then
  // asked for one.
  const ICompositeTablePtr composite(table);
  IUnknownPtr source;
  if (!composite || FAILED(composite->GetSourceDataset(name, &source))) return {};
  return GetNationalStringPrefix(WorkspaceOf(source));
}

}  // namespace morvath::KivCoreUtil
