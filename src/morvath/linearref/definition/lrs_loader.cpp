// Finding the linear-referencing systems of a workspace. Current workspaces keep a system as the
// metadata of a location-referencing dataset inside a feature dataset; older ones keep one row per
// system in a metadata table, with the same XML in a blob. Both are read, and a system found both
// ways is listed once.

#include <stdexcept>
#include <string_view>

#include "morvath/linearref/definition/lrs.h"
#include "morvath/linearref/definition/lrs_failures.h"
#include "morvath/linearref/queries/string_utils.h"
#include "morvath/linearref/queries/workspace_utils.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/datasets/location_referencing.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/streams/blob_stream.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/xml/xml_document.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/quality/utilities/quality_names.h"

namespace morvath::VettorLocationReferencing {
namespace {

/// Systems before this version of the metadata keep their definition in a metadata table.
constexpr int32_t kFirstDatasetMetadataVersion = 3;

/// The columns of a metadata table, in the order of their field infos.
enum MetadataColumn { kLrsIdColumn, kNameColumn, kDescriptionColumn, kMetadataColumn };
// The order must match MetadataColumn: ResolveMetadataFields builds the infos by walking this
// array, and ReadFromMetadataRow picks them by the enumerators. A name moved here alone would make
// one column be read as another.
constexpr TextView kMetadataColumnNames[] = {LrsFieldNames::LrsId, u"Name", u"Description",
                                             u"Metadata"};

/// Appends each read definition whose id the result does not hold yet.
void Merge(VettorLrsList& result, VettorLrsList read) {
  // Each definition is compared with everything held so far, including those just appended, so
  // repeats within the read list collapse too. With A held and A, B, B read, only one B is added.
  // Definitions whose ids are all zero count as the same system, and the first one stays.
  for (auto& lrs : read) {
    bool known = false;
    for (const auto& held : result) known = known || held->LrsId == lrs->LrsId;
    if (!known) result.push_back(std::move(lrs));
  }
}

/// What lets the definition's tables be opened again and named as staged.
void TakeWorkspaceFacts(VettorLrs& lrs, IWorkspace* workspace) {
  lrs.WorkspaceConnectionString = StringUtils::GetWorkspaceConnectionString(workspace);
  lrs.WorkspaceFactoryClsid = StringUtils::GetWorkspaceFactoryClassId(workspace);
  ThrowOnFailure(
      VettorUtilities::GetDatabaseQualifierPrefix(workspace, lrs.DatabaseQualifierPrefix));
}

/// The metadata of a location-referencing dataset, through its data element.
ILocationReferencingMetadataPtr MetadataOf(IUnknown* lrsDataset) {
  const IDatasetDefinitionElementPtr definition(lrsDataset);
  // The smart pointer asks the object for the interface and is null when it has none, which is why
  // each conversion here is followed by a check.
  if (!definition) ThrowResult(E_NOINTERFACE);
  IDataElementPtr element;
  ThrowOnFailure(definition->get_DataElement(&element));
  const ILocationReferencingMetadataPtr metadata(element);
  if (!metadata) ThrowResult(E_NOINTERFACE);
  return metadata;
}

int32_t VersionOf(ILocationReferencingMetadata* metadata) {
  int32_t version = 0;
  ThrowOnFailure(metadata->get_MetadataVersion(&version));
  return version;
}

std::unique_ptr<VettorLrs> ReadDatasetMetadata(ILocationReferencingMetadata* metadata,
                                               IWorkspace* workspace) {
  BString xml;
  ThrowOnFailure(metadata->get_MetadataXml(&xml));
  auto lrs = std::make_unique<VettorLrs>();
  // Empty metadata text reads nothing, so the definition then keeps its default names and a zero
  // id but is still returned.
  VettorLrs::ReadMetadataXml(*lrs, String(xml.View()));
  TakeWorkspaceFacts(*lrs, workspace);
  return lrs;
}

/// Steps an enumeration of datasets; null at its end. A failure is thrown rather than taken for
/// the end, so that a system is never left out without a word.
IDatasetPtr NextDataset(IEnumDataset* datasets) {
  IDatasetPtr dataset;
  const HRESULT next = datasets->Next(&dataset);
  ThrowOnFailure(next);
  // S_FALSE marks the end without being a failure, so it passes the check above and becomes null
  // here. Callers can therefore loop until null.
  return next == S_OK ? dataset : nullptr;
}

/// The metadata text of a blob value: its bytes as UTF-8; empty for no bytes or another value.
String MetadataTextOf(const VARIANT& value) {
  // VT_EMPTY is 0 and VT_NULL is 1, so this one comparison covers both kinds of missing value.
  if (value.vt <= VT_NULL) return String();
  const IMemoryBlobStreamPtr blob(ObjectOf<IUnknown>(value));
  if (!blob) return String();
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  ThrowOnFailure(blob->get_Memory(&bytes, &size));
  if (!bytes || size == 0) return String();
  // The view is given the size explicitly, so the bytes need no terminating zero.
  return FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes), size));
}

