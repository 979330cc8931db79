#pragma once

#include "morvath/catalog/definitions/table_def.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::KivCoreUtil {

/// Creates a table and its indexes, under the definition's own name unless another is given. After
/// a failure the table may exist without all its indexes.
HRESULT DefineTable(IWorkspace* workspace, const TableDef& definition, TextView name = {});

String GetInstallDirectory();

}  // namespace morvath::KivCoreUtil
