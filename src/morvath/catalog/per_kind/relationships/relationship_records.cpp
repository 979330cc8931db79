#include "morvath/catalog/per_kind/relationships/relationship_records.h"

#include "morvath/catalog/items/item_lookups.h"
#include "morvath/catalog/per_kind/object_names.h"
#include "morvath/catalog/per_kind/relationships/relationship_rules.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/catalog/per_kind/user_metadata.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/rows/row.h"

namespace morvath::KivCoreUtil {
namespace {

String HasID(int32_t id) { return SqlEquals(c_fnRelationshipClassesID, id); }

IRelationshipClassSchemaCacheImplPtr CacheOf(IWorkspace* workspace) {
  return SchemaCacheOf<IRelationshipClassSchemaCacheImpl>(workspace, qeltSystemTableRelClasses);
}

ColumnList AllColumnsOf(SystemTable& classes) {
  return classes.NameColumns(
      {c_fnRelationshipClassesID, c_fnRelationshipClassesOriginClassID,
       c_fnRelationshipClassesDestClassID, c_fnRelationshipClassesForwardLabel,
       c_fnRelationshipClassesBackwardLabel, c_fnRelationshipClassesCardinality,
       c_fnRelationshipClassesNotification, c_fnRelationshipClassesIsComposite,
       c_fnRelationshipClassesIsAttributed, c_fnRelationshipClassesOriginPrimaryKey,
       c_fnRelationshipClassesDestPrimaryKey, c_fnRelationshipClassesOriginForeignKey,
       c_fnRelationshipClassesDestForeignKey, c_fnRelationshipClassesDatasetID});
}

CachedRelationshipClass RecordOf(const SystemRow& row, TextView name) {
  const auto text = [&](TextView column) { return String(row.Text(column)); };
  return {.id = row.Int(c_fnRelationshipClassesID),
          .name = String(name),
          .originClassId = row.Int(c_fnRelationshipClassesOriginClassID),
          .destinationClassId = row.Int(c_fnRelationshipClassesDestClassID),
          .forwardLabel = text(c_fnRelationshipClassesForwardLabel),
          .backwardLabel = text(c_fnRelationshipClassesBackwardLabel),
          .cardinality = row.As<qeltRelCardinality>(c_fnRelationshipClassesCardinality),
          .notification = row.As<qeltRelNotification>(c_fnRelationshipClassesNotification),
          .isComposite = row.Flag(c_fnRelationshipClassesIsComposite),
          .isAttributed = row.Flag(c_fnRelationshipClassesIsAttributed),
          .originPrimaryKey = text(c_fnRelationshipClassesOriginPrimaryKey),
          .destinationPrimaryKey = text(c_fnRelationshipClassesDestPrimaryKey),
          .originForeignKey = text(c_fnRelationshipClassesOriginForeignKey),
          .destinationForeignKey = text(c_fnRelationshipClassesDestForeignKey),
          .datasetId = row.Int(c_fnRelationshipClassesDatasetID)};
}

void AnswerIfAny(BSTR* out, TextView text) {
  if (!text.empty()) Answer(out, text);
}

}  // namespace

HRESULT ReadRelationshipClassesRecord(IWorkspace* workspace, TextView name,
                                      CachedRelationshipClass& record) {
  if (const auto cache = CacheOf(workspace)) {
    return cache->FindByName(name, &record) == S_OK ? S_OK : E_FAIL;
  }
  SystemTable classes(workspace, c_tnRelationshipClasses);
  SystemRow row;
  const HRESULT found =
      classes.SelectFirst({AllColumnsOf(classes), classes.IsNamed(name, NameMatch::kFolded)}, row);
  if (found != S_OK) return found == E_NOINTERFACE ? found : E_FAIL;
  BString storedName;
  RETURN_IF_FAILED(classes.QualifiedName(row, &storedName));
  record = RecordOf(row, storedName);
  return S_OK;
}

HRESULT ReadRelationshipClassesRecord(IWorkspace* workspace, TextView name, int32_t* id,
                                      int32_t* originClassId, int32_t* destinationClassId,
                                      BSTR* forwardLabel, BSTR* backwardLabel,
                                      qeltRelCardinality* cardinality,
                                      qeltRelNotification* notification, VARIANT_BOOL* isComposite,
                                      VARIANT_BOOL* isAttributed, BSTR* originPrimaryKey,
                                      BSTR* destinationPrimaryKey, BSTR* originForeignKey,
                                      BSTR* destinationForeignKey, int32_t* datasetId) {
  if (!id) return E_POINTER;
  CachedRelationshipClass record;
  RETURN_IF_FAILED(ReadRelationshipClassesRecord(workspace, name, record));
  *id = record.id;
  Answer(originClassId, record.originClassId);
  Answer(destinationClassId, record.destinationClassId);
  ClearOut(forwardLabel, backwardLabel);
  AnswerIfAny(forwardLabel, record.forwardLabel);
  AnswerIfAny(backwardLabel, record.backwardLabel);
  Answer(cardinality, record.cardinality);
  Answer(notification, record.notification);
  Answer(isComposite, record.isComposite);
  Answer(isAttributed, record.isAttributed);
  AnswerIfAny(originPrimaryKey, record.originPrimaryKey);
  AnswerIfAny(destinationPrimaryKey, record.destinationPrimaryKey);
  AnswerIfAny(originForeignKey, record.originForeignKey);
  AnswerIfAny(destinationForeignKey, record.destinationForeignKey);
  Answer(datasetId, record.datasetId);
  return S_OK;
}

HRESULT ReadRelationshipClassesRecord(IWorkspace* workspace, TextView name,
                                      qeltRelCardinality* cardinality, VARIANT_BOOL* isAttributed) {
  if (!cardinality || !isAttributed) return E_POINTER;
  CachedRelationshipClass record;
  RETURN_IF_FAILED(ReadRelationshipClassesRecord(workspace, name, record));
  *cardinality = record.cardinality;
  return Answer(isAttributed, record.isAttributed);
}

HRESULT WriteRelationshipClassesRecord(IWorkspace* workspace, TextView name, int32_t originClassId,
                                       int32_t destinationClassId, TextView forwardLabel,
                                       TextView backwardLabel, qeltRelCardinality cardinality,
                                       qeltRelNotification notification, VARIANT_BOOL isComposite,
                                       VARIANT_BOOL isAttributed, TextView originPrimaryKey,
                                       TextView destinationPrimaryKey, TextView originForeignKey,
                                       TextView destinationForeignKey, int32_t datasetId,
                                       int32_t* id) {
  SystemTable classes(workspace, c_tnRelationshipClasses);
  ITablePtr table;
  RETURN_IF_FAILED(classes.Open(&table));
  // A key that is not given is left null, unless the table's key columns take no nulls.
  const auto key = [&](TextView column, TextView text) {
    return ColumnValue{column, OptionalText(*table, column, text)};
  };
  ColumnValues values =
      classes.NameValues(name, {{c_fnRelationshipClassesOriginClassID, originClassId},
                                {c_fnRelationshipClassesDestClassID, destinationClassId},
                                {c_fnRelationshipClassesForwardLabel, String(forwardLabel)},
                                {c_fnRelationshipClassesBackwardLabel, String(backwardLabel)},
                                {c_fnRelationshipClassesCardinality, int32_t{cardinality}},
                                {c_fnRelationshipClassesNotification, int32_t{notification}},
                                {c_fnRelationshipClassesIsComposite, isComposite ? 1 : 0},
                                {c_fnRelationshipClassesIsAttributed, isAttributed ? 1 : 0},
                                key(c_fnRelationshipClassesOriginPrimaryKey, originPrimaryKey),
                                key(c_fnRelationshipClassesDestPrimaryKey, destinationPrimaryKey),
                                key(c_fnRelationshipClassesOriginForeignKey, originForeignKey),
                                key(c_fnRelationshipClassesDestForeignKey, destinationForeignKey),
                                {c_fnRelationshipClassesDatasetID, IdOrNull(datasetId)}});
  for (ColumnValue& value : values) value.ifRefused = E_FAIL;
  return classes.Insert(values, id);
}

HRESULT AlterRelationshipClassesRecord(IWorkspace* workspace, int32_t id, TextView column,
                                       const VARIANT& value) {
  SystemTable classes(workspace, c_tnRelationshipClasses);
  ITablePtr table;
  RETURN_IF_FAILED(classes.Open(&table));
  int32_t index = -1;
  table->FindField(column, &index);
  if (index < 0) return E_INVALIDARG;
  IRowPtr row;
  RETURN_IF_FAILED(table->GetRow(id, &row));
  RETURN_IF_FAILED(row->put_Value(index, value));
  RETURN_IF_FAILED(row->Store());
  classes.RefreshCache();
  return S_OK;
}

HRESULT AlterRelationshipClassesRecord_DatasetID(IWorkspace* workspace, int32_t id,
                                                 int32_t datasetId) {
  return SystemTable(workspace, c_tnRelationshipClasses)
      .Update({{c_fnRelationshipClassesDatasetID, IdOrNull(datasetId)}}, HasID(id));
}

HRESULT RenameRelationshipClassesRecord(IWorkspace* workspace, TextView newName, int32_t id) {
  if (id < 0) return E_UNEXPECTED;
  SystemTable classes(workspace, c_tnRelationshipClasses);
  return classes.Update({{c_fnRelationshipClassesName, String(classes.Parse(newName).table)}},
                        HasID(id));
}

HRESULT DeleteRelationshipClassesRecord(IWorkspace* workspace, int32_t id) {
  if (id < 0) return E_UNEXPECTED;
  return SystemTable(workspace, c_tnRelationshipClasses).DeleteByID(c_fnRelationshipClassesID, id);
}

HRESULT DeleteRelationshipClassMetadata(IWorkspace* workspace, TextView name, bool& wasAttributed) {
  wasAttributed = false;
  CachedRelationshipClass record;
  if (FAILED(ReadRelationshipClassesRecord(workspace, name, record))) return E_FAIL;
  wasAttributed = record.isAttributed;
  RETURN_IF_FAILED(DeleteRelationshipClassesRecord(workspace, record.id));
  RETURN_IF_FAILED(DeleteRelationshipRules(workspace, record.id));
  return DeleteUserMetadata(workspace, name, qeltDTRelationshipClass);
}

HRESULT GetRelationshipClassID(IWorkspace* workspace, TextView name, int32_t* id,
                               int32_t* datasetId) {
  if (!id) return E_POINTER;
  if (CheckHasSystemTables(workspace) != S_OK) return E_FAIL;
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return KivCatalogUtil::GetDatasetID(workspace, name, kRelationshipClassItemType, datasetId, id);
  }
  Answer(datasetId, -1);
  if (const auto cache = CacheOf(workspace)) {
    CachedRelationshipClass record;
    if (cache->FindByName(name, &record) != S_OK) return S_FALSE;
    Answer(datasetId, record.datasetId);
    return Answer(id, record.id);
  }

  SystemTable classes(workspace, c_tnRelationshipClasses);
  SystemRow row;
  const HRESULT found = classes.SelectFirst(
      {.columns = classes.Columns({c_fnRelationshipClassesID, c_fnRelationshipClassesDatasetID}),
       .where = classes.IsNamed(name, NameMatch::kFolded),
       .ifRefused = S_FALSE},
      row);
  if (found != S_OK) return found;
  Answer(datasetId, row.Int(c_fnRelationshipClassesDatasetID));
  return Answer(id, row.Int(c_fnRelationshipClassesID));
}

HRESULT GetRelationshipClassFeatureDatasetID(IWorkspace* workspace, TextView name,
                                             int32_t* datasetId) {
  return GetKivObjectFeatureDatasetID(workspace, c_tnRelationshipClasses, name, datasetId);
}

}  // namespace morvath::KivCoreUtil