// Reads one definition per row, in the cursor's order. Any failure is thrown and discards the
// definitions read so far, so a caller never gets a partial list.
VettorLrsList ReadMetadataTable(IFeatureWorkspace* featureWorkspace, const String& name) {
  ITablePtr table;
  ThrowOnFailure(featureWorkspace->OpenTable(name, &table));
  if (!table) ThrowResult(E_FAIL);
  IFieldsPtr fields;
  ThrowOnFailure(table->get_Fields(&fields));
  std::vector<VettorLrsFieldInfo> infos;
  VettorLrs::ResolveMetadataFields(fields, infos);
  if (infos.size() != std::size(kMetadataColumnNames)) ThrowResult(E_FAIL);
  ICursorPtr cursor;
  // Without a filter the cursor gives every row of the table.
  ThrowOnFailure(table->Search(nullptr, VARIANT_TRUE, &cursor));
  VettorLrsList read;
  for (;;) {
    IRowPtr row;
    const HRESULT next = cursor->NextRow(&row);
    ThrowOnFailure(next);
    if (next != S_OK || !row) return read;
    auto lrs = std::make_unique<VettorLrs>();
    // The row is copied whole into its definition before the cursor moves on, so no definition
    // depends on a row that has been passed.
    VettorLrs::ReadFromMetadataRow(*lrs, infos, row);
    read.push_back(std::move(lrs));
  }
}

Variant ValueAt(IRow* row, int32_t index) {
  Variant value;
  ThrowOnFailure(row->get_Value(index, &value));
  return value;
}

}  // namespace

// The version on a dataset decides where its system is read from. From version 3 on the XML comes
// from the dataset itself; below that the dataset only shows that a system exists, and the
// definitions come from the metadata tables. A feature dataset without a system gives an empty
// list, not an error.
VettorLrsList VettorLrs::LoadFromWorkspace(IFeatureWorkspacePtr featureWorkspace,
                                           IFeatureDatasetPtr featureDataset) {
  if (!featureWorkspace) throw std::invalid_argument("featureWorkspace");
  const IWorkspacePtr workspace(featureWorkspace);
  if (!workspace) ThrowResult(E_NOINTERFACE);
  VettorLrsList result;

  if (featureDataset) {
    const IUnknownPtr lrsDataset = FindLrsDataset(featureDataset);
    if (!lrsDataset) return result;
    const auto metadata = MetadataOf(lrsDataset);
    if (VersionOf(metadata) >= kFirstDatasetMetadataVersion) {
      result.push_back(ReadDatasetMetadata(metadata, workspace));
      return result;
    }
    result = LoadFromMetadataTables(featureWorkspace);
    const IDatasetPtr named(lrsDataset);
    if (!named) ThrowResult(E_NOINTERFACE);
    BString name;
    ThrowOnFailure(named->get_Name(&name));
    // The dataset's name replaces the one from the table only when there is a single definition.
    // With two or more, nothing here tells which row belongs to this dataset, so all of them keep
    // their own names.
    if (result.size() == 1) result.front()->Name = GetUnqualifiedName(name.View());
    return result;
  }

  IEnumDatasetPtr datasets;
  // A workspace that cannot list its feature datasets is not treated as an error; its metadata
  // tables are tried instead. Failures while stepping through the list below are thrown.
  if (FAILED(workspace->get_Datasets(qeltDTFeatureDataset, &datasets)) || !datasets) {
    Merge(result, LoadFromMetadataTables(featureWorkspace));
    return result;
  }
  // These two record whether the datasets alone account for all systems. They are needed after the
  // loop to decide on the metadata tables.
  bool withoutLrs = false;
  int32_t lrsDatasets = 0;
  while (const IDatasetPtr dataset = NextDataset(datasets)) {
    const IUnknownPtr lrsDataset = FindLrsDataset(IFeatureDatasetPtr(dataset));
    if (!lrsDataset) {
      withoutLrs = true;
      continue;
    }
    ++lrsDatasets;
    const auto metadata = MetadataOf(lrsDataset);
    if (VersionOf(metadata) < kFirstDatasetMetadataVersion) {
      // Several old datasets make the same tables be read again, which adds nothing new, since
      // Merge drops the ids already held.
      Merge(result, LoadFromMetadataTables(featureWorkspace));
    } else {
      result.push_back(ReadDatasetMetadata(metadata, workspace));
    }
  }
  // The tables are also read when some feature dataset has no system, or when there are no feature
  // datasets at all, because a system may then be described only there. With one version 3 dataset
  // and one without a system, the first gives its definition and the tables add those with other
  // ids. If every dataset has a current system, the tables are left unread.
  if (withoutLrs || lrsDatasets == 0) Merge(result, LoadFromMetadataTables(featureWorkspace));
  return result;
}

