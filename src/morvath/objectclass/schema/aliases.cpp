// The alias and the model name of a class and of its fields. An alias is what users are shown; by a
// model name applications find a class or field whatever it is called.

#include "morvath/catalog/elements/definition_fields.h"
#include "morvath/catalog/per_kind/classes/class_lookups.h"
#include "morvath/catalog/per_kind/classes/field_info_records.h"
#include "morvath/catalog/per_kind/classes/field_records.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/networks/source_classes.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/schema/class_catalog.h"
#include "morvath/objectclass/schema/membership.h"
#include "morvath/objectclass/schema/schema_edit.h"

namespace morvath {
namespace {

enum class NameKind { kAlias, kModelName };

HRESULT FindCatalogClassesWithModelName(FdbClass& table, TextView modelName,
                                        std::vector<String>& names) {
  ClassCatalog catalog(table);
  RETURN_IF_FAILED(catalog.Open());
  CatalogItems items;
  RETURN_IF_FAILED(catalog.query->GetAllItemsByType(kAbstractTableItemType, &items));
  for (const ICatalogItemPtr& item : items) {
    IUnknownPtr definition;
    RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(item, &definition));
    if (EqualsNoCase(TextOf(IDEKivTablePtr(definition), &IDEKivTable::get_ModelName), modelName)) {
      names.push_back(NameOf(item));
    }
  }
  return S_OK;
}

HRESULT CheckModelNameIsFree(FdbClass& table, IWorkspace* workspace, TextView modelName) {
  if (modelName.empty()) return S_OK;
  StringArray users;
  RETURN_IF_FAILED(table.UsesItemCatalog()
                       ? FindCatalogClassesWithModelName(table, modelName, users)
                       : KivCoreUtil::GetClassNamesForModelName(workspace, modelName, &users));
  for (const String& user : users) {
    if (!EqualsNoCase(user, table.Identity().name)) {
      return table.Refuse(kErrorModelNameNotUnique, IClassSchemaEdit::kId);
    }
  }
  return S_OK;
}

/// What a rollback of the caller's transaction puts back of the class's names, and of the field's
/// when one is given.
void KeepNamesUntilRollback(FdbClass& table, IField* field = nullptr) {
  const ClassIdentity& identity = table.Identity();
  const IFieldEditPtr fieldEdit(field);
  const IModelInfoPtr fieldModel(field);
  PutBackOnRollback(table,
                    [&table, alias = identity.aliasName, modelName = identity.modelName, fieldEdit,
                     fieldModel, fieldAlias = TextOf(field, &IField::get_AliasName),
                     fieldModelName = TextOf(fieldModel, &IModelInfo::get_ModelName)] {
                      table.Identity().aliasName = alias;
                      table.Identity().modelName = modelName;
                      if (fieldEdit) fieldEdit->put_AliasName(fieldAlias);
                      if (fieldModel) fieldModel->put_ModelName(fieldModelName);
                    });
}

HRESULT AlterAliasedNameEx(FdbClass& table, NameKind kind, TextView name) {
  IDEKivTablePtr definition;
  RETURN_IF_FAILED(GetDefinitionPart(table, &definition));
  RETURN_IF_FAILED(kind == NameKind::kAlias ? definition->put_AliasName(name)
                                            : definition->put_ModelName(name));
  return table.UpdatePersistedCatalogItem();
}

HRESULT AlterAliasedName(FdbClass& table, SchemaEdit& edit, IWorkspace* workspace, NameKind kind,
                         TextView name) {
  RETURN_IF_FAILED(CheckIsRegistered(table));
  const bool isAlias = kind == NameKind::kAlias;
  if (!isAlias) RETURN_IF_FAILED(CheckModelNameIsFree(table, workspace, name));

  ClassIdentity& identity = table.Identity();
  const String& kept = edit.Remember(isAlias ? identity.aliasName : identity.modelName) = name;
  if (table.UsesItemCatalog()) return AlterAliasedNameEx(table, kind, kept);
  return SystemTable(workspace, c_tnObjectClasses)
      .Update({{isAlias ? c_fnObjectClassesAliasName : c_fnObjectClassesModelName, kept}},
              SqlEquals(c_fnObjectClassesID, identity.objectClassId));
}

HRESULT SetFieldName(IField* field, NameKind kind, TextView name) {
  if (kind == NameKind::kAlias) {
    const IFieldEditPtr fieldEdit(field);
    return fieldEdit ? fieldEdit->put_AliasName(name) : E_NOINTERFACE;
  }
  const IModelInfoPtr model(field);
  return model ? model->put_ModelName(name) : E_NOINTERFACE;
}

HRESULT StoreFieldNames(FdbClass& table, NameKind kind, IField* field, IField* altered) {
  const ClassIdentity& identity = table.Identity();
  if (table.UsesItemCatalog()) {
    RETURN_IF_FAILED(
        KivCatalogUtil::UpdateFieldInDefinition(IDETablePtr(identity.catalogDefinition), altered));
    return table.UpdatePersistedCatalogItem();
  }

  IWorkspacePtr workspace;
  RETURN_IF_FAILED(table.get_Workspace(&workspace));
  if (kind == NameKind::kModelName) {
    const HRESULT isUnique = KivCoreUtil::IsFieldModelNameUnique(
        workspace, identity.objectClassId, NameOf(field),
        TextOf(IModelInfoPtr(altered), &IModelInfo::get_ModelName));
    RETURN_IF_FAILED(isUnique);
    if (isUnique == S_FALSE) {
      return table.Refuse(kErrorFieldModelNameNotUnique, IClassSchemaEdit::kId);
    }
  }
  return KivCoreUtil::WriteFieldInfoRecord(workspace, &table, identity.objectClassId, field,
                                           altered, true);
}

HRESULT AlterAliasedFieldName(FdbClass& table, NameKind kind, TextView fieldName, TextView name) {
  const IFieldPtr field = FieldNamed(table.Fields().all, fieldName);
  if (!field) return table.Refuse(kErrorFieldNotFound, IClassSchemaEdit::kId);
  RETURN_IF_FAILED(CheckFieldAlias(fieldName, name));
  // A plain table has nowhere to keep the name.
  if (!table.Identity().holdsRelationshipRows) RETURN_IF_FAILED(CheckIsRegistered(table));

  IFieldPtr altered;
  RETURN_IF_FAILED(CloneObject(field, &altered));
  RETURN_IF_FAILED(SetFieldName(altered, kind, name));
  KeepNamesUntilRollback(table, field);
  SchemaEdit edit(table);
  RETURN_IF_FAILED(StoreFieldNames(table, kind, field, altered));
  RETURN_IF_FAILED(edit.Commit());
  RETURN_IF_FAILED(SetFieldName(field, kind, name));
  return table.BroadcastModified();
}

}  // namespace

