#include "morvath/catalog/definitions/define_table.h"

#include <algorithm>
#include <vector>

#include "morvath/catalog/elements/definition_fields.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/os/install_dir.h"

namespace morvath::KivCoreUtil {
namespace {

HRESULT MakeDefinedFields(const TableDef& definition, IFields** fields) {
  std::vector<IFieldPtr> made;
  for (const FieldDef& each : definition.fields) {
    const IFieldEditPtr field = MakeField(
        each.name, each.type, {.length = std::max(each.length, 0), .nullable = each.nullable});
    if (!field) return E_OUTOFMEMORY;
    if (each.type == qeltFieldTypeGeometry) {
      RETURN_IF_FAILED(KivCatalogUtil::AddSpatialRefToItemsTable(field));
    }
    made.push_back(field);
  }
  const IFieldsPtr all = MakeFields(made);
  return all ? Answer(fields, all) : E_OUTOFMEMORY;
}

HRESULT AddDefinedIndex(IClass& table, const IndexDef& definition) {
  IFieldsPtr tableFields;
  RETURN_IF_FAILED(table.get_Fields(&tableFields));
  std::vector<IFieldPtr> fields;
  for (const IndexFieldDef& entry : definition.fields) {
    const IFieldPtr column = FieldNamed(tableFields, entry.name);
    if (!column) return FdaCoreUtil::ChainError(kErrorFieldNotFound, IClass::kId, entry.name);
    fields.push_back(MakeField(NameOf(column), TypeOf(column),
                               {.length = ValueOf(column, &IField::get_Length)}));
  }
  if (fields.empty()) return E_INVALIDARG;

  const qeltFieldType type = TypeOf(fields.front());
  const bool identifies =
      fields.size() == 1 && (type == qeltFieldTypeOID || type == qeltFieldTypeGlobalID);
  const IIndexEditPtr index = MakeIndex(definition.name, fields, definition.unique || identifies);
  if (!index) return E_OUTOFMEMORY;
  index->put_IsAscending(ToVariantBool(definition.fields.front().ascending));
  return table.AddIndex(index);
}

}  // namespace

HRESULT DefineTable(IWorkspace* workspace, const TableDef& definition, TextView name) {
  if (!workspace) return E_POINTER;
  const IVornastWorkspaceImplPtr creator(workspace);
  const IFeatureWorkspacePtr opener(workspace);
  if (!creator || !opener) return E_NOINTERFACE;
  if (name.empty()) name = definition.name;

  IFieldsPtr fields;
  RETURN_IF_FAILED(MakeDefinedFields(definition, &fields));
  ITablePtr table;
  RETURN_IF_FAILED(creator->CreateSystemTable(name, fields, u"", &table));
  if (definition.indexes.empty()) return S_OK;

  RETURN_IF_FAILED(opener->OpenTable(name, &table));
  for (const IndexDef& index : definition.indexes) RETURN_IF_FAILED(AddDefinedIndex(*table, index));
  return S_OK;
}

String GetInstallDirectory() { return QELTSxS::GetCurrentInstallDir(); }

}  // namespace morvath::KivCoreUtil
