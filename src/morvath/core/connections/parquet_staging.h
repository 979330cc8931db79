#pragma once

// Data bound for a cloud data warehouse is staged as "<name>.parquet", with "<name>.parquet.json"
// beside it, in the folder "QELT" of the user's local application data. A name that holds a path
// separator is refused with E_INVALIDARG.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IWorkspace;

namespace CDWUtil {

/// Has the host's warehouse service load the file; E_FAIL when there is no such service. The
/// workspace, which may be null, names the database and the user.
HRESULT LoadParquetFile(TextView name, TextView connection, IWorkspace* workspace);

/// Deletes both files. S_FALSE when there was no ".parquet.json" file.
HRESULT DeleteParquetFile(TextView name, TextView unusedConnection = {});

}  // namespace CDWUtil

}  // namespace morvath
