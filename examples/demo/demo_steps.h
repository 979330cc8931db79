#pragma once

// What the demo programs share: failures that say what the library said, and the SQLite workspace
// and GeoJSON file that they leave.

#include <filesystem>

#include "morvath/model/classes/table.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/hresult.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::demo {

/// What the library said about the last failure, which it forgets meanwhile.
String TakeErrorDescription();

/// Throws a failure, with what the library said about it. After a success the error information,
/// which may be left from a failure that the library handled itself, is cleared, so that the next
/// failure is described by its own.
void Check(HRESULT result, const char* what);

void Say(TextView line);

/// The index of the named field; throws when there is none.
int32_t IndexOf(ITable* table, TextView field);

/// A new workspace in the file, whose schema the item catalog records. An older file of that name
/// is replaced.
IWorkspacePtr CreateWorkspace(const std::filesystem::path& file);

/// Writes the rows that `filter` selects, which may be null for all, as a GeoJSON feature
/// collection that names `reference`, and gives how many it wrote.
int32_t WriteGeoJson(ITable* table, IQueryFilter* filter, ISpatialReference* reference,
                     const std::filesystem::path& path);

}  // namespace morvath::demo
