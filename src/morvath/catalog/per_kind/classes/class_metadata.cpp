/*
 * Removes a class's rows from the system tables and answers whether a dataset has relationship
 * classes or a class has subtypes. Deletion turns the name into an id first, makes its checks, and
 * then clears one table after another by that id, stopping at the first failure. The two questions
 * set their answer to false before they look.
 */
#include "morvath/catalog/per_kind/classes/class_metadata.h"

#include "morvath/catalog/items/contents/class_items.h"
#include "morvath/catalog/per_kind/classes/attribute_rule_records.h"
#include "morvath/catalog/per_kind/classes/field_records.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/catalog/per_kind/user_metadata.h"
#include "morvath/core/workspaces/object_class_lookups.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"

namespace morvath::KivCoreUtil {
namespace {

// A null or empty network id means that the class is in no network. A class without a row here
// passes too, since the callback then never runs.
HRESULT CheckIsInNoNetwork(IWorkspace* workspace, int32_t classId) {
  const SystemQuery query = {{c_fnFeatureClassesGeomNetworkID},
                             SqlEquals(c_fnFeatureClassesObjectClassID, classId)};
  return SystemTable(workspace, c_tnFeatureClasses).Select(query, [](const SystemRow& row) {
    const bool isPlain = row.Value(c_fnFeatureClassesGeomNetworkID).IsNullOrEmpty();
    return isPlain ? S_OK : kErrorClassInGeometricNetwork;
  });
}

// Takes the table by value so that callers can build it in place from braces. On a failure `found`
// keeps what the caller put there.
HRESULT AnswerHasRow(SystemTable table, TextView column, int32_t id, VARIANT_BOOL* found) {
  const HRESULT result =
      table.HasRow({table.Columns({column}), SqlEquals(table.Column(column), id)});
  return FAILED(result) ? result : Answer(found, result == S_OK);
}

}  // namespace

HRESULT DeleteFeatureClassMetadata(IWorkspace* workspace, TextView name) {
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    // The catalog's version wants a list to work with; its contents are dropped here.
    StringArray relationshipClasses;
    return KivCatalogUtil::DeleteFeatureClassMetadata(workspace, name, relationshipClasses, false);
  }
  int32_t classId = -1;
  return DeleteFeatureClassMetadata(workspace, name, &classId, false);
}

HRESULT DeleteFeatureClassMetadata(IWorkspace* workspace, TextView name, int32_t* classId,
                                   bool checkNetwork) {
  if (!classId) return E_POINTER;
  *classId = -1;
  const HRESULT found = FdaCoreUtil::GetObjectClassID(workspace, name, classId);
  if (found != S_OK) return found;
  const int32_t id = *classId;
  // Has to come before the first deletion, because nothing below puts rows back when a later step
  // refuses.
  if (checkNetwork) RETURN_IF_FAILED(CheckIsInNoNetwork(workspace, id));

  RETURN_IF_FAILED(DeleteUserMetadata(workspace, name, qeltDTFeatureClass));
  // A lookup that succeeds with a negative id ends here, before any deletion that goes by id.
  if (id < 0) return E_UNEXPECTED;
  RETURN_IF_FAILED(SystemTable(workspace, c_tnObjectClasses).DeleteByID(c_fnObjectClassesID, id));
  RETURN_IF_FAILED(
      SystemTable(workspace, c_tnFeatureClasses).DeleteByID(c_fnFeatureClassesObjectClassID, id));
  // The loop deduces one function pointer type for the whole list, so an entry must take the
  // workspace and the id, return an HRESULT and have no overloads. Rows removed before a failure
  // stay removed unless the caller holds a transaction.
  for (const auto remove : {DeleteMetadataForSubtypes, DeleteMetadataForDefaultValues,
                            DeleteAttributeRules, DeleteMetadataForFieldInfo}) {
    RETURN_IF_FAILED(remove(workspace, id));
  }
  return S_OK;
}

HRESULT CheckClassesForRelationships(IWorkspace* workspace, int32_t datasetId,
                                     VARIANT_BOOL* found) {
  RETURN_IF_FAILED(Answer(found, false));
  const auto cache =
      SchemaCacheOf<IRelationshipClassSchemaCacheImpl>(workspace, qeltSystemTableRelClasses);
  if (!cache) {
    return AnswerHasRow({workspace, c_tnRelationshipClasses}, c_fnRelationshipClassesDatasetID,
                        datasetId, found);
  }
  ICursorPtr rows;
  RETURN_IF_FAILED(cache->GetRowsOfDataset(datasetId, &rows));
  IRowPtr row;
  // One row settles the question. A null cursor or an exhausted one leaves `row` null, which reads
  // as false.
  if (rows) RETURN_IF_FAILED(rows->NextRow(&row));
  return Answer(found, row != nullptr);
}

HRESULT CheckClassForSubtypes(IWorkspace* workspace, int32_t classId, VARIANT_BOOL* found) {
  RETURN_IF_FAILED(Answer(found, false));
  // Refused with E_FAIL, not answered with false, so a caller can tell an unsuitable workspace
  // from a class without subtypes.
  if (!Supports<IFeatureWorkspace>(workspace)) return E_FAIL;
  return AnswerHasRow({workspace, c_tnSubtypes}, c_fnSubtypesClassID, classId, found);
}

}  // namespace morvath::KivCoreUtil
