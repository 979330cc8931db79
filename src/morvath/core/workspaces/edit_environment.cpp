/*
 * Brings a newly opened dataset to the edit state of its workspace: first the session, then the
 * operation if one is open.
 */
#include "morvath/core/workspaces/edit_environment.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace_edit.h"

namespace morvath::KivCoreUtil {

HRESULT InitializeEditEnvironment(IWorkspaceEdit* workspace, IDataset* dataset,
                                  VARIANT_BOOL withUndoRedo) {
  if (!workspace) return S_OK;
  const IDatasetEditImplPtr editable(dataset);
  // This comes before the question about the session, so S_FALSE is the answer even when nothing
  // is being edited.
  if (!editable) return S_FALSE;
  if (!FlagOf(workspace, &IWorkspaceEdit::IsBeingEdited)) return S_OK;

  RETURN_IF_FAILED(editable->StartEditing(withUndoRedo));
  // A workspace without IWorkspaceEdit2 reads as false here, and the dataset then joins the
  // session only.
  if (FlagOf(IWorkspaceEdit2Ptr(workspace), &IWorkspaceEdit2::get_IsInEditOperation)) {
    RETURN_IF_FAILED(editable->StartEditOperation());
  }
  return S_OK;
}

}  // namespace morvath::KivCoreUtil