IUnknownPtr VettorLrs::FindLrsDataset(IFeatureDataset* featureDataset) {
  IEnumDatasetPtr datasets;
  // The failures that GetLrsDatasets returns mean that there is nothing to find, so they become
  // null. Those it throws pass through to the caller.
  if (FAILED(GetLrsDatasets(featureDataset, &datasets))) return nullptr;
  while (const IDatasetPtr dataset = NextDataset(datasets)) {
    // Other datasets of the extension are passed over: the one wanted is recognised by answering
    // this interface, not by its name or type.
    if (const ILocationReferencingSplitHandlerPtr lrsDataset(dataset); lrsDataset) {
      return IUnknownPtr(lrsDataset);
    }
  }
  return nullptr;
}

// Absence is returned as E_INVALIDARG, whether the extension is missing or holds no dataset, while
// other failures of the lookups are thrown. Callers must be ready for both. On success the caller
// owns a reference to the enumeration.
HRESULT VettorLrs::GetLrsDatasets(IFeatureDataset* featureDataset, IEnumDataset** datasets) {
  if (!datasets) return E_POINTER;
  *datasets = nullptr;
  const IFeatureDatasetExtensionContainerPtr extensions(featureDataset);
  if (!extensions) return E_INVALIDARG;
  IFeatureDatasetExtensionPtr extension;
  const HRESULT found = extensions->FindExtension(qeltDTLocationReferencing, &extension);
  // This code is the ordinary answer of a feature dataset without the extension, so it must be
  // sorted out before the check below would throw it.
  if (found == kErrorDatasetExtensionNotFound) return E_INVALIDARG;
  ThrowOnFailure(found);
  const IExtensionDatasetContainerPtr container(extension);
  if (!container) return E_INVALIDARG;
  // The container tells no count; walking its enumeration once gives it.
  IEnumDatasetPtr counted;
  ThrowOnFailure(container->get_Datasets(qeltDTLocationReferencing, &counted));
  if (!counted || !NextDataset(counted)) return E_INVALIDARG;
  // The first enumeration has already been stepped past its first dataset. A fresh one is
  // requested so that the caller starts at the beginning.
  IEnumDatasetPtr all;
  ThrowOnFailure(container->get_Datasets(qeltDTLocationReferencing, &all));
  if (!all) return E_INVALIDARG;
  *datasets = all.Detach();
  return S_OK;
}

// A workspace that qualifies its table names can have several metadata tables, one per prefix, and
// all their rows are joined. Other workspaces have at most one, under the plain name. Repeated ids
// are not removed here; LoadFromWorkspace does that with Merge where it combines lists.
VettorLrsList VettorLrs::LoadFromMetadataTables(IFeatureWorkspacePtr featureWorkspace) {
  if (!featureWorkspace) throw std::invalid_argument("featureWorkspace");
  IWorkspacePtr workspace(featureWorkspace);
  if (!workspace) ThrowResult(E_NOINTERFACE);
  VettorLrsList result;
  // Only the presence of the interface matters, so the temporary pointer is tested and dropped.
  if (IQualifiedTableNamesPtr(workspace)) {
    std::vector<LrsMetadataTableEntry> entries;
    StringUtils::FindLrsMetadataTables(workspace, entries);
    for (const auto& entry : entries) {
      if (!StringUtils::LrsMetadataTableExists(entry.prefix, workspace)) continue;
      // Prefix and name are joined with nothing between them, so the prefix has to bring its own
      // separator.
      for (auto& lrs : ReadMetadataTable(featureWorkspace, entry.prefix + entry.tableName)) {
        result.push_back(std::move(lrs));
      }
    }
    return result;
  }
  // The empty prefix asks for the unqualified table. Having none is normal and gives an empty
  // list, whereas opening it unchecked would throw.
  if (!StringUtils::LrsMetadataTableExists(String(), workspace)) return result;
  return ReadMetadataTable(featureWorkspace, LrsFieldNames::LrsMetadataTable);
}

