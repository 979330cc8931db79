#pragma once

// The rows of KIV_RelClasses. Names are matched without regard to case, and a feature dataset id
// of -1 stands for none.

#include <cstdint>

#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IWorkspace;

namespace KivCoreUtil {

/// The whole row. An unknown name, like a query that fails, is E_FAIL.
HRESULT ReadRelationshipClassesRecord(IWorkspace* workspace, TextView name,
                                      CachedRelationshipClass& record);
/// The same piece by piece. Every out pointer but `id` may be null; that of a key which is not
/// stored is left alone.
HRESULT ReadRelationshipClassesRecord(IWorkspace* workspace, TextView name, int32_t* id,
                                      int32_t* originClassId, int32_t* destinationClassId,
                                      BSTR* forwardLabel, BSTR* backwardLabel,
                                      qeltRelCardinality* cardinality,
                                      qeltRelNotification* notification, VARIANT_BOOL* isComposite,
                                      VARIANT_BOOL* isAttributed, BSTR* originPrimaryKey,
                                      BSTR* destinationPrimaryKey, BSTR* originForeignKey,
                                      BSTR* destinationForeignKey, int32_t* datasetId);
HRESULT ReadRelationshipClassesRecord(IWorkspace* workspace, TextView name,
                                      qeltRelCardinality* cardinality, VARIANT_BOOL* isAttributed);

/// A key may be null.
HRESULT WriteRelationshipClassesRecord(IWorkspace* workspace, TextView name, int32_t originClassId,
                                       int32_t destinationClassId, TextView forwardLabel,
                                       TextView backwardLabel, qeltRelCardinality cardinality,
                                       qeltRelNotification notification, VARIANT_BOOL isComposite,
                                       VARIANT_BOOL isAttributed, TextView originPrimaryKey,
                                       TextView destinationPrimaryKey, TextView originForeignKey,
                                       TextView destinationForeignKey, int32_t datasetId,
                                       int32_t* id);

/// E_INVALIDARG for a column that the table lacks.
HRESULT AlterRelationshipClassesRecord(IWorkspace* workspace, int32_t id, TextView column,
                                       const VARIANT& value);
HRESULT AlterRelationshipClassesRecord_DatasetID(IWorkspace* workspace, int32_t id,
                                                 int32_t datasetId);
/// Only the last part of the new name is stored.
HRESULT RenameRelationshipClassesRecord(IWorkspace* workspace, TextView newName, int32_t id);
HRESULT DeleteRelationshipClassesRecord(IWorkspace* workspace, int32_t id);

/// Deletes the row, the rules and the user metadata. It opens no transaction of its own.
HRESULT DeleteRelationshipClassMetadata(IWorkspace* workspace, TextView name, bool& wasAttributed);

/// Also with an item catalog. S_FALSE when there is no such class; E_FAIL for a folder.
HRESULT GetRelationshipClassID(IWorkspace* workspace, TextView name, int32_t* id,
                               int32_t* datasetId = nullptr);
/// Matches the exact case.
HRESULT GetRelationshipClassFeatureDatasetID(IWorkspace* workspace, TextView name,
                                             int32_t* datasetId);

}  // namespace KivCoreUtil

}  // namespace morvath
