/*
 * Wraps a test's writes in an edit session, or in nothing, and names the cases for traces.
 * StartEdits and StopEdits need the same mode, as the second closes what the first opened.
 */
#include "support/edit_cases.h"

#include "morvath/model/workspace/workspace_edit.h"

namespace morvath {

const char* NameOf(EditMode mode) {
  return mode == EditMode::kOutside ? "outside" : "in an operation";
}

HRESULT StartEdits(IWorkspace* workspace, EditMode mode) {
  if (mode == EditMode::kOutside) return S_OK;
  const IWorkspaceEditPtr edit(workspace);
  if (!edit) return E_NOINTERFACE;
  RETURN_IF_FAILED(edit->StartEditing(VARIANT_TRUE));
  return edit->StartEditOperation();
}

HRESULT StopEdits(IWorkspace* workspace, EditMode mode) {
  if (mode == EditMode::kOutside) return S_OK;
  const IWorkspaceEditPtr edit(workspace);
  if (!edit) return E_NOINTERFACE;
  // The operation lies inside the session, so it is stopped first.
  RETURN_IF_FAILED(edit->StopEditOperation());
  return edit->StopEditing(VARIANT_TRUE);
}

std::string NameOf(SchemaForm form, bool tracked) {
  // Without the std::string, + would have two character pointers, which doesn't compile.
  return std::string(form == SchemaForm::kCatalog ? "catalog, " : "per kind, ") +
         (tracked ? "tracked" : "untracked");
}

}  // namespace morvath
