/*
 * Takes apart and rebuilds the names of tables and fields, and looks names up in lists of fields.
 * The requalifying functions cut a name down to its last parts and put a prefix from the
 * workspace's connection before it. GetDatabaseQualifierPrefix builds that prefix for two of them,
 * while ReQualifyFeatureClassNameEx builds its own from the connected user's data.
 */
#include "morvath/quality/utilities/quality_names.h"

#include <algorithm>

#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/database_connection.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::VettorUtilities {
namespace {

/// The database product whose newer releases qualify names without the database.
constexpr int32_t kDatabaseKindWithoutDatabasePart = 3;
/// From this release number of the server on (10.8.1 reads 108101) that product leaves the
/// database out.
constexpr int32_t kReleaseWithoutDatabasePart = 109153;

/// Whether names of the workspace are qualified with the database too. A workspace that tells no
/// server release keeps it.
HRESULT QualifiesWithDatabase(IWorkspace* workspace, int32_t kind, bool& withDatabase) {
  withDatabase = true;
  const IEnterpriseWorkspaceImplPtr server(workspace);
  if (kind != kDatabaseKindWithoutDatabasePart || !server) return S_OK;
  int32_t major = 0, minor = 0, bugfix = 0, release = 0;
  RETURN_IF_FAILED(server->GetServerRelease(&major, &minor, &bugfix, &release));
  // Release 108101 is below the limit and keeps the database part; 109153 and later drop it.
  withDatabase = release < kReleaseWithoutDatabasePart;
  return S_OK;
}

HRESULT BareName(TextView name, String& bare) {
  const auto parser = CreateObject<IDatasetNameParser>(kServerNameParserClass);
  if (!parser) return REGDB_E_CLASSNOTREG;
  BString unqualified;
  RETURN_IF_FAILED(parser->GetUnqualifiedName(name, &unqualified));
  bare = unqualified;
  return S_OK;
}

}  // namespace

std::vector<String> SplitNameList(TextView list, char16_t separator) {
  std::vector<String> names;
  for (const String& piece : Split(list, separator)) {
    // Trimmed before the test, so pieces made of blanks go too: " a ;; b" split at ";" gives "a"
    // and "b". Repeated names stay.
    const TextView name = Trim(piece);
    if (!name.empty()) names.emplace_back(name);
  }
  return names;
}

bool FieldExists(IFields* fields, TextView name) {
  int32_t index = -1;
  // Success of the call isn't enough: an index still at -1 counts as not found.
  return fields && !name.empty() && SUCCEEDED(fields->FindField(name, &index)) && index != -1;
}

bool ContainsItemNamed(IArray* fieldInfos, TextView name) {
  const int32_t count = ValueOf(fieldInfos, &IArray::get_Count, 0);
  if (name.empty()) return false;
  for (int32_t i = 0; i < count; ++i) {
    IUnknownPtr element;
    // An element that can't be read is skipped and doesn't end the search, and so is one without
    // the field-info interface.
    if (FAILED(fieldInfos->get_Element(i, &element))) continue;
    const IGPFieldInfoExPtr info(element);
    if (info && EqualsNoCase(NameOf(info), name)) return true;
  }
  return false;
}

HRESULT GetLowerCaseFieldNames(ITable* table, std::vector<String>& names) {
  if (!table) return E_INVALIDARG;
  IFieldsPtr fields;
  RETURN_IF_FAILED(table->get_Fields(&fields));
  if (!fields) return E_FAIL;
  int32_t count = 0;
  RETURN_IF_FAILED(fields->get_FieldCount(&count));
  for (int32_t i = 0; i < count; ++i) {
    IFieldPtr field;
    RETURN_IF_FAILED(fields->get_Field(i, &field));
    String name = ToLower(NameOf(field));
    // The search covers what the caller's list held before as well, so the names of several tables
    // can be gathered in one list without repeats, in the order of their first appearance. Names
    // put there by other means must be lower case to be matched.
    if (std::ranges::find(names, name) == names.end()) names.push_back(std::move(name));
  }
  return S_OK;
}

HRESULT GetDatabaseQualifierPrefix(IWorkspace* workspace, String& prefix) {
  // Cleared first, so a workspace without a database connection answers S_OK with an empty prefix.
  prefix.clear();
  const IDatabaseConnectionViewPtr connection(workspace);
  if (!connection) return S_OK;
  int32_t kind = 0;
  RETURN_IF_FAILED(connection->get_DatabaseKind(&kind));
  bool withDatabase = true;
  RETURN_IF_FAILED(QualifiesWithDatabase(workspace, kind, withDatabase));
  BString text;
  if (withDatabase) {
    if (FAILED(connection->get_ConnectionDatabase(&text))) return E_FAIL;
    // Database "gis" and user "editor" give "gis.editor."; without the database part it is
    // "editor.". An empty part brings no dot of its own.
    if (!text.empty()) prefix.append(text.View()).append(u".");
  }
  if (FAILED(connection->get_ConnectionUser(&text))) return E_FAIL;
  if (!text.empty()) prefix.append(text.View()).append(u".");
  return S_OK;
}

HRESULT ReQualifyTableName(TextView name, IWorkspace* workspace, String& qualified) {
  String bare;
  // Parsed before the prefix is built, so a name that can't be parsed leaves the caller's text as
  // it was.
  RETURN_IF_FAILED(BareName(name, bare));
  RETURN_IF_FAILED(GetDatabaseQualifierPrefix(workspace, qualified));
  qualified += bare;
  return S_OK;
}

String ReQualifyFeatureClassNameEx(TextView name, IWorkspace* workspace) {
  String bare;
  // There is no HRESULT to report through, so a name that can't be parsed is used whole.
  if (FAILED(BareName(name, bare))) bare = name;
  const IConnectedUserInfoPtr user(workspace);
  if (!user) return bare;
  String prefix = TextOf(user, &IConnectedUserInfo::get_ConnectedDatabase) + u".";
  if (const String owner = TextOf(user, &IConnectedUserInfo::get_ConnectedUser); !owner.empty()) {
    prefix += owner + u".";
  }
  return prefix + bare;
}

HRESULT ReQualifyFieldName(TextView name, IWorkspace* workspace, String& qualified) {
  const std::vector<String> parts = SplitNameList(name, u'.');
  // Of three or more parts the last two stay: "gis.editor.roads.objectid" becomes "roads.objectid"
  // before the new prefix. With fewer, the name goes in as it came, untrimmed.
  const String tail =
      parts.size() < 3 ? String(name) : parts[parts.size() - 2] + u"." + parts[parts.size() - 1];
  RETURN_IF_FAILED(GetDatabaseQualifierPrefix(workspace, qualified));
  qualified += tail;
  return S_OK;
}

}  // namespace morvath::VettorUtilities
