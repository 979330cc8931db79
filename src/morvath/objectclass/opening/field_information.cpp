// What the schema adds to the fields that storage reports: aliases, domains, defaults and flags.

#include <algorithm>
#include <optional>

#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/rule_schema_caches.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/class_metadata.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {
namespace {

// The row readers take their values by these column names: the loop in ReadObjectClassFieldInfo
// reads the field name, ApplyFieldInfoRow and ApplyFlags read the rest. Keep the list in step with
// them.
ColumnList FieldInfoColumns() {
  return {c_fnFieldInfoFieldName,          c_fnFieldInfoAliasName,
          c_fnFieldInfoModelName,          c_fnFieldInfoDefaultDomainName,
          c_fnFieldInfoDefaultValueString, c_fnFieldInfoDefaultValueNumber,
          c_fnFieldInfoIsRequired,         c_fnFieldInfoIsSubtypeFixed,
          c_fnFieldInfoIsEditable};
}

// Compares only the column part, after the syntax has split off database, owner and table. A field
// that storage reports as `OWNER.TAB.COL` so has the column name `COL`.
bool HasColumnName(ISQLSyntax& syntax, IField* field, TextView name) {
  BString database, owner, table, column;
  syntax.ParseColumnName(NameOf(field), &database, &owner, &table, &column);
  return column == name;
}

/// A null leaves its flag as storage set it.
void ApplyFlags(const SystemRow& row, IFieldImpl& field) {
  const auto apply = [&](TextView column, HRESULT (IFieldEdit::*put)(VARIANT_BOOL), bool allowed) {
    const Variant& value = row.Value(column);
    if (!IsNullOrEmpty(value)) (field.*put)(ToVariantBool(allowed && value.AsInt32(0) != 0));
  };
  apply(c_fnFieldInfoIsRequired, &IFieldEdit::put_Required, true);
  apply(c_fnFieldInfoIsSubtypeFixed, &IFieldEdit::put_DomainFixed, true);
  // An object-id field ends up read-only even where its row says 1: `1 != 0` is true, but
  // `allowed` is false, so VARIANT_FALSE is put.
  apply(c_fnFieldInfoIsEditable, &IFieldEdit::put_Editable, TypeOf(&field) != qeltFieldTypeOID);
}

/// Calls `visit(definition's field, class's field)` for each field that both have.
template <class Visit>
HRESULT ForEachDefinedField(FdbClass& table, Visit visit) {
  // The syntax may come back null without a failure; fields are then matched by their plain names
  // only.
  ISQLSyntaxPtr syntax;
  RETURN_IF_FAILED(table.GetWorkspaceAs(&syntax));
  const IDataElementPtr& element = table.Identity().catalogDefinition;
  // A missing definition and one that is not a table answer with different errors, so neither
  // passes for a class without fields.
  if (!element) return FdaCoreUtil::ChainError(kErrorItemDefinitionUnreadable, IWorkspace2::kId);
  const IDETablePtr definition(element);
  if (!definition) return FdaCoreUtil::ChainError(kErrorFieldsUnavailable, IWorkspace2::kId);

  const IFieldsPtr& fields = table.Fields().all;
  return ForEachField(ObjectOf(definition, &IDETable::get_Fields), [&](int32_t, IField* defined) {
    const String name = NameOf(defined);
    // The definition's own spelling is tried first. Only when the class has no such field is the
    // name qualified with the class's name and sought again, so that `COL` in the definition can
    // still meet a field that the class lists under its qualified name.
    IFieldPtr live = FieldNamed(fields, name);
    BString qualified;
    if (!live && syntax &&
        SUCCEEDED(syntax->QualifyColumnName(table.Identity().name, name, &qualified))) {
      live = FieldNamed(fields, qualified);
    }
    const IFieldImplPtr source(defined), target(live);
    // A defined field that the class lacks is passed over without an error. A class field that the
    // definition lacks is not visited and keeps what storage gave it.
    if (source && target) visit(*source, *target);
  });
}

}  // namespace

