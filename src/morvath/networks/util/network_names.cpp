/*
 * Builds names for networks, their sources and tables, leaving the rules of qualification to the
 * workspace's own interfaces. A qualified name comes from the workspace's schema or borrows the
 * database and owner of a name already at hand, and a free source name comes from repeated tests
 * with a growing numeric suffix. Deleting a table goes by name too and reports an absent table
 * with a success code.
 */
#include "morvath/networks/util/network_names.h"

#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/message.h"

namespace morvath::UtilityNetworkUtil {
namespace {

constexpr Message kNetworkDatasetCategory{1425, u"Network Dataset"};

constexpr int32_t kMaxSourceNameLength = 30;
constexpr int32_t kMaxSuffix = 9999;

// Divides by ten until one digit is left: 9 gives 1, 10 gives 2 and 9999 gives 4.
int32_t DigitCount(int32_t number) {
  int32_t digits = 1;
  for (; number >= 10; number /= 10) ++digits;
  return digits;
}

}  // namespace

HRESULT QualifyUtilityNetworkName(IWorkspace* workspace, TextView name, BSTR* qualifiedName) {
  if (!qualifiedName) return E_POINTER;
  *qualifiedName = nullptr;
  if (KivCoreUtil::IsShapefileWorkspace(workspace) ||
      KivCoreUtil::IsFeatureServiceWorkspace(workspace) || KivCoreUtil::IsSDCWorkspace(workspace))
    return Answer(qualifiedName, name);
  const IWorkspaceSchemaImplPtr schema(workspace);
  if (!schema) return E_NOINTERFACE;
  return schema->GetFullyQualifiedName(name, qualifiedName);
}

HRESULT GetQualifiedTableName(IWorkspace* workspace, TextView referenceName, TextView tableName,
                              BSTR* qualifiedName) {
  if (!qualifiedName) return E_POINTER;
  *qualifiedName = nullptr;
  const ISQLSyntaxPtr syntax(workspace);
  if (!syntax) return E_NOINTERFACE;
  BString database, owner, table;
  // The reference name's own table part is split off here and then dropped, since `tableName`
  // takes its place.
  RETURN_IF_FAILED(syntax->ParseTableName(referenceName, &database, &owner, &table));
  return syntax->QualifyTableName(database, owner, tableName, qualifiedName);
}

String MakeUniqueNetworkSourceName(IWorkspace* workspace, TextView name, qeltDatasetType type) {
  const IWorkspace2Ptr names(workspace);
  String candidate(name);
  for (int32_t counter = 1; counter <= kMaxSuffix; ++counter) {
    VARIANT_BOOL exists = VARIANT_FALSE;
    if (!names || FAILED(names->get_NameExists(type, candidate, &exists))) return {};
    if (!exists) break;
    // Each try starts from the given name, so a taken "Main" leads to "Main_1" and then to
    // "Main_2", not to "Main_1_2".
    candidate = Format(u"%s_%d", name, counter);
    if (static_cast<int32_t>(candidate.size()) > kMaxSourceNameLength) {
      // Leaves room for the underscore and the digits. With a name of 30 characters and counter
      // 12, 30 - 1 - 2 keeps 27 characters, and "_12" brings the result back to 30.
      const size_t kept = kMaxSourceNameLength - 1 - DigitCount(counter);
      candidate = Format(u"%s_%d", name.substr(0, kept), counter);
    }
  }
  return candidate;
}

void GetCategory(IWorkspace* workspace, BSTR* category) {
  if (!category) return;
  const String description =
      TextOf(IWorkspaceDescriptionPtr(workspace), &IWorkspaceDescription::get_WorkspaceDescription);
  Answer(category, description + u" " + String(kNetworkDatasetCategory.text));
}

HRESULT DeleteTable(IWorkspace* workspace, std::string_view name) {
  const IFeatureWorkspacePtr features(workspace);
  if (!features) return E_NOINTERFACE;
  ITablePtr table;
  const HRESULT opened = features->OpenTable(FromUtf8(name), &table);
  // Storage modules answer a missing table with E_FAIL or with the object model's own code.
  if (opened == E_FAIL || opened == kErrorTableNotFound) return S_FALSE;
  // Has to follow the test for a missing table, whose codes would otherwise be returned as
  // failures.
  RETURN_IF_FAILED(opened);
  const IDatasetPtr dataset(table);
  return dataset ? dataset->Delete() : E_NOINTERFACE;
}

}  // namespace morvath::UtilityNetworkUtil