void VettorLrs::ResolveMetadataFields(IFields* fields, std::vector<VettorLrsFieldInfo>& infos) {
  // Infos left from an earlier call would shift the positions and break the count that the readers
  // check.
  infos.clear();
  for (const TextView name : kMetadataColumnNames) {
    VettorLrsFieldInfo& info = infos.emplace_back(String(name));
    info.ResolveInFields(fields);
  }
}

// The infos must come from ResolveMetadataFields for the same table, since their indexes are used
// on this row. The columns are read first and the XML after them, so whatever the XML sets
// replaces the column's value.
void VettorLrs::ReadFromMetadataRow(VettorLrs& lrs, const std::vector<VettorLrsFieldInfo>& infos,
                                    IRowPtr row) {
  if (!row) ThrowResult(E_INVALIDARG);
  if (infos.size() != std::size(kMetadataColumnNames)) ThrowResult(E_FAIL);
  VARIANT_BOOL hasId = VARIANT_FALSE;
  ThrowOnFailure(row->get_HasOID(&hasId));
  if (hasId == VARIANT_TRUE) {
    lrs.ObjectId = -1;
    ThrowOnFailure(row->get_OID(&lrs.ObjectId));
  }

  ITablePtr table;
  ThrowOnFailure(row->get_Table(&table));
  IFieldsPtr fields;
  ThrowOnFailure(row->get_Fields(&fields));
  IWorkspacePtr workspace;
  // The workspace is reached through the row's table. When the table is no dataset it stays null,
  // and the connection facts at the end are skipped.
  if (const IDatasetPtr dataset(table); dataset) ThrowOnFailure(dataset->get_Workspace(&workspace));
  if (!fields) ThrowResult(E_FAIL);
  int32_t count = 0;
  ThrowOnFailure(fields->get_FieldCount(&count));

  auto values = std::make_unique<std::vector<Variant>>();
  values->reserve(count);
  for (int32_t index = 0; index < count; ++index) {
    IFieldPtr field;
    ThrowOnFailure(fields->get_Field(index, &field));
    qeltFieldType type = qeltFieldTypeString;
    if (field) ThrowOnFailure(field->get_Type(&type));
    // A geometry is not read but still takes an empty slot, so that positions in the values equal
    // field indexes. With the geometry at index 1 of four fields, the value of field 2 is still at
    // position 2.
    values->push_back(type == qeltFieldTypeGeometry ? Variant() : ValueAt(row, index));
  }
  lrs.Values = std::move(values);

  const Variant id = ValueAt(row, infos[kLrsIdColumn].Index);
  lrs.LrsId = GUID{};
  // An id that is null or not text keeps the zero id set above. The id is zeroed again after a
  // failed conversion, so that nothing the conversion may have written remains.
  if (id.vt == VT_BSTR && id.bstrVal &&
      FAILED(QELT_CLSIDFromString(BstrView(id.bstrVal), &lrs.LrsId))) {
    lrs.LrsId = GUID{};
  }
  lrs.Name = StringUtils::VariantToString(ValueAt(row, infos[kNameColumn].Index));
  lrs.Description = StringUtils::VariantToString(ValueAt(row, infos[kDescriptionColumn].Index));

  const String xml = MetadataTextOf(ValueAt(row, infos[kMetadataColumn].Index));
  // A row without metadata is still a definition, with the id, name and description from its
  // columns and defaults for the rest. Text that is present but not well-formed throws.
  if (!xml.empty()) {
    const auto document = LoadXmlDocument(xml);
    IXMLDOMElementPtr root;
    ThrowOnFailure(document->get_documentElement(&root));
    if (root) ReadLrsElement(lrs, root);
  }
  if (workspace) TakeWorkspaceFacts(lrs, workspace);
}

}  // namespace morvath::VettorLocationReferencing