// Changes the live field in place. The type is not copied: the live field's own type decides which
// of the values below apply to it.
void CopyFieldInfo(IFieldImpl& source, IFieldImpl& target) {
  const qeltFieldType type = TypeOf(&target);
  const bool hasAlias = FlagOf(&source, &IFieldImpl::get_IsAliasNameSet);
  // The alias is written in either case, so one that storage reported is emptied when the
  // definition has none. A model name or a domain that the definition lacks leaves the target's
  // own in place.
  target.put_AliasName(hasAlias ? TextOf(&source, &IField::get_AliasName) : String());
  const IModelInfoPtr targetModel(&target);
  if (targetModel && FlagOf(&source, &IFieldImpl::get_IsModelNameSet)) {
    targetModel->put_ModelName(TextOf(IModelInfoPtr(&source), &IModelInfo::get_ModelName));
  }
  if (const IDomainPtr domain = ObjectOf(&source, &IField::get_Domain)) {
    target.putref_Domain(domain);
  }
  target.put_DomainFixed(ValueOf(&source, &IField::get_DomainFixed));
  target.put_Required(ValueOf(&source, &IField::get_Required));
  // Object ids are handed out, never edited.
  target.put_Editable(
      ToVariantBool(type != qeltFieldTypeOID && FlagOf(&source, &IField::get_Editable)));
  if (type == qeltFieldTypeDate) {
    target.put_HighPrecision(ValueOf(&source, &IFieldImpl::get_HighPrecision));
  }
  Variant value;
  if (FAILED(source.get_DefaultValue(&value)) || IsNullOrEmpty(value)) return;
  // A whole-number default of a field that isn't text is widened, so VT_I4 5 becomes VT_R8 5.0.
  // That is the form in which the system table's numeric defaults are applied too.
  if (type != qeltFieldTypeString && value.vt == VT_I4) value.TryChangeType(VT_R8);
  target.put_DefaultValue(value);
}

// Chooses between two sources: the catalog definition for a class in the item catalog, else the
// rows of the field-information table, taken from the workspace's schema cache where it has one.
// On the table path the default subtype code comes last, because it replaces the default that a
// row may have given the subtype field.
HRESULT ClassMetadata::ReadObjectClassFieldInfo() {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(owner_.get_Workspace(&workspace));
  if (owner_.UsesItemCatalog()) return ReadObjectClassFieldInfoEx();
  const ISQLSyntaxPtr syntax(workspace);
  if (!syntax) return E_NOINTERFACE;

  const auto cache = SchemaCacheOf<IFieldInfoSchemaCacheImpl>(workspace, qeltSystemTableFieldInfo);
  ICursorPtr rows;
  RETURN_IF_FAILED(cache ? cache->GetRowsOfClass(owner_.Identity().objectClassId, &rows)
                         : QueryOwnRows(c_tnFieldInfo, c_fnFieldInfoClassID, {u"*"}, &rows));

  // ApplyFieldInfoRow appends to `fieldInfoDefaults`, so what an earlier read left has to go
  // before the rows are read.
  ReleaseFieldInfoDefaults();
  const IFieldsPtr& fields = owner_.Fields().all;
  std::vector<bool> seen(FieldCountOf(fields));
  RETURN_IF_FAILED(ForEachSystemRow(rows, FieldInfoColumns(), [&](const SystemRow& row) {
    const TextView name = row.Text(c_fnFieldInfoFieldName);
    // A row without a name, or whose field isn't found, stays at -1. The test of `field` below
    // therefore stands before `seen[index]`, which must not be reached with that index.
    int32_t index = -1;
    if (!name.empty()) RETURN_IF_FAILED(owner_.FindFieldIgnoringQualification(name, &index));
    const IFieldImplPtr field(FieldAt(fields, index));
    // Of several rows for one field, the one with its exact name has the last word.
    if (!field || (seen[index] && !HasColumnName(*syntax, field, name))) return S_OK;
    // Say rows `col` and `COL` both lead to the field `COL`. In that order both are applied, the
    // second over the first; in the other order `col` is skipped, as the field is marked and the
    // spelling differs.
    seen[index] = true;
    return ApplyFieldInfoRow(row, *field);
  }));
  return ApplyDefaultSubtypeCode();
}

