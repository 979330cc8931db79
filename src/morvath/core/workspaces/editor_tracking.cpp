#include "morvath/core/workspaces/editor_tracking.h"

#include <vector>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/editing/editor_tracking.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/sources.h"
#include "morvath/model/workspace/database_connection.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_definition.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/time/clock.h"

namespace morvath::KivCoreUtil {

namespace {

using Settings = IDEEditorTracking;

constexpr struct {
  HRESULT (Settings::*get)(BSTR*);
  HRESULT (Settings::*put)(TextView);
} kRoles[] = {
    {&Settings::get_CreatorFieldName, &Settings::put_CreatorFieldName},
    {&Settings::get_CreatedAtFieldName, &Settings::put_CreatedAtFieldName},
    {&Settings::get_EditorFieldName, &Settings::put_EditorFieldName},
    {&Settings::get_EditedAtFieldName, &Settings::put_EditedAtFieldName},
};

IDataElementPtr DefinitionOf(IUnknown* dataset) {
  if (const IDatasetDataElementCppPtr own{dataset}) return own->GetDefinitionForRead();
  return ObjectOf(IDatasetImplPtr(dataset), &IDatasetImpl::get_CatalogDefinition);
}

HRESULT Refuse(HRESULT code) { return FdaCoreUtil::ChainError(code, kEditDataChangesErrorSource); }

}  // namespace

HRESULT GetEditorTrackingDateTime(ITable* table, VARIANT* moment) {
  if (!table) return E_INVALIDARG;
  if (!moment) return E_POINTER;

  IWorkspacePtr workspace;
  if (const IDatasetPtr dataset{table}) RETURN_IF_FAILED(dataset->get_Workspace(&workspace));
  const IDataElementPtr definition = DefinitionOf(table);
  const IDEEditorTrackingPtr settings(definition);
  if (definition && !settings) return S_FALSE;
  const bool inUtc = !settings || FlagOf(settings, &Settings::get_IsTimeInUTC);

  const bool isVersioned = FlagOf(IDEDatasetPtr(definition), &IDEDataset::get_Versioned);
  if (const IEditMomentPtr operation{isVersioned ? table : nullptr}) {
    DATE utc = 0, local = 0;
    RETURN_IF_FAILED(operation->GetEditMoment(&utc, &local));
    return Answer(moment, Variant::Date(inUtc ? utc : local));
  }
  const IDatabaseSessionInfoPtr database(workspace);
  if (database && Supports<IEnterpriseWorkspaceImpl>(workspace)) {
    return inUtc ? database->get_CurrentUtcTime(moment) : database->get_CurrentLocalTime(moment);
  }
  return Answer(moment, Variant::Date(inUtc ? UtcNow() : LocalNow()));
}

HRESULT GetEditorTrackingFieldNames(IDataset* dataset, VARIANT_BOOL* enabled, BSTR* creator,
                                    BSTR* createdAt, BSTR* editor, BSTR* editedAt) {
  ClearOut(enabled, creator, createdAt, editor, editedAt);
  if (!dataset) return E_POINTER;
  const IDEEditorTrackingPtr settings(DefinitionOf(dataset));
  if (!settings) return S_FALSE;

  if (enabled) RETURN_IF_FAILED(settings->get_EditorTrackingEnabled(enabled));
  if (creator) RETURN_IF_FAILED(settings->get_CreatorFieldName(creator));
  if (createdAt) RETURN_IF_FAILED(settings->get_CreatedAtFieldName(createdAt));
  if (editor) RETURN_IF_FAILED(settings->get_EditorFieldName(editor));
  if (editedAt) RETURN_IF_FAILED(settings->get_EditedAtFieldName(editedAt));
  return S_OK;
}

HRESULT GetEditorTrackingFieldsForSubFields(IDataset* dataset, BSTR* subFields) {
  if (!dataset) return E_INVALIDARG;

  const IDEEditorTrackingPtr settings(DefinitionOf(dataset));
  std::vector<String> names;
  if (FlagOf(settings, &Settings::get_EditorTrackingEnabled)) {
    for (const auto& role : kRoles) {
      const String name = TextOf(settings, role.get);
      if (!name.empty()) names.push_back(FdaCoreUtil::QueryFieldNameOf(dataset, name));
    }
  }
  return Answer(subFields, Join(names, u", "));
}

HRESULT AssignEditorTrackingProperties(IDataElement* source, IDataElement* target) {
  const IDEEditorTrackingPtr from(source), to(target);
  if (!from || !to) return S_OK;

  to->put_EditorTrackingEnabled(ToVariantBool(FlagOf(from, &Settings::get_EditorTrackingEnabled)));
  for (const auto& role : kRoles) (*to.*role.put)(TextOf(from, role.get));
  to->put_IsTimeInUTC(ToVariantBool(FlagOf(from, &Settings::get_IsTimeInUTC)));
  return S_OK;
}

HRESULT CanUseEditDataChanges(IWorkspaceEdit2* workspaceEdit, qeltEditDataChangesType kind) {
  if (!workspaceEdit) return E_POINTER;
  if (!FlagOf(workspaceEdit, &IWorkspaceEdit::IsBeingEdited)) return Refuse(kErrorNotEditing);
  if (kind == qeltEditDataChangesWithinOperation &&
      !FlagOf(workspaceEdit, &IWorkspaceEdit2::get_IsInEditOperation)) {
    return Refuse(kErrorNoEditOperation);
  }

  auto mode = qeltMESMUnspecified;
  if (const IWorkspaceMultiuserEditPtr multiuser{workspaceEdit})
    RETURN_IF_FAILED(multiuser->get_MultiuserEditSessionMode(&mode));
  return mode == qeltMESMNonVersioned ? Refuse(kErrorNotInNonVersionedSession) : S_OK;
}

}  // namespace morvath::KivCoreUtil
