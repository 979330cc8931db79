/*
 * Reads and writes the rows that describe object classes: the class id, the extension with its
 * properties, the alias, the model name, the subtype field and the feature dataset. Both readers
 * ask the schema cache first and query the table only where there is no cache; a Description
 * carries the caller's pointers through either path, so both give the same values. The writers go
 * to the table by id, and the overloads that take a name look the id up first. Extension
 * properties are stored as a blob, whose form can be fitted to the release of the workspace. The
 * last function renames logical networks, which have a table of their own.
 */
#include "morvath/catalog/per_kind/classes/object_class_records.h"

#include <optional>
#include <utility>

#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/core/values/uids.h"
#include "morvath/core/workspaces/object_class_lookups.h"
#include "morvath/core/workspaces/releases.h"
#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/values/property_set.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/bytes/persistence.h"

namespace morvath::KivCoreUtil {
namespace {

String HasID(int32_t id) { return SqlEquals(c_fnObjectClassesID, id); }

/// Without a `version` the properties are written in the current form.
HRESULT Persist(IPropertySet* properties, std::optional<int32_t> version, Variant& stored) {
  const IMemoryBlobStreamPtr blob = NewBlob();
  if (!blob) return REGDB_E_CLASSNOTREG;
  // The version must be on the blob before the object is saved into it, since it governs how the
  // object is written. A blob that can't carry a version is written in the current form.
  if (const IDocumentVersionPtr document(blob); document && version) {
    RETURN_IF_FAILED(document->put_DocumentVersion(*version));
  }
  RETURN_IF_FAILED(SaveObject(blob, properties));
  stored = blob;
  return S_OK;
}

// Workspaces at or below 2.0.1 get version 1, and later ones the version that belongs to the
// workspace. The result of the release test is not looked at: if it leaves `isOld` alone, the
// workspace counts as a later one.
int32_t PersistenceVersionOf(IWorkspace* workspace) {
  constexpr int32_t kOldestVersion = 1;
  VARIANT_BOOL isOld = VARIANT_FALSE;
  IsAtOrBelowRelease(workspace, 2, 0, 1, &isOld);
  return isOld ? kOldestVersion : int32_t{CurrentPallyxVersionForPersistence(workspace)};
}

// The cache holds ids as GUIDs, which can't be null, so the zero GUID stands for none. It becomes
// null here, and other ids become text, to match what a row of the table gives.
Variant ClassIdOrNull(const GUID& id) {
  return id == GUID{} ? Variant::Null() : Variant(GuidToText(id));
}

// An empty view may still point at text; the one returned for it has no pointer.
TextView NullIfEmpty(TextView text) { return text.empty() ? TextView() : text; }

/// Where the caller of a reader wants the values that describe a class.
struct Description {
  // A null pointer means that the caller doesn't want the value. The pointers belong to the caller
  // and are only written through. Both readers fill this struct by position, so swapping two
  // members of the same type, such as `aliasName` and `modelName`, would still compile but send
  // values to the wrong places.
  VARIANT* classId;
  VARIANT* extensionClassId;
  VARIANT* extensionProperties;
  BSTR* subtypeField;
  BSTR* aliasName;
  BSTR* modelName;
  int32_t* datasetId;

  void AddWantedColumns(ColumnList& columns) const {
    // Pairs each pointer with its column, so that only wanted columns are queried: with just
    // `aliasName` and `datasetId` set, two columns are added. A new member needs a line here and
    // one in each Fill.
    const std::pair<const void*, TextView> all[] = {
        {classId, c_fnObjectClassesCLSID},
        {extensionClassId, c_fnObjectClassesEXTCLSID},
        {extensionProperties, c_fnObjectClassesEXTPROPS},
        {subtypeField, c_fnObjectClassesSubtypeField},
        {aliasName, c_fnObjectClassesAliasName},
        {modelName, c_fnObjectClassesModelName},
        {datasetId, c_fnObjectClassesDatasetID},
    };
    for (const auto& [out, column] : all) {
      if (out) columns.push_back(column);
    }
  }

  // Every member is answered, even those whose columns were not selected. Their pointers are null,
  // so Answer has to accept a null pointer.
  void Fill(const SystemRow& row) const {
    Answer(classId, row.Value(c_fnObjectClassesCLSID));
    Answer(extensionClassId, row.Value(c_fnObjectClassesEXTCLSID));
    Answer(extensionProperties, row.Value(c_fnObjectClassesEXTPROPS));
    Answer(subtypeField, row.Text(c_fnObjectClassesSubtypeField));
    Answer(aliasName, row.Text(c_fnObjectClassesAliasName));
    Answer(modelName, row.Text(c_fnObjectClassesModelName));
    Answer(datasetId, row.Int(c_fnObjectClassesDatasetID));
  }

