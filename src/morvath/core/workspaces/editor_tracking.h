#pragma once

// The settings by which a dataset records who created and last edited its rows, and when. For the
// user's name see server/user_identity.h.

#include "morvath/model/enums/edit_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDataElement;
struct IDataset;
struct ITable;
struct IWorkspaceEdit2;

namespace KivCoreUtil {

/// The moment to record for an edit now, by the clock that the table's other editors use too.
/// S_FALSE, with `moment` left as it is, when the table's definition has no such settings.
HRESULT GetEditorTrackingDateTime(ITable* table, VARIANT* moment);

/// Any out pointer may be null. S_FALSE when the dataset has no such settings.
HRESULT GetEditorTrackingFieldNames(IDataset* dataset, VARIANT_BOOL* enabled, BSTR* creator,
                                    BSTR* createdAt, BSTR* editor, BSTR* editedAt);

/// The tracked fields as the subfields of a query, each spelt as the dataset's SQL must; empty when
/// tracking is off.
HRESULT GetEditorTrackingFieldsForSubFields(IDataset* dataset, BSTR* subFields);

/// Does nothing unless both elements have such settings.
HRESULT AssignEditorTrackingProperties(IDataElement* source, IDataElement* target);

/// Refuses when the workspace can't tell what its edit session, or edit operation, has changed.
HRESULT CanUseEditDataChanges(IWorkspaceEdit2* workspaceEdit, qeltEditDataChangesType kind);

}  // namespace KivCoreUtil

}  // namespace morvath