HRESULT FdbClass::get_AliasName(BSTR* alias) {
  return Answer(alias, identity_.aliasName.empty() ? identity_.name : identity_.aliasName);
}

HRESULT FdbClass::get_ModelName(BSTR* name) { return Answer(name, identity_.modelName); }

HRESULT FdbClass::put_ModelName(TextView name) {
  if (name.empty()) return E_INVALIDARG;
  identity_.modelName = name;
  return S_OK;
}

// S_FALSE tells that the change is part of the caller's transaction.
HRESULT FdbClass::AlterAliasName(TextView alias) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  KeepNamesUntilRollback(*this);
  SchemaEdit edit(*this);
  const HRESULT started = edit.StartTransaction();
  RETURN_IF_FAILED(started);
  RETURN_IF_FAILED(AlterAliasedName(*this, edit, workspace, NameKind::kAlias, alias));
  if (membership_->controllerType == qeltDTUtilityNetwork) {
    RETURN_IF_FAILED(UtilityNetworkUtil::AlterFeatureSourceIDDomain(workspace, identity_.aliasName,
                                                                    identity_.name));
  }
  RETURN_IF_FAILED(edit.Commit());
  BroadcastModified();
  return started;
}

HRESULT FdbClass::AlterModelName(TextView modelName) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  KeepNamesUntilRollback(*this);
  SchemaEdit edit(*this);
  RETURN_IF_FAILED(AlterAliasedName(*this, edit, workspace, NameKind::kModelName, modelName));
  RETURN_IF_FAILED(edit.Commit());
  return BroadcastModified();
}

HRESULT FdbClass::AlterFieldAliasName(TextView fieldName, TextView alias) {
  return AlterAliasedFieldName(*this, NameKind::kAlias, fieldName, alias);
}

HRESULT FdbClass::AlterFieldModelName(TextView fieldName, TextView modelName) {
  return AlterAliasedFieldName(*this, NameKind::kModelName, fieldName, modelName);
}

}  // namespace morvath