  void Fill(const CachedObjectClass& record) const {
    Answer(classId, ClassIdOrNull(record.classId));
    Answer(extensionClassId, ClassIdOrNull(record.extensionClassId));
    // A copy, so that one reader's position in the blob is not the next one's.
    if (extensionProperties) {
      // No stored properties gives null, not an empty blob. The test around this spares the copy
      // when the caller doesn't want them.
      Answer(extensionProperties, record.extensionProperties
                                      ? Variant(NewBlob(BlobBytes(record.extensionProperties)))
                                      : Variant::Null());
    }
    Answer(subtypeField, NullIfEmpty(record.subtypeField));
    Answer(aliasName, NullIfEmpty(record.aliasName));
    Answer(modelName, NullIfEmpty(record.modelName));
    Answer(datasetId, record.datasetId);
  }
};

IObjectClassSchemaCacheImplPtr CacheOf(IWorkspace* workspace) {
  return SchemaCacheOf<IObjectClassSchemaCacheImpl>(workspace, qeltSystemTableObjectClasses);
}

/// Reads `columns` and those of the description, which it fills.
HRESULT ReadRow(SystemTable& classes, ColumnList columns, String where,
                const Description& description, SystemRow& row) {
  // The id is always selected: the lookup by name answers with it, and the column list can't be
  // empty when the caller wants nothing else.
  columns.push_back(c_fnObjectClassesID);
  description.AddWantedColumns(columns);
  const HRESULT found = classes.SelectOnly({std::move(columns), std::move(where)}, row);
  // Whether a row was read decides if the caller's values are set; the result code goes back as it
  // came.
  if (row.IsRead()) description.Fill(row);
  return found;
}

/// The text of a class id whose class can be made.
HRESULT TextOfUsableClass(IUID& classId, Variant& text) {
  classId.get_Value(&text);
  const TextView name = TextOf(text);
  GUID guid{};
  // The tests run in order: there must be a text, it must parse as a GUID if it starts with a
  // brace and as a ProgID otherwise, and an object of the class must be created, which is dropped
  // at once. So the class has to be registered on this machine. What goes back to the caller is
  // the text as the UID gave it, not the parsed GUID.
  const bool isUsable = !name.empty() &&
                        SUCCEEDED(name.starts_with(u'{') ? CLSIDFromString(name, &guid)
                                                         : CLSIDFromProgID(name, &guid)) &&
                        CreateObject<IUnknown>(guid);
  return isUsable ? S_OK : kErrorInstanceClassUnavailable;
}

/// The same for an extension, or null for none.
HRESULT TextOfUsableExtension(IUID* classId, Variant& text) {
  text = Variant::Null();
  const GUID guid = GuidOf(classId);
  if (guid == GUID{}) return S_OK;
  // The trial object comes before the text is fetched, so an extension that can't be created never
  // reaches the table.
  if (!CreateObject<IUnknown>(guid)) return kErrorClassExtensionCreateFailed;
  RETURN_IF_FAILED(classId->get_Value(&text));
  return text.vt == VT_BSTR ? S_OK : E_INVALIDARG;
}

}  // namespace

// Inserts the row and hands back its new id. The class ids are written without a trial object,
// unlike in the functions that alter them. Properties count only together with an extension;
// without one both values stay empty.
HRESULT WriteObjectClassesRecord(IWorkspace* workspace, TextView name, IUID* classId,
                                 IUID* extensionClassId, IPropertySet* extensionProperties,
                                 int32_t datasetId, int32_t* id) {
  if (!classId) return E_INVALIDARG;
  Variant extension;
  Variant properties;
  if (extensionClassId) {
    extension = GuidToText(GuidOf(extensionClassId));
    if (extensionProperties) RETURN_IF_FAILED(Persist(extensionProperties, {}, properties));
  }
  SystemTable classes(workspace, c_tnObjectClasses);
  return classes.Insert(
      classes.NameValues(name, {{c_fnObjectClassesCLSID, GuidToText(GuidOf(classId))},
                                {c_fnObjectClassesEXTCLSID, extension},
                                {c_fnObjectClassesEXTPROPS, properties},
                                {c_fnObjectClassesDatasetID, IdOrNull(datasetId)}}),
      id);
}

// Where there is a cache its answer is final: a class it doesn't find gives S_FALSE without a look
// at the table, and so does a lookup that fails.
HRESULT ReadObjectClassesRecord(IWorkspace* workspace, int32_t id, BSTR* name, VARIANT* classId,
                                VARIANT* extensionClassId, VARIANT* extensionProperties,
                                BSTR* subtypeField, BSTR* aliasName, BSTR* modelName,
                                int32_t* datasetId) {
  const Description description{classId,      extensionClassId, extensionProperties,
                                subtypeField, aliasName,        modelName,
                                datasetId};
  if (const auto cache = CacheOf(workspace)) {
    CachedObjectClass record;
    if (cache->FindByID(id, &record) != S_OK) return S_FALSE;
    description.Fill(record);
    Answer(name, record.name);
    return S_OK;
  }

  SystemTable classes(workspace, c_tnObjectClasses);
  SystemRow row;
  // The qualified name is put together from several columns, which are read only when the caller
  // asks for it.
  const HRESULT found =
      ReadRow(classes, name ? classes.NameColumns() : ColumnList(), HasID(id), description, row);
  if (name && row.IsRead()) RETURN_IF_FAILED(classes.QualifiedName(row, name));
  return found;
}

HRESULT ReadObjectClassesRecord(IWorkspace* workspace, TextView name, int32_t* id, VARIANT* classId,
                                VARIANT* extensionClassId, VARIANT* extensionProperties,
                                BSTR* subtypeField, BSTR* aliasName, BSTR* modelName,
                                int32_t* datasetId) {
  const Description description{classId,      extensionClassId, extensionProperties,
                                subtypeField, aliasName,        modelName,
                                datasetId};
  if (const auto cache = CacheOf(workspace)) {
    CachedObjectClass record;
    if (cache->FindByName(name, &record) != S_OK) return S_FALSE;
    description.Fill(record);
    Answer(id, record.id);
    return S_OK;
  }

  // Unlike most lookups, this one compares a database part even where there is no owner.
  SystemTable classes(workspace, c_tnObjectClasses);
  const NameParts parts = classes.Parse(name);
  // A part missing from the name gives an empty condition instead of a comparison with empty text.
  // With the table ROADS, the owner GIS and no database, only the table and the owner are
  // compared.
  const auto ifAny = [&](TextView column, TextView part) {
    return part.empty() ? String() : classes.EqualsFolded(column, part);
  };
  const String where = SqlAnd({classes.EqualsFolded(c_fnObjectClassesName, parts.table),
                               ifAny(c_fnObjectClassesDatabaseName, parts.database),
                               ifAny(c_fnObjectClassesOwner, parts.owner)});
  SystemRow row;
  const HRESULT found = ReadRow(classes, {}, where, description, row);
  if (row.IsRead()) Answer(id, row.Int(c_fnObjectClassesID));
  return found;
}

HRESULT PersistExtensionProperties(IWorkspace* workspace, IPropertySet* properties,
                                   Variant& stored) {
  return Persist(properties, PersistenceVersionOf(workspace), stored);
}

// Copies the description of a class onto a row that must exist already, possibly in another
// workspace. The name and the dataset id are left out: the target keeps its own.
HRESULT UpdateObjectClassInfo(IWorkspace* source, IWorkspace* target, int32_t sourceId,
                              int32_t targetId) {
  Variant classId, extension, properties;
  BString subtypeField, aliasName, modelName;
  const HRESULT found =
      ReadObjectClassesRecord(source, sourceId, nullptr, &classId, &extension, &properties,
                              &subtypeField, &aliasName, &modelName, nullptr);
  // S_FALSE means that the source has no such row. Here that is an error, since there is nothing
  // to copy.
  if (found != S_OK) return FAILED(found) ? found : E_FAIL;

  // Turns null into an empty variant, the form in which WriteObjectClassesRecord passes a missing
  // extension and missing properties.
  if (extension.IsNull()) extension.Clear();
  if (properties.IsNull()) properties.Clear();
  const HRESULT updated = SystemTable(target, c_tnObjectClasses)
                              .UpdateRow({{c_fnObjectClassesCLSID, classId},
                                          {c_fnObjectClassesAliasName, TextIfAny(aliasName)},
                                          {c_fnObjectClassesModelName, TextIfAny(modelName)},
                                          {c_fnObjectClassesEXTCLSID, extension},
                                          {c_fnObjectClassesEXTPROPS, properties},
                                          {c_fnObjectClassesSubtypeField, TextIfAny(subtypeField)}},
                                         HasID(targetId));
  // A missing target row is reported as S_FALSE, which would pass for success.
  return updated == S_FALSE ? E_FAIL : updated;
}

// Changing the class id also clears the extension and its properties. A caller that wants an
// extension must set it afterwards with AlterObjectClassesRecord_EXTCLSID; in the other order it
// would be lost.
HRESULT AlterObjectClassesRecord_CLSID(IWorkspace* workspace, int32_t id, IUID* classId) {
  if (!classId) return E_INVALIDARG;
  Variant text;
  RETURN_IF_FAILED(TextOfUsableClass(*classId, text));
  SystemTable classes(workspace, c_tnObjectClasses);
  const HRESULT result = classes.Update({{c_fnObjectClassesCLSID, text},
                                         {c_fnObjectClassesEXTCLSID, Variant::Null()},
                                         {c_fnObjectClassesEXTPROPS, Variant::Null()}},
                                        HasID(id));
  // The cache is refreshed here on failure, and the error of the update is still what the caller
  // gets.
  if (FAILED(result)) classes.RefreshCache();
  return result;
}

HRESULT AlterObjectClassesRecord_CLSID(IWorkspace* workspace, TextView name, IUID* classId) {
  int32_t id = -1;
  const HRESULT found = FdaCoreUtil::GetObjectClassID(workspace, name, &id);
  // A name that isn't found returns the lookup's own code, and nothing is written.
  return found == S_OK ? AlterObjectClassesRecord_CLSID(workspace, id, classId) : found;
}

// Both columns are written together, so old properties never stay beside a new extension. Without
// an extension both become null, whatever `properties` holds.
HRESULT AlterObjectClassesRecord_EXTCLSID(IWorkspace* workspace, int32_t id, IUID* extensionClassId,
                                          IPropertySet* properties) {
  Variant text;
  RETURN_IF_FAILED(TextOfUsableExtension(extensionClassId, text));
  Variant stored = Variant::Null();
  if (!text.IsNull() && properties) {
    RETURN_IF_FAILED(Persist(properties, PersistenceVersionOf(workspace), stored));
  }
  return SystemTable(workspace, c_tnObjectClasses)
      .UpdateRow({{c_fnObjectClassesEXTCLSID, text}, {c_fnObjectClassesEXTPROPS, stored}},
                 HasID(id));
}

HRESULT AlterObjectClassesRecord_EXTCLSID(IWorkspace* workspace, TextView name,
                                          IUID* extensionClassId, IPropertySet* properties) {
  int32_t id = -1;
  const HRESULT found = FdaCoreUtil::GetObjectClassID(workspace, name, &id);
  if (found != S_OK) return found;
  // Any success becomes S_OK here, so a caller by name is not told of an S_FALSE that a caller by
  // id would see.
  RETURN_IF_FAILED(AlterObjectClassesRecord_EXTCLSID(workspace, id, extensionClassId, properties));
  return S_OK;
}

// A `datasetId` of -1 takes the class out of its feature dataset. Only the row changes; an object
// that is open already has to be dealt with by the caller, as MoveFeatureClass does.
HRESULT AlterObjectClassesRecord_DatasetID(IWorkspace* workspace, int32_t id, int32_t datasetId) {
  return SystemTable(workspace, c_tnObjectClasses)
      .Update({{c_fnObjectClassesDatasetID, IdOrNull(datasetId)}}, HasID(id));
}

// Changes the name column alone, not the owner or the database, and doesn't test whether the name
// is taken. Negative ids are turned away because -1 marks a class that is not registered.
HRESULT RenameObjectClassesRecord(IWorkspace* workspace, TextView newName, int32_t id) {
  if (id < 0) return E_UNEXPECTED;
  return SystemTable(workspace, c_tnObjectClasses)
      .Update({{c_fnObjectClassesName, newName}}, HasID(id));
}

// Removes only the class's own row. Its field info, default values and subtypes have their own
// delete functions.
HRESULT DeleteObjectClassesRecord(IWorkspace* workspace, int32_t id) {
  if (id < 0) return E_UNEXPECTED;
  return SystemTable(workspace, c_tnObjectClasses).DeleteByID(c_fnObjectClassesID, id);
}

HRESULT RenameLogicalNetworksRecord(IWorkspace* workspace, TextView newName, int32_t id,
                                    VARIANT_BOOL mustBeFree) {
  if (id < 0) return E_UNEXPECTED;
  SystemTable networks(workspace, c_tnNetworks);
  if (mustBeFree) {
    const HRESULT taken =
        networks.HasRow({{c_fnNetworksName}, SqlEquals(c_fnNetworksName, newName)});
    // S_FALSE means that no network has the name. The test doesn't leave out the network being
    // renamed, so giving it the name it already has counts as taken.
    if (taken != S_FALSE) return FAILED(taken) ? taken : kErrorDatasetNameTaken;
  }
  return networks.Update({{c_fnNetworksName, newName}}, SqlEquals(c_fnNetworksID, id));
}

}  // namespace morvath::KivCoreUtil