// A null alias or model name leaves the field's own, unlike CopyFieldInfo, which empties an alias
// that isn't set. A failure over the domain or the default ends the row before its flags are
// applied.
HRESULT ClassMetadata::ApplyFieldInfoRow(const SystemRow& row, IFieldImpl& field) {
  if (const Variant& alias = row.Value(c_fnFieldInfoAliasName); alias.vt == VT_BSTR) {
    field.put_AliasName(TextOf(alias));
  }
  const IModelInfoPtr model(&field);
  if (const Variant& name = row.Value(c_fnFieldInfoModelName); model && name.vt == VT_BSTR) {
    model->put_ModelName(TextOf(name));
  }

  // Kept under the row's spelling of the field name, which NoteFieldInfoDefault later matches
  // without regard to case.
  FieldInfoDefault defaults{.fieldName = String(row.Text(c_fnFieldInfoFieldName)),
                            .domainName = String(row.Text(c_fnFieldInfoDefaultDomainName))};
  if (!defaults.domainName.empty()) {
    IWorkspaceDomainsPtr domains;
    RETURN_IF_FAILED(owner_.GetWorkspaceAs(&domains));
    if (!domains) return E_NOINTERFACE;
    IDomainPtr domain;
    RETURN_IF_FAILED(domains->get_DomainByName(defaults.domainName, &domain));
    RETURN_IF_FAILED(field.putref_Domain(domain));
  }

  // The field's type picks the column, and the value must have exactly the matching variant type:
  // VT_BSTR for text, VT_R8 for the rest. Anything else counts as no default.
  const bool isText = TypeOf(&field) == qeltFieldTypeString;
  const Variant& value =
      row.Value(isText ? c_fnFieldInfoDefaultValueString : c_fnFieldInfoDefaultValueNumber);
  if (isText && value.vt == VT_BSTR) defaults.value = String(TextOf(value));
  if (!isText && value.vt == VT_R8) defaults.value = value.dblVal;
  if (defaults.value) RETURN_IF_FAILED(field.put_DefaultValue(value));

  if (defaults.value || !defaults.domainName.empty()) {
    fieldInfoDefaults.push_back(std::move(defaults));
  }
  ApplyFlags(row, field);
  return S_OK;
}

// Brings the remembered default up to date without touching the field itself. A value that is
// neither text nor a number clears the default but keeps the entry, and with it the domain name.
void ClassMetadata::NoteFieldInfoDefault(TextView fieldName, const VARIANT& value) {
  auto entry = std::ranges::find_if(fieldInfoDefaults, [&](const FieldInfoDefault& each) {
    return EqualsNoCase(each.fieldName, fieldName);
  });
  if (entry == fieldInfoDefaults.end()) {
    // The result of `insert` is taken because growing the vector invalidates the old iterator.
    entry = fieldInfoDefaults.insert(entry, FieldInfoDefault{.fieldName = String(fieldName)});
  }
  if (value.vt == VT_BSTR) {
    entry->value = String(TextOf(value));
  } else if (const std::optional<double> number = ToDouble(value)) {
    entry->value = *number;
  } else {
    entry->value.reset();
  }
}

HRESULT ClassMetadata::ApplyDefaultSubtypeCode() {
  int32_t index = -1;
  // Any answer but S_OK, a failure included, counts as a class without a subtype field and leaves
  // the defaults alone.
  if (owner_.get_SubtypeFieldIndex(&index) != S_OK) return S_OK;
  int32_t code = 0;
  RETURN_IF_FAILED(owner_.get_DefaultSubtypeCode(&code));
  if (const IFieldEditPtr field{FieldAt(owner_.Fields().all, index)}) {
    field->put_DefaultValue(Variant(code));
  }
  return S_OK;
}

// A raster dataset takes nothing from the definition and still succeeds.
HRESULT ClassMetadata::ReadObjectClassFieldInfoEx() {
  return isRasterDataset ? S_OK : ForEachDefinedField(owner_, CopyFieldInfo);
}

// S_FALSE says that the class is not in the item catalog and nothing was read.
HRESULT ClassMetadata::ReadRelationshipClassFieldInfo() {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(owner_.get_Workspace(&workspace));
  if (!owner_.UsesItemCatalog()) return S_FALSE;
  const IDataElementPtr& definition = owner_.Identity().catalogDefinition;
  // Only a definition of another kind is refused here. A missing one goes on to
  // ForEachDefinedField, which answers with its own error.
  if (definition && !Supports<IDERelationshipClass>(definition)) return E_UNEXPECTED;

  return ForEachDefinedField(owner_, [](IFieldImpl& defined, IFieldImpl& live) {
    // The flag is only ever set: a live field that is already of high precision stays so when the
    // definition says nothing of it.
    if (TypeOf(&defined) == qeltFieldTypeDate && FlagOf(&defined, &IFieldImpl::get_HighPrecision)) {
      live.put_HighPrecision(VARIANT_TRUE);
    }
  });
}

}  // namespace morvath
