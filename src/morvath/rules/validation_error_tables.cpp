/*
 * Builds, extends, names, opens and takes away the four tables that hold validation errors.
 * Constant lists of fields, names and shapes describe the tables. CreateValidationErrorTables
 * walks the four kinds, gets each qualified name from GetValidationErrorTableName, and either has
 * CreateErrorTable make the table or adds what an existing one lacks. Opening and recognising a
 * table start from that same name call, so a table is known by its name alone.
 * CleanupValidationSchemas goes the other way: tables, status field, domains, then the rule,
 * because a domain can't go while a field uses it.
 */
#include "morvath/rules/validation_error_tables.h"

#include <span>
#include <vector>

#include "morvath/catalog/items/contents/domain_usage.h"
#include "morvath/catalog/per_kind/relationships/relationship_indexes.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/names/dataset_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/rules/validation_error_domains.h"

namespace morvath::AttributeRuleUtil {
namespace {

// The word fills the pattern c_tnValidationErrors, so the entry with "Point" gives the name of the
// point table before the workspace qualifies it.
struct ErrorTable {
  TextView word;
  Message alias;
};

/// In the order of qeltValidationErrorType.
constexpr ErrorTable kErrorTables[] = {
    {u"Object", {3436, u"Validation Object Errors"}},
    {u"Point", {3437, u"Validation Point Errors"}},
    {u"Line", {3438, u"Validation Line Errors"}},
    {u"Polygon", {3439, u"Validation Polygon Errors"}},
};

/// A field of the error tables.
struct ErrorField {
  // SetupValidationErrorTableFieldDomain chooses a domain by this name, so a renamed field can
  // lose its domain.
  TextView name;
  // Besides the column type this decides two cases: a geometry field gets a shape definition, and
  // it is left out of the object table.
  qeltFieldType type;
  // Given for strings only; the other types in both lists carry 0.
  int32_t length;
  // The creation and update fields are not nullable; CreateErrorTable names them to editor
  // tracking, which supplies their values.
  bool nullable;
  TextView alias;
};

/// In their order; the object table has all but the last.
constexpr ErrorField kErrorFields[] = {
    {c_fnValidationErrorsObjectID, qeltFieldTypeOID, 0, false, u"Object ID"},
    {c_fnValidationErrorsFeatureClassID, qeltFieldTypeInteger, 0, false, u"Feature class ID"},
    {c_fnValidationErrorsFeatureObjectID, qeltFieldTypeInteger, 0, false, u"Feature object ID"},
    {c_fnValidationErrorsFeatureGlobalID, qeltFieldTypeGUID, 0, false, u"Feature global ID"},
    {c_fnValidationErrorsErrorNumber, qeltFieldTypeInteger, 0, false, u"Error number"},
    {c_fnValidationErrorsErrorMessage, qeltFieldTypeString, 2000, false, u"Error message"},
    {c_fnValidationErrorsRuleType, qeltFieldTypeSmallInteger, 0, false, u"Rule type"},
    {c_fnValidationErrorsRuleName, qeltFieldTypeString, 64, false, u"Rule name"},
    {c_fnValidationErrorsRuleID, qeltFieldTypeInteger, 0, false, u"Rule ID"},
    {c_fnValidationErrorsRuleDescription, qeltFieldTypeString, 256, true, u"Rule description"},
    {c_fnValidationErrorsSeverity, qeltFieldTypeInteger, 0, true, u"Severity"},
    {c_fnValidationErrorsIsException, qeltFieldTypeSmallInteger, 0, true, u"Is exception"},
    {c_fnValidationErrorsErrorStatus, qeltFieldTypeInteger, 0, true, u"Error status"},
    {c_fnValidationErrorsErrorPhase, qeltFieldTypeInteger, 0, true, u"Error phase"},
    {c_fnValidationErrorsCorrectionNotes, qeltFieldTypeString, 256, true, u"Correction notes"},
    {c_fnValidationErrorsCorrectionTechnician, qeltFieldTypeString, 256, true,
     u"Correction technician"},
    {c_fnValidationErrorsVerificationNotes, qeltFieldTypeString, 256, true, u"Verification notes"},
    {c_fnValidationErrorsVerificationTechnician, qeltFieldTypeString, 256, true,
     u"Verification technician"},
    {c_fnValidationErrorsCreationDate, qeltFieldTypeDate, 0, false, u"Creation date"},
    {c_fnValidationErrorsCreator, qeltFieldTypeString, 255, false, u"Creator"},
    {c_fnValidationErrorsLastUpdate, qeltFieldTypeDate, 0, false, u"Last update"},
    {c_fnValidationErrorsUpdatedBy, qeltFieldTypeString, 255, false, u"Updated by"},
    {c_fnValidationErrorsShape, qeltFieldTypeGeometry, 0, true, u""},
};

/// Those that visual review adds.
constexpr ErrorField kVisualReviewFields[] = {
    {c_dnValidationErrorCategory, qeltFieldTypeInteger, 0, true, c_dnValidationErrorCategoryAlias},
    {c_dnValidationErrorCorrectionDate, qeltFieldTypeDate, 0, true,
     c_dnValidationErrorCorrectionDateAlias},
    {c_dnValidationErrorVerificationDate, qeltFieldTypeDate, 0, true,
     c_dnValidationErrorVerificationDateAlias},
};

// Indexed by qeltValidationErrorType, as kErrorTables is. A new kind needs an entry in both arrays
// and in the loops that list the four kinds.
constexpr qeltGeometryType kShapeOfKind[] = {qeltGeometryNull, qeltGeometryPoint,
                                             qeltGeometryPolyline, qeltGeometryPolygon};

// The names that CleanupValidationSchemas tries to delete. A further domain for the error tables
// or the status field has to be listed here too, or the cleanup leaves it in the workspace.
constexpr TextView kSchemaDomains[] = {
    c_dnValidationStatusDomain,     c_dnValidationErrorExceptionDomain,
    c_dnAttributeRuleTypeDomain,    c_dnValidationErrorStatusDomain,
    c_dnValidationErrorPhaseDomain, c_dnValidationErrorCategoryDomain};

/// The shape of the error features: WGS 1984, three grids, with Z and M.
HRESULT MakeShapeDefinition(qeltGeometryType type, IGeometryDef** definition) {
  const auto made = CreateObject<IGeometryDefEdit>(kGeometryDefClass);
  if (!made) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(made->put_GeometryType(type));
  RETURN_IF_FAILED(made->putref_SpatialReference(MakeSpatialReference(4326)));
  // The count comes before the sizes, which are set for the indexes 0 to 2. They grow from fine to
  // coarse and are in degrees, the unit of the spatial reference above.
  RETURN_IF_FAILED(made->put_GridCount(3));
  RETURN_IF_FAILED(made->put_GridSize(0, 0.012));
  RETURN_IF_FAILED(made->put_GridSize(1, 0.4));
  RETURN_IF_FAILED(made->put_GridSize(2, 12.0));
  RETURN_IF_FAILED(made->put_HasZ(VARIANT_TRUE));
  RETURN_IF_FAILED(made->put_HasM(VARIANT_TRUE));
  return Answer(definition, IGeometryDefPtr(made));
}

// Turns one list entry into a field that is ready to add. `shape` matters for the geometry entry
// alone; for the others the caller may pass qeltGeometryNull. Every field is made required, which
// protects it from being deleted by users.
HRESULT MakeErrorField(IFeatureWorkspace* workspace, const ErrorField& definition,
                       qeltGeometryType shape, IField** field) {
  const IFieldEditPtr made =
      MakeField(definition.name, definition.type,
                {.length = definition.length, .nullable = definition.nullable, .required = true});
  if (!made) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(made->put_AliasName(definition.alias));
  if (definition.type == qeltFieldTypeGeometry) {
    IGeometryDefPtr geometry;
    RETURN_IF_FAILED(MakeShapeDefinition(shape, &geometry));
    RETURN_IF_FAILED(made->putref_GeometryDef(geometry));
  }
  // This runs on the finished field, since the domain is chosen by the field's name. New tables
  // get their domains here, which is why CreateValidationErrorTables checks for them only on
  // tables that already exist.
  RETURN_IF_FAILED(SetupValidationErrorTableFieldDomain(workspace, made));
  return Answer(field, IFieldPtr(made));
}

// Makes the table with its fields first and then alters it step by step: alias, global id, index,
// visual-review fields, editor tracking, versioning. Nothing is rolled back here when a later step
// fails; removing an empty table is left to CleanupValidationSchemas. `workspace` and `plain` are
// two interfaces of the same workspace.
HRESULT CreateErrorTable(IFeatureWorkspace* workspace, IWorkspace* plain,
                         qeltValidationErrorType kind, TextView name, TextView alias,
                         bool withVisualReviewFields) {
  const qeltGeometryType shape = kShapeOfKind[kind];
  std::vector<IFieldPtr> fields;
  for (const ErrorField& definition : kErrorFields) {
    // Rows of the object table have no shape, so with qeltVETObject the geometry entry is skipped
    // and a plain table is created below.
    if (definition.type == qeltFieldTypeGeometry && kind == qeltVETObject) continue;
    IFieldPtr field;
    RETURN_IF_FAILED(MakeErrorField(workspace, definition, shape, &field));
    fields.push_back(field);
  }
  ITablePtr table;
  if (kind == qeltVETObject) {
    RETURN_IF_FAILED(workspace->CreateTable(name, MakeFields(fields), MakeUID(kObjectClass),
                                            nullptr, {}, &table));
  } else {
    IFeatureClassPtr features;
    RETURN_IF_FAILED(workspace->CreateFeatureClass(name, MakeFields(fields), MakeUID(kFeatureClass),
                                                   nullptr, qeltFTSimple, c_fnValidationErrorsShape,
                                                   {}, &features));
    // From here on both kinds are handled through ITable, so the remaining steps are written once.
    table = ITablePtr(features);
  }
  const IClassSchemaEditPtr schema(table);
  const IClassSchemaEdit3Ptr globalIds(table);
  const IClassSchemaEditImplPtr tracking(table);
  // The three interfaces are asked for together, before the first alteration, so that a table
  // lacking one of them is not left half altered.
  if (!schema || !globalIds || !tracking) return E_NOINTERFACE;
  RETURN_IF_FAILED(schema->AlterAliasName(alias));
  RETURN_IF_FAILED(globalIds->AddGlobalID(c_fnGlobalID));
  // A validation run finds the errors of a row by the row's global id.
  RETURN_IF_FAILED(KivCoreUtil::CreateIndex(IClassPtr(table), c_fnValidationErrorsFeatureGlobalID,
                                            VARIANT_FALSE));
  if (withVisualReviewFields) {
    RETURN_IF_FAILED(AddVisualReviewFieldsIfNotExist(plain, name));
    // The category field has to exist before its domain can be looked for, so this follows the
    // call that adds the field.
    if (!HasCategoryDomain(plain, name)) RETURN_IF_FAILED(AddCategoryDomain(plain, name));
  }
  // The four names are fields from kErrorFields, already in the table. Tracking is pointed at them
  // and doesn't need columns of its own; the last entry makes it keep its times in UTC.
  const std::pair<qeltEditorTrackingProperty, Variant> trackedBy[] = {
      {qeltETPCreatedAtFieldName, Variant(TextView(c_fnValidationErrorsCreationDate))},
      {qeltETPCreatorFieldName, Variant(TextView(c_fnValidationErrorsCreator))},
      {qeltETPEditedAtFieldName, Variant(TextView(c_fnValidationErrorsLastUpdate))},
      {qeltETPEditorFieldName, Variant(TextView(c_fnValidationErrorsUpdatedBy))},
      {qeltETPIsTimeInUTC, Variant(true)},
  };
  for (const auto& [property, value] : trackedBy) {
    RETURN_IF_FAILED(
        tracking->SetEditorTrackingProperty(property, value, VARIANT_TRUE, VARIANT_FALSE));
  }
  // Versioning exists only in enterprise workspaces. It comes last, when the fields, the index and
  // the tracking are all in place.
  if (KivCoreUtil::IsEnterpriseWorkspace(plain)) {
    const IVersionedObjectPtr versioned(table);
    if (!versioned) return E_NOINTERFACE;
    RETURN_IF_FAILED(versioned->RegisterAsVersioned(VARIANT_TRUE));
  }
  return S_OK;
}

/// Whether a class other than `table` has the status field, and so rules whose errors the four
/// tables hold. A failing question counts as yes: the tables are then kept.
bool SchemaUsedByAnotherClass(IWorkspace* workspace, IClass* table) {
  // The class being cleaned up still has its status field at this moment. Its lower-case name goes
  // into the set of names to pass over, or it would count as a user of the domain itself. With a
  // null `table` the set stays empty and any class counts.
  StringHash<bool> own;
  if (const IDatasetPtr dataset{table}) own.emplace(ToLower(NameOf(dataset)), true);
  VARIANT_BOOL another = VARIANT_FALSE;
  int32_t count = 0;
  return FAILED(KivCatalogUtil::GetCountOfObjectClassesUsingDomain(
             workspace, c_dnValidationStatusDomain, &own, &another, &count)) ||
         another;
}

/// Whether a rule of the class other than `ruleName` writes validation errors, and so needs the
/// class's status field and the four tables. A class whose rules can't be read counts as having
/// one.
bool SchemaNeededByAnotherRule(IClass* table, TextView ruleName) {
  const IAttributeRulesPtr rules(table);
  if (!rules) return false;
  IEnumRulePtr all;
  // An unreadable list answers yes, so that the cleanup keeps the schema and does not remove
  // something in use.
  if (FAILED(rules->get_AttributeRulesByEvaluationOrder(&all)) || !all) return true;
  IRulePtr rule;
  while (all->Next(&rule) == S_OK && rule) {
    const IGPAttributeRulePtr attributeRule(rule);
    // The named rule is still on the class while this runs, because the cleanup deletes it last.
    // It is passed over by name, without regard to case.
    if (!attributeRule || CompareNoCase(NameOf(attributeRule), ruleName) == 0) continue;
    if (ProducesValidationErrors(attributeRule)) return true;
  }
  return false;
}

/// The status field is made required, which a field to be deleted must not be.
void DeleteStatusField(IClass& table) {
  const IFieldPtr field = FieldNamed(ObjectOf(&table, &IClass::get_Fields), c_fnValidationStatus);
  if (!field) return;
  const IClassSchemaEditImplPtr schema(&table);
  const bool required = FlagOf(field, &IField::get_Required);
  // When the field is required and that can't be lifted, the deletion is not tried and the field
  // stays as it was.
  if (required &&
      (!schema || FAILED(schema->AlterFieldRequired(c_fnValidationStatus, VARIANT_FALSE)))) {
    return;
  }
  // The field is fetched a second time because the first object was read before the field was
  // altered.
  const IFieldPtr deletable =
      FieldNamed(ObjectOf(&table, &IClass::get_Fields), c_fnValidationStatus);
  // A field that could not be deleted gets its required flag back, but only if it had the flag
  // before.
  if (FAILED(table.DeleteField(deletable)) && required) {
    schema->AlterFieldRequired(c_fnValidationStatus, VARIANT_TRUE);
  }
}

}  // namespace

bool ProducesValidationErrors(IGPAttributeRule* rule) {
  const auto type = ValueOf(rule, &IGPAttributeRule::get_Type);
  return type == qeltARTValidation ||
         (type == qeltARTCalculation && FlagOf(rule, &IGPAttributeRule::get_Batch));
}

// Looks the alias up in the constant lists and not in a table, so it needs no workspace and covers
// the visual-review fields even where no table has them.
String GetValidationErrorFieldAlias(TextView fieldName) {
  for (const std::span<const ErrorField> fields :
       {std::span<const ErrorField>(kErrorFields),
        std::span<const ErrorField>(kVisualReviewFields)}) {
    for (const ErrorField& field : fields) {
      if (CompareNoCase(field.name, fieldName) == 0) return String(field.alias);
    }
  }
  return {};
}

HRESULT CreateValidationErrorTables(IFeatureWorkspace* workspace, bool withVisualReviewFields) {
  const IWorkspacePtr plain(workspace);
  if (!plain) return E_INVALIDARG;
  // Only enterprise, file and SQLite workspaces are accepted. The test comes before any table is
  // made, so a refused workspace is left unchanged.
  if (!KivCoreUtil::IsEnterpriseVornast(plain) && !KivCoreUtil::IsFileKIVWorkspace(plain) &&
      !KivCoreUtil::IsSqliteKIVWorkspace(plain)) {
    return kErrorWorkspaceNotCompatible;
  }
  const IWorkspaceSchemaImplPtr naming(plain);
  if (!naming) return E_NOINTERFACE;
  // The kinds are handled one at a time, and the first failure ends the loop with the earlier
  // tables already made. A second call finds those and goes on with the ones still absent.
  for (const auto kind : {qeltVETObject, qeltVETPoint, qeltVETLine, qeltVETPolygon}) {
    BString name, alias;
    RETURN_IF_FAILED(GetValidationErrorTableName(plain, kind, &name, &alias));
    VARIANT_BOOL exists = VARIANT_FALSE;
    RETURN_IF_FAILED(naming->HasTable(name, &exists));
    if (!exists) {
      RETURN_IF_FAILED(
          CreateErrorTable(workspace, plain, kind, name, alias, withVisualReviewFields));
      continue;
    }
    if (withVisualReviewFields) {
      RETURN_IF_FAILED(AddVisualReviewFieldsIfNotExist(plain, name));
      if (!HasCategoryDomain(plain, name)) RETURN_IF_FAILED(AddCategoryDomain(plain, name));
    }
    // Reached only for a table that was there before; it may have been made without the status and
    // phase domains.
    if (!HasErrorStatusPhaseDomains(plain, name)) {
      RETURN_IF_FAILED(AddErrorStatusPhaseDomains(plain, name));
    }
  }
  return S_OK;
}

HRESULT AddVisualReviewFieldsIfNotExist(IWorkspace* workspace, TextView tableName) {
  if (!workspace || tableName.empty()) return E_INVALIDARG;
  const IFeatureWorkspacePtr tables(workspace);
  ITablePtr table;
  if (!tables) return E_NOINTERFACE;
  RETURN_IF_FAILED(tables->OpenTable(tableName, &table));
  const IFieldsPtr fields = ObjectOf(table, &ITable::get_Fields);
  if (!fields) return S_OK;
  for (const ErrorField& definition : kVisualReviewFields) {
    // Fields already present are passed over, so the call can be repeated and a table with one of
    // the three fields gets just the other two.
    if (FieldNamed(fields, definition.name)) continue;
    IFieldPtr field;
    // None of these fields is a geometry, so the shape type passed here is not used.
    RETURN_IF_FAILED(MakeErrorField(tables, definition, qeltGeometryNull, &field));
    RETURN_IF_FAILED(table->AddField(field));
  }
  return S_OK;
}

// Works without a result, since it runs after another failure: each step that fails is passed over
// and the next is still tried. `table` may be null, in which case the steps for the class are
// skipped.
void CleanupValidationSchemas(IWorkspace* workspace, IClass* table, TextView ruleName) {
  // The four tables belong to the workspace: the class's other rules and the rules of other
  // classes may keep their errors in them, and only what a first validation rule made is taken
  // away again.
  const bool neededByTheClass = table && SchemaNeededByAnotherRule(table, ruleName);
  const IFeatureWorkspacePtr tables(workspace);
  // Both questions must be answered no before a table is touched: the class has no other rule that
  // writes errors, and no other class uses the status domain.
  if (tables && !neededByTheClass && !SchemaUsedByAnotherClass(workspace, table)) {
    for (const auto kind : {qeltVETObject, qeltVETPoint, qeltVETLine, qeltVETPolygon}) {
      BString name;
      if (FAILED(GetValidationErrorTableName(workspace, kind, &name, nullptr))) continue;
      ITablePtr opened;
      if (FAILED(tables->OpenTable(name, &opened)) || !opened) continue;
      int64_t errors = 0;
      // Each table is judged on its own. If the point table holds 3 errors and the others are
      // empty, the point table stays and the other three go. A table whose rows can't be counted
      // stays as well.
      if (FAILED(opened->RowCount(nullptr, &errors)) || errors > 0) continue;
      if (const IDatasetPtr dataset{opened}) dataset->Delete();
    }
  }
  // The field goes before the domains, because it uses the status domain and would keep it from
  // being deleted.
  if (table && !neededByTheClass) DeleteStatusField(*table);
  // The workspace refuses to delete a domain that a field still uses.
  if (const IWorkspaceDomainsPtr domains{workspace}) {
    for (const TextView name : kSchemaDomains) {
      IDomainPtr domain;
      if (SUCCEEDED(domains->get_DomainByName(name, &domain)) && domain) {
        domains->DeleteDomain(name);
      }
    }
  }
  // The rule is deleted even when the tables and the field are kept for others.
  if (const IAttributeRulesPtr rules{table}; rules && !ruleName.empty()) {
    rules->DeleteAttributeRule(ruleName);
  }
}

// Every function here that needs an error table gets its name this way. A null workspace ends in
// kErrorWorkspaceNotCompatible, as does one without the schema interface.
HRESULT GetValidationErrorTableName(IWorkspace* workspace, qeltValidationErrorType type,
                                    BSTR* tableName, BSTR* aliasName) {
  const IWorkspaceSchemaImplPtr schema(workspace);
  if (!schema) return kErrorWorkspaceNotCompatible;
  // The type is used as an array index just below, so a value outside the four kinds has to be
  // stopped here.
  if (type < qeltVETObject || type > qeltVETPolygon) return E_UNEXPECTED;
  const ErrorTable& table = kErrorTables[type];
  // The alias is set first: when the name can't be qualified, the caller frees it.
  if (aliasName) RETURN_IF_FAILED(Answer(aliasName, TextView(table.alias)));
  return schema->GetSystemTableName(Format(c_tnValidationErrors, table.word), tableName);
}

// Lines and polylines share one table. Shapes without a table, qeltGeometryNull among them, give
// an empty answer and not the object table, so the caller must choose that one itself.
std::optional<qeltValidationErrorType> ValidationErrorTypeOfShape(qeltGeometryType shape) {
  switch (shape) {
    case qeltGeometryPoint:
      return qeltVETPoint;
    case qeltGeometryPolyline:
    case qeltGeometryLine:
      return qeltVETLine;
    case qeltGeometryPolygon:
      return qeltVETPolygon;
    default:
      return std::nullopt;
  }
}

// Clears the output before anything can fail, so after an error the caller doesn't hold a stale
// pointer. The table is not created when it is absent.
HRESULT OpenValidationErrorTable(IWorkspace* workspace, qeltValidationErrorType type,
                                 ITable** table) {
  if (!table) return E_POINTER;
  *table = nullptr;
  BString name;
  RETURN_IF_FAILED(GetValidationErrorTableName(workspace, type, &name, nullptr));
  const IFeatureWorkspacePtr tables(workspace);
  return tables ? tables->OpenTable(name, table) : E_NOINTERFACE;
}

// Compares with the qualified names, so `tableName` has to be qualified in the same way to match.
// When a name can't be made the answer is false.
bool IsValidationErrorTable(IWorkspace* workspace, TextView tableName) {
  for (const auto type : {qeltVETObject, qeltVETPoint, qeltVETLine, qeltVETPolygon}) {
    BString name;
    if (FAILED(GetValidationErrorTableName(workspace, type, &name, nullptr))) return false;
    if (CompareNoCase(name.View(), tableName) == 0) return true;
  }
  return false;
}

}  // namespace morvath::AttributeRuleUtil
