#pragma once

// The cases that tests of writes run through: where the writes are made, and whether the class
// tracks its editors in the schema form at hand.
//
//     for (const auto& [form, tracked] : kTrackingCases) {
//       for (const EditMode mode : kEditModes) {
//         SCOPED_TRACE(NameOf(form, tracked) + ", " + NameOf(mode));
//         ...
//         ASSERT_OK(StartEdits(workspace, mode));
//         ASSERT_OK(row->Store());
//         ASSERT_OK(StopEdits(workspace, mode));

#include <string>

#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/hresult.h"
#include "support/temp_workspace.h"

namespace morvath {

/// Where the writes are made: outside an edit session, or in an operation of a session that can
/// undo.
enum class EditMode { kOutside, kOperation };

inline constexpr EditMode kEditModes[] = {EditMode::kOutside, EditMode::kOperation};

const char* NameOf(EditMode mode);

/// For `kOperation`, starts an edit session that can undo, and an operation in it.
HRESULT StartEdits(IWorkspace* workspace, EditMode mode);

/// For `kOperation`, stops the operation, and the session, saving its edits.
HRESULT StopEdits(IWorkspace* workspace, EditMode mode);

/// A schema form, and whether the class tracks its editors in it.
struct TrackingCase {
  SchemaForm form;
  bool tracked;
};

/// Both forms untracked, and the catalog form tracked: only the catalog form tracks editors.
inline constexpr TrackingCase kTrackingCases[] = {
    {SchemaForm::kPerKind, false}, {SchemaForm::kCatalog, false}, {SchemaForm::kCatalog, true}};

/// "catalog, tracked", "per kind, untracked" and so on.
std::string NameOf(SchemaForm form, bool tracked);

}  // namespace morvath
