/*
 * Finds tables in a workspace, describes a workspace so that it can be opened again, and picks
 * field names from a table. The search for metadata tables yields prefixes that the existence
 * checks accept as they are. The connection string and the factory's class id, read by two
 * separate functions, are together what the opening function takes. Field names are compared in
 * lower case, and in the field functions an unusable table gives a plain result instead of an
 * exception.
 */
#include "morvath/linearref/queries/workspace_utils.h"

#include <algorithm>
#include <unordered_set>

#include "morvath/core/workspaces/editor_tracking.h"
#include "morvath/linearref/definition/lrs_failures.h"
#include "morvath/linearref/definition/lrs_names.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/values/uid.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/delimited_list.h"
#include "morvath/platform/framework/text/string_hash.h"
#include "morvath/quality/utilities/quality_names.h"

namespace morvath::VettorLocationReferencing::StringUtils {
namespace {

String Lowered(TextView text) {
  String lower(text);
  lower.MakeLower();
  return lower;
}

/// Adds the name, lower-cased, unless it is empty.
void AddLowered(std::unordered_set<String, TextHash, TextHash>& names, TextView name) {
  if (!name.empty()) names.insert(Lowered(name));
}

void AddFieldName(std::unordered_set<String, TextHash, TextHash>& names, IField* field) {
  // A class need not have such a field; null then adds nothing to the set.
  if (!field) return;
  BString name;
  ThrowOnFailure(field->get_Name(&name));
  AddLowered(names, name.View());
}

/// The editor-tracking, area, length and shape fields of the class.
void AddSystemMaintainedNames(IUnknown* table,
                              std::unordered_set<String, TextHash, TextHash>& names) {
  // These stay empty when the table is no dataset or a tracking field is not set, and `AddLowered`
  // drops empty names, so neither case needs a test.
  BString creator, createdAt, editor, editedAt;
  if (const IDatasetPtr dataset(table); dataset) {
    ThrowOnFailure(KivCoreUtil::GetEditorTrackingFieldNames(dataset, nullptr, &creator, &createdAt,
                                                            &editor, &editedAt));
  }
  for (const TextView name : {creator.View(), createdAt.View(), editor.View(), editedAt.View()}) {
    AddLowered(names, name);
  }
  const IFeatureClassPtr featureClass(table);
  // A plain table ends here with its tracking fields alone, since area, length and shape are asked
  // of feature classes.
  if (!featureClass) return;
  IFieldPtr area, length;
  ThrowOnFailure(featureClass->get_AreaField(&area));
  ThrowOnFailure(featureClass->get_LengthField(&length));
  AddFieldName(names, area);
  AddFieldName(names, length);
  BString shape;
  ThrowOnFailure(featureClass->get_ShapeFieldName(&shape));
  AddLowered(names, shape.View());
}

}  // namespace

HRESULT FindLrsMetadataTables(IWorkspacePtr& workspace,
                              std::vector<LrsMetadataTableEntry>& entries) {
  if (!workspace) ThrowResult(E_INVALIDARG);
  IEnumDatasetNamePtr names;
  ThrowOnFailure(workspace->get_DatasetNames(qeltDTTable, &names));
  // A workspace that gives no enumeration counts as one without tables: the call succeeds and
  // `entries` stays as it was.
  if (!names) return S_OK;
  for (;;) {
    IDatasetNamePtr datasetName;
    const HRESULT next = names->Next(&datasetName);
    ThrowOnFailure(next);
    // The end of an enumeration is S_FALSE, a success code that `ThrowOnFailure` lets pass, so it
    // has to be tested separately.
    if (next != S_OK || !datasetName) return S_OK;
    BString fullName;
    ThrowOnFailure(datasetName->get_Name(&fullName));
    const TextView name = fullName.View();
    // The last dot divides the name, so that "db.owner.T" gives the prefix "db.owner." and the
    // table "T". A name without a dot is passed over.
    const size_t dot = name.rfind(u'.');
    if (name.empty() || dot == TextView::npos) continue;
    if (!EqualsNoCase(name.substr(dot + 1), LrsFieldNames::LrsMetadataTable)) continue;
    LrsMetadataTableEntry entry;
    // The dot stays in the prefix, because `WorkspaceTableExists` puts prefix and table name
    // together without adding a separator.
    entry.prefix = String(name.substr(0, dot + 1));
    // The match ignored case, so the entry takes the constant's spelling; the workspace's own
    // spelling is reachable through `entry.name`.
    entry.tableName = LrsFieldNames::LrsMetadataTable;
    entry.name = INamePtr(datasetName);
    if (const IObjectClassNamePtr className(datasetName); className) {
      ThrowOnFailure(className->get_ObjectClassID(&entry.nameValue));
    }
    // Entries are added behind those already in the vector, which is never cleared here.
    entries.push_back(std::move(entry));
  }
}

bool WorkspaceTableExists(const BString& tableName, const String& prefix, IWorkspacePtr workspace) {
  const IWorkspace2Ptr names(workspace);
  // A workspace that does not offer this interface cannot be asked, and the table counts as
  // missing. A failure of the query itself throws.
  if (!names) return false;
  const String fullName = prefix + tableName.View();
  VARIANT_BOOL exists = VARIANT_FALSE;
  ThrowOnFailure(names->get_NameExists(qeltDTTable, fullName, &exists));
  return exists == VARIANT_TRUE;
}

bool LrsMetadataTableExists(const String& prefix, IWorkspacePtr workspace) {
  return WorkspaceTableExists(BString(LrsFieldNames::LrsMetadataTable), prefix,
                              std::move(workspace));
}

String GetWorkspaceConnectionString(IWorkspace* workspace) {
  if (!workspace) ThrowResult(E_POINTER);
  IPropertySetPtr properties;
  ThrowOnFailure(workspace->get_ConnectionProperties(&properties));
  IWorkspaceFactoryPtr factory;
  ThrowOnFailure(workspace->get_WorkspaceFactory(&factory));
  const IWorkspaceFactoryImplPtr writer(factory);
  // A factory that cannot write connection strings gives the empty text, while a failed call
  // throws; callers have to handle both.
  if (!writer) return String();
  BString connection;
  ThrowOnFailure(writer->get_ConnectionString(properties, &connection));
  return String(connection.View());
}

GUID GetWorkspaceFactoryClassId(IWorkspace* workspace) {
  IWorkspaceFactoryPtr factory;
  // Nothing throws in this function: whichever step fails, the caller gets the null GUID and must
  // test for it before using it as a class id.
  if (!workspace || FAILED(workspace->get_WorkspaceFactory(&factory)) || !factory) return GUID{};
  IUIDPtr classId;
  if (FAILED(factory->GetClassID(&classId)) || !classId) return GUID{};
  Variant value;
  if (FAILED(classId->get_Value(&value)) || value.vt != VT_BSTR || !value.bstrVal) return GUID{};
  GUID guid{};
  if (FAILED(QELT_CLSIDFromString(BstrView(value.bstrVal), &guid))) return GUID{};
  return guid;
}

IWorkspacePtr OpenWorkspaceFromConnectionString(const String& connection,
                                                const GUID& factoryClassId) {
  IUnknownPtr object;
  // A factory that cannot be created, or that lacks the interface needed below, gives null. Once
  // there is a factory, failing to open the workspace throws E_FAIL, so null tells the caller that
  // the factory is at fault and not the connection.
  if (FAILED(CreateObject(factoryClassId, &object)) || !object) return nullptr;
  const IWorkspaceFactory2Ptr factory(object);
  if (!factory) return nullptr;
  IWorkspacePtr workspace;
  ThrowOnFailure(factory->OpenFromString(connection, &workspace), E_FAIL);
  if (!workspace) ThrowResult(E_FAIL);
  return workspace;
}

std::vector<String> GetTableFieldNames(ITablePtr table, std::vector<String>& names) {
  std::vector<String> fieldNames;
  // Without a table, or when its fields cannot be read, the names come back unfiltered and in
  // their own order, so a full result does not prove that the fields exist.
  if (!table || FAILED(VettorUtilities::GetLowerCaseFieldNames(table, fieldNames))) return names;
  // `set_intersection` needs both ranges sorted by the same order. This sorts the caller's own
  // vector, so its order is lost after the call.
  std::sort(names.begin(), names.end());
  std::sort(fieldNames.begin(), fieldNames.end());
  std::vector<String> common;
  // The comparison is exact, so `names` must be spelled as `GetLowerCaseFieldNames` spells them.
  // The names (shape, id) against the fields (id, name, shape) give (id, shape), in sorted order.
  std::set_intersection(names.begin(), names.end(), fieldNames.begin(), fieldNames.end(),
                        std::back_inserter(common));
  return common;
}

// Returns the fields that remain once those in the list and the system-maintained ones are taken
// away, in lower case and in the table's field order.
std::vector<String> ResolveFieldNamesInList(IUnknownPtr table, const String& list) {
  if (!table || !IDatasetImplPtr(table)) return {};
  IFieldsPtr fields;
  // The feature class is tried first and a plain table second; an object that is neither leaves
  // `fields` null and gives an empty result.
  if (const IFeatureClassPtr featureClass(table); featureClass) {
    ThrowOnFailure(featureClass->get_Fields(&fields));
  } else if (const ITablePtr plain(table); plain) {
    ThrowOnFailure(plain->get_Fields(&fields));
  }
  if (!fields) return {};

  // Holds the names to leave out, from both sources and in lower case, so that one lookup per
  // field decides.
  std::unordered_set<String, TextHash, TextHash> left;
  AddSystemMaintainedNames(table, left);
  const DelimitedList items(list, u",", true, true);
  for (const String& item : items) AddLowered(left, item);

  int32_t count = 0;
  ThrowOnFailure(fields->get_FieldCount(&count));
  std::vector<String> examined;
  for (int32_t index = 0; index < count; ++index) {
    IFieldPtr field;
    ThrowOnFailure(fields->get_Field(index, &field));
    if (!field) continue;
    BString name;
    ThrowOnFailure(field->get_Name(&name));
    String lower = Lowered(name.View());
    // With the fields OBJECTID, Name, Note and Shape, where Shape is the shape field, and the list
    // "NOTE", the result is (objectid, name). An item that matches no field has no effect.
    if (!left.contains(lower)) examined.push_back(std::move(lower));
  }
  return examined;
}

}  // namespace morvath::VettorLocationReferencing::StringUtils
