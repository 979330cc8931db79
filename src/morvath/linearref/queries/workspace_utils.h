#pragma once

// What the linear-referencing code asks of workspaces and tables: where a workspace keeps the
// systems' metadata tables, how to open a workspace again, and which columns of a table a rule
// examines. Failures of the object model are thrown as their HRESULT, as each function says.

#include <cstdint>
#include <vector>

#include "morvath/model/naming/name.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/guid.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct ITable;
struct IWorkspace;

namespace VettorLocationReferencing {

/// A metadata table found under a qualification.
struct LrsMetadataTableEntry {
  /// The table's full name up to and including its last ".".
  String prefix;
  /// Always "Lrs_Metadata", whatever the stored spelling.
  String tableName;
  /// The class id that the table's name reports; 0 when it reports none.
  int32_t nameValue = 0;
  /// Opens the table; null when the dataset name is no name object.
  ComPtr<IName> name;
};

namespace StringUtils {

/// Appends an entry for every table of the workspace whose name, after its last ".", is
/// "Lrs_Metadata" in any case; a name without "." is not one. Listing and reading the names throw.
HRESULT FindLrsMetadataTables(ComPtr<IWorkspace>& workspace,
                              std::vector<LrsMetadataTableEntry>& entries);

/// Whether the workspace has a table named by the prefix and the name; false for a workspace that
/// can't tell. A failed test throws.
bool WorkspaceTableExists(const BString& tableName, const String& prefix,
                          ComPtr<IWorkspace> workspace);
bool LrsMetadataTableExists(const String& prefix, ComPtr<IWorkspace> workspace);

/// The text from which the workspace's factory opens it again; empty when the factory writes no
/// such texts, so that the definition still loads and only reopening it fails. A failure throws.
String GetWorkspaceConnectionString(IWorkspace* workspace);

/// The class id of the workspace's factory; the null GUID when there is none to tell.
GUID GetWorkspaceFactoryClassId(IWorkspace* workspace);

/// Opens a workspace of its own from the connection text with the factory of that class. Null when
/// the factory can't be made or opens no text; a failed open throws E_FAIL.
ComPtr<IWorkspace> OpenWorkspaceFromConnectionString(const String& connection,
                                                     const GUID& factoryClassId);

/// The given names that the table has as lower-cased field names, sorted; the names as given when
/// the table is null or its fields can't be read. The given list is sorted when the table serves.
std::vector<String> GetTableFieldNames(ComPtr<ITable> table, std::vector<String>& names);

/// The lower-cased names of the fields that a rule examines: all but the editor-tracking, area,
/// length and shape fields and those that the comma-separated list names. Empty for a null table
/// or one that is no dataset with fields.
std::vector<String> ResolveFieldNamesInList(IUnknownPtr table, const String& list);

}  // namespace StringUtils
}  // namespace VettorLocationReferencing
}  // namespace morvath
